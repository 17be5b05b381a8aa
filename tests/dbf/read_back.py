"""Prints a dBASE table as Debian's dbfread reads it, for the engine's tests.

One line a record, live records first, then deleted ones:
L|value|value...  or  D|value|value...  (values as text, trailing blanks removed)
"""
import sys

import dbfread


def main(path):
    table = dbfread.DBF(path, raw=True, load=True, ignore_missing_memofile=True)
    print("FIELDS|" + "|".join(f"{f.name}:{f.type}:{f.length}" for f in table.fields))
    for mark, records in (("L", table.records), ("D", table.deleted)):
        for record in records:
            values = [value.decode("latin-1").rstrip(" ") for value in record.values()]
            print(mark + "|" + "|".join(values))


if __name__ == "__main__":
    main(sys.argv[1])
