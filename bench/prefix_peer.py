"""The renumbering job done with Debian's python3-dbf, as a peer of korvane-cli.

    prefix_peer.py FIELD BEFORE AFTER TABLE

Every record (deleted ones included) whose field begins with BEFORE gets AFTER
in its place, the rest of its text following; a record whose text would then
be longer than the field is left alone. Prints the counts.
"""
import sys

import dbf


def main(field, before, after, path):
    field = field.lower()  # python3-dbf names fields in lower case
    table = dbf.Table(path)
    table.open(mode=dbf.READ_WRITE)
    width = table.field_info(field).length
    changed = not_fitting = 0
    for record in table:
        value = record[field]
        if not value.startswith(before):
            continue
        text = (after + value[len(before):]).rstrip(" ")
        if len(text) > width:
            not_fitting += 1
            continue
        dbf.write(record, **{field: text})
        changed += 1
    table.close()
    print(f"{path}: {changed} changed, {not_fitting} not fitting")


if __name__ == "__main__":
    main(*sys.argv[1:])
