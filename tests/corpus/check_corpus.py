"""Runs korvane-cli over every table of the corpus and checks it against dbfread.

    check_corpus.py CORPUS SCRATCH CLI [CLI ARGUMENTS...]

For every table under CORPUS: the listing names the fields, types and widths
and the record count that Debian's dbfread reads. Then, on a copy, for every
character field that starts with a digit in some record (deleted records
included), a run from that digit to another changes exactly the first byte of
those records' field and the three date bytes, and dbfread reads the result
back; the files beside the table are left as they were. A field whose bytes
are not text is refused and left alone. The damaged tables are listed below,
each with the refusal it must get and why.

CLI is the program and what comes before its options (for the Windows build:
wine64 and the .exe). Runs are started in the copy's folder with the table's
file name, so that the same test serves both builds.
"""
import collections
import datetime
import os
import re
import shutil
import subprocess
import sys

import dbfread

TEXT_TYPES = "CNFDL"


class Refusal:
    def __init__(self, when, message, reason):
        self.when = when  # "listing": refused at open; "run": lists, but no run may write
        self.message = message  # a piece of the French message
        self.reason = reason


# Tables refused on the evidence of their bytes.
DAMAGED = {
    "golang-github-gabriel-vasile-mimetype-dev/bad.dbf": Refusal(
        "listing", "trop petit pour être une table dBASE",
        "one byte: a detector's sample of a file that is no table"),
    "npm-parsedbf/empty.dbf": Refusal(
        "listing", "n'est pas une table dBASE",
        "version byte 0x0D, which no writer uses, and no field: nothing but "
        "chance says that this is a table (dbfread refuses it too)"),
    "libterralib-doc/BrasiliaPol.dbf": Refusal(
        "listing", "qu'aucune variante de dBASE ne définit",
        "copied as text: a 0x0D was put before every 0x0A byte, so the "
        "descriptors after field 7 (whose width is 10) are shifted by one "
        "byte, and field 8's type byte is the 0x00 of its neighbour's "
        "reserved bytes (dbfread fails on them too)"),
    "libterralib-doc/Mapa_Drenagem_SP.dbf": Refusal(
        "run", "marque d'effacement invalide (octet 0x0A",
        "the header ends with 0x0D 0x0A but its length counts the 0x0D only: "
        "every record lies one byte past where the header puts it (the file "
        "is one byte longer than header and records, and ends on a record's "
        "blank, not on 0x1A). Record 1's flag position holds the 0x0A, the "
        "others the blank that ends the record before; a write would land "
        "one byte before the field (dbfread reads shifted values)"),
    "libterralib-doc/Mapa_Distritos_SP.dbf": Refusal(
        "run", "marque d'effacement invalide (octet 0x0A",
        "the same shift as Mapa_Drenagem_SP.dbf (dbfread fails on its "
        "shifted numbers)"),

    "variants/nc_count_not_updated.dbf": Refusal(
        "listing", "sans marque de fin (octet 0x1A)",
        "the header counts 99 records, and a whole 100th follows with no "
        "end-of-file marker between: what an append leaves that never came "
        "to write the count (Visual FoxPro checks the count against the "
        "file's size when it opens a table, and calls such a table "
        "corrupted); a run on the 99 would leave the 100th's numbers as "
        "they were while saying it is done"),
    "variants/eire_repeated_header_start.dbf": Refusal(
        "listing", "qu'aucune variante de dBASE ne définit",
        "the first 16 header bytes written twice: every descriptor is read "
        "16 bytes early, so its type byte is a 0x00 of the reserved bytes "
        "and its name is the end of the one before"),
}

# Tables whose header dbfread misreads, made from a table it reads by a
# change of the header alone (make_variants.py): the listing must be the
# source's, and the records after a run are read by dbfread under the
# source's header.
READ_AS = {
    "variants/nc_nul_terminator.dbf": "r-cran-sf/nc.dbf",
    "variants/co37_d90_no_terminator.dbf": "r-cran-maptools/co37_d90.dbf",
}

# Tables of a variant that dbfread does not read (dBASE 7's 48-byte
# descriptors), with their fields as the header's bytes give them.
KNOWN_LISTINGS = {
    "lazarus-src-2.2/SalesCustomer.dbf": (
        [("CUST_NO", "N", 4), ("CUSTOMER", "C", 25), ("ORDER_YEAR", "N", 4), ("TOTAL_VALUE", "N", 18)], 33),
}


def run_cli(cli, args, cwd):
    done = subprocess.run(cli + args, cwd=cwd, capture_output=True)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8", "replace")


def parse_listing(out):
    lines = out.splitlines()
    column = lines[0].index("Type")
    fields = []
    for line in lines[1:-1]:
        parts = line[column:].split()
        fields.append((line[:column].rstrip(" "), parts[0], int(parts[1])))
    counts = re.fullmatch(r"(\d+) champs?, (\d+) enregistrements?", lines[-1])
    return fields, int(counts.group(2))


def listed_names(fields):
    """The names as the header holds them: a name that several fields bear is
    listed as NAME#N, N its field's position; that suffix must be there
    exactly for those names."""
    plain = []
    for position, (shown, field_type, width) in enumerate(fields, 1):
        suffix = f"#{position}"
        plain.append((shown[:-len(suffix)] if shown.endswith(suffix) else shown, field_type, width))
    counts = collections.Counter(name for name, _, _ in plain)
    for (shown, _, _), (name, _, _) in zip(fields, plain):
        if (shown != name) != (counts[name] > 1):
            raise ValueError(f"{shown} is listed {'with' if shown != name else 'without'} its position")
    return plain


def cpg_encoding(path):
    """The encoding that a .cpg file beside the table names, for dbfread, which does not look."""
    stem = os.path.splitext(path)[0]
    for cpg in (stem + ".cpg", stem + ".CPG"):
        if os.path.exists(cpg):
            with open(cpg, encoding="ascii") as f:
                text = f.read().strip().upper().replace("-", "")
            return "utf-8" if text == "UTF8" else "cp" + text if text.isdigit() else None
    return None


def peer_listing(path):
    table = dbfread.DBF(path, raw=True, load=False, ignore_missing_memofile=True, encoding=cpg_encoding(path))
    return [(f.name, f.type, f.length) for f in table.fields], table.header.numrecords, table


def today_bytes(original):
    today = datetime.date.today()
    years = {today.year - 1900, today.year % 100}
    return [bytes([y, today.month, today.day]) for y in years]


class Checker:
    def __init__(self, corpus, scratch, cli):
        self.corpus, self.scratch, self.cli = corpus, scratch, cli
        self.failures = []
        self.checked = collections.Counter()
        self.log = collections.defaultdict(list)  # what was done to each table

    def fail(self, table, message):
        self.failures.append(f"{table}: {message}")

    def copy(self, table):
        """The table and the files beside it (same base name) in a fresh folder."""
        folder = os.path.join(self.scratch, "run")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        source = os.path.join(self.corpus, table)
        stem = os.path.splitext(os.path.basename(table))[0].lower()
        siblings = {}
        for name in os.listdir(os.path.dirname(source)):
            if os.path.splitext(name)[0].lower() == stem:
                shutil.copy(os.path.join(os.path.dirname(source), name), folder)
                if name != os.path.basename(table):
                    with open(os.path.join(folder, name), "rb") as f:
                        siblings[name] = f.read()
        return folder, siblings

    def check(self, table):
        path = os.path.join(self.corpus, table)
        with open(path, "rb") as f:
            original = f.read()
        name = os.path.basename(table)
        folder, _ = self.copy(table)
        status, out, err = run_cli(self.cli, ["--liste-champs", name], folder)
        damaged = DAMAGED.get(table)
        if damaged and damaged.when == "listing":
            if status == 0 or damaged.message not in err:
                self.fail(table, f"should be refused ({damaged.reason}); got {status}: {out}{err}")
            self.expect_untouched(table, folder, original)
            self.checked["refused at open"] += 1
            self.log[table].append("refused: " + damaged.message)
            return
        if status != 0:
            self.fail(table, f"listing refused: {err.strip()}")
            return
        fields, count = parse_listing(out)
        listed = listed_names(fields)
        if table in KNOWN_LISTINGS:
            expected_fields, expected_count = KNOWN_LISTINGS[table]
            peer = None
        elif table in READ_AS:
            expected_fields, expected_count, peer = peer_listing(os.path.join(self.corpus, READ_AS[table]))
        else:
            expected_fields, expected_count, peer = peer_listing(path)
        if listed != expected_fields or count != expected_count:
            self.fail(table, f"listing {listed} {count}, expected {expected_fields} {expected_count}")
            return
        self.checked["listed"] += 1
        self.log[table].append(f"{len(fields)} fields, {count} records")
        self.check_runs(table, original, fields, damaged)

    def expect_untouched(self, table, folder, original):
        with open(os.path.join(folder, os.path.basename(table)), "rb") as f:
            if f.read() != original:
                self.fail(table, "a refused table was written")

    def check_runs(self, table, original, fields, damaged):
        header_length = int.from_bytes(original[8:10], "little")
        record_length = int.from_bytes(original[10:12], "little")
        count = int.from_bytes(original[4:8], "little")
        if not fields:
            self.run_refused(table, original, "NOM", "pas de champ « NOM »", "0", "1")
            return
        for shown, _, _ in fields:
            if "#" in shown:  # a name several fields bear, given alone, chooses none
                self.run_refused(table, original, shown.rsplit("#", 1)[0], "champs nommés", "0", "1")
        offset = 1
        for index, (shown, field_type, width) in enumerate(fields):
            firsts = [original[header_length + r * record_length + offset] for r in range(count)]
            digits = collections.Counter(b for b in firsts if 0x30 <= b <= 0x39)
            if field_type not in TEXT_TYPES:
                self.run_refused(table, original, shown, f"type {field_type} (", "0", "1")
            elif width == 0:
                self.run_refused(table, original, shown, "largeur nulle", "0", "1")
            elif damaged:
                self.run_refused(table, original, shown, damaged.message, "0", "1")
            elif field_type == "C" and digits:
                old = digits.most_common(1)[0][0]
                new = 0x30 + (old - 0x30 + 1) % 10
                self.run_and_compare(table, original, shown, index, offset, width, old, new,
                                     header_length, record_length, count)
            offset += width

    def run_refused(self, table, original, field, message, old, new):
        folder, siblings = self.copy(table)
        name = os.path.basename(table)
        status, out, err = run_cli(self.cli, ["--champ", field, "--avant", old, "--apres", new, name], folder)
        if status == 0 or message not in err:
            self.fail(table, f"run on {field} should be refused with « {message} »; got {status}: {out}{err}")
        self.expect_untouched(table, folder, original)
        self.expect_siblings(table, folder, siblings)
        self.checked["runs refused"] += 1
        self.log[table].append(f"{field} refused")

    def expect_siblings(self, table, folder, siblings):
        for sibling, data in siblings.items():
            with open(os.path.join(folder, sibling), "rb") as f:
                if f.read() != data:
                    self.fail(table, f"{sibling} was changed")

    def run_and_compare(self, table, original, field, index, offset, width, old, new, header_length, record_length,
                        count):
        folder, siblings = self.copy(table)
        name = os.path.basename(table)
        status, out, err = run_cli(self.cli, ["--champ", field, "--avant", chr(old), "--apres", chr(new), name], folder)
        if status != 0:
            self.fail(table, f"run on {field} {chr(old)}->{chr(new)} failed: {err.strip()}")
            return
        expected = bytearray(original)
        changed = 0
        for r in range(count):
            at = header_length + r * record_length + offset
            if expected[at] == old:
                expected[at] = new
                changed += 1
        copy = os.path.join(folder, name)
        with open(copy, "rb") as f:
            after = f.read()
        if changed and after[1:4] not in today_bytes(original):
            self.fail(table, f"date bytes {after[1:4].hex()} are not today")
        if changed:
            expected[1:4] = after[1:4]
        if after != bytes(expected):
            diffs = [i for i in range(min(len(after), len(expected))) if after[i] != expected[i]]
            self.fail(table, f"run on {field}: {len(diffs)} bytes differ from the expected ones, first at {diffs[:5]}"
                             f" (sizes {len(after)}, {len(expected)})")
        if f"{changed} modifié" not in out:
            self.fail(table, f"run on {field}: expected {changed} changes, said {out.strip()}")
        if table not in KNOWN_LISTINGS:
            self.read_back(table, copy, field, index, offset, width, expected, header_length, record_length, count)
        self.expect_siblings(table, folder, siblings)
        self.checked["runs compared"] += 1
        self.log[table].append(f"{field} {chr(old)}->{chr(new)}: {changed} changed")

    def read_back(self, table, copy, field, index, offset, width, expected, header_length, record_length, count):
        """dbfread reads every record's field (the index-th) as the expected bytes hold it."""
        if table in READ_AS:
            with open(os.path.join(self.corpus, READ_AS[table]), "rb") as f:
                source = f.read()
            with open(copy, "rb") as f:
                records = f.read()[header_length:]
            copy = os.path.join(os.path.dirname(copy), "read_as.dbf")
            with open(copy, "wb") as f:
                f.write(source[:int.from_bytes(source[8:10], "little")] + records)
        peer = dbfread.DBF(copy, raw=True, load=True, ignore_missing_memofile=True, encoding=cpg_encoding(copy),
                           recfactory=list)
        values = {True: [], False: []}
        for deleted, records in ((False, peer.records), (True, peer.deleted)):
            for record in records:
                values[deleted].append(record[index][1])
        wanted = {True: [], False: []}
        for r in range(count):
            at = header_length + r * record_length
            wanted[expected[at] == ord("*")].append(bytes(expected[at + offset:at + offset + width]))
        if values != wanted:
            self.fail(table, f"dbfread reads {field} otherwise than expected")


def main():
    corpus, scratch, cli = sys.argv[1], sys.argv[2], sys.argv[3:]
    tables = sorted(os.path.relpath(os.path.join(d, f), corpus).replace(os.sep, "/")
                    for d, _, files in os.walk(corpus) for f in files if f.lower().endswith(".dbf"))
    checker = Checker(corpus, scratch, cli)
    for table in tables:
        try:
            checker.check(table)
        except Exception as error:  # a fault of one table must not hide the others
            checker.fail(table, f"{type(error).__name__}: {error}")
    for table in tables:
        print(table + ": " + "; ".join(checker.log[table]))
    for failure in checker.failures:
        print("FAIL", failure)
    print(f"{len(tables)} tables: " + ", ".join(f"{n} {what}" for what, n in sorted(checker.checked.items())))
    missing = set(DAMAGED) | set(KNOWN_LISTINGS)
    missing -= set(tables)
    for table in sorted(missing):
        print("FAIL", table, "is named here but not in the corpus")
    return 1 if checker.failures or missing else 0


if __name__ == "__main__":
    sys.exit(main())
