"""Writes tables/variants/: real tables of the corpus, each changed in the
one way that some writer changes a table, for the kinds of table that no
package of the corpus holds as its writer left it.

    /usr/bin/python3 tests/corpus/make_variants.py [CORPUS_TABLES]

Run by hand; the tables are kept, and tests/corpus/SOURCES names the source
and the change of each.
"""
import os
import shutil
import sys


def le16(data, at):
    return int.from_bytes(data[at:at + 2], "little")


def le32(data, at):
    return int.from_bytes(data[at:at + 4], "little")


def put(data, at, value, size):
    data[at:at + size] = value.to_bytes(size, "little")


def nul_terminator(data):
    """The writer zero-fills its header and never puts the 0x0D there: the
    header length still counts the terminator's byte."""
    header_length = le16(data, 8)
    assert data[header_length - 1] == 0x0D
    data[header_length - 1] = 0x00
    return data


def no_terminator(data):
    """The writer counts the descriptors only: no 0x0D, and a header length
    that ends with the last descriptor."""
    header_length = le16(data, 8)
    assert data[header_length - 1] == 0x0D
    del data[header_length - 1]
    put(data, 8, header_length - 1, 2)
    return data


def packed_in_place(data):
    """A pack that drops the deleted records by moving the others down, writes
    the new count and an end-of-file marker after the last record, and does
    not truncate the file: the old tail stays after the marker."""
    header_length, record_length, count = le16(data, 8), le16(data, 10), le32(data, 4)
    records = [data[header_length + r * record_length:header_length + (r + 1) * record_length]
               for r in range(count)]
    kept = [r for r in records if r[0:1] != b"*"]
    assert len(kept) < len(records)
    packed = bytearray(data[:header_length]) + b"".join(kept) + b"\x1a"
    put(packed, 4, len(kept), 4)
    return packed + data[len(packed):]


def count_not_updated(data):
    """An append that wrote its record and never came to update the count in
    the header (the count is written last, at close)."""
    header_length, record_length, count = le16(data, 8), le16(data, 10), le32(data, 4)
    assert len(data) == header_length + count * record_length, "a table without an end-of-file marker"
    put(data, 4, count - 1, 4)
    return data


def repeated_header_start(data):
    """The first 16 bytes of the header written twice: every descriptor lies
    16 bytes past where the header length and the record length put it."""
    return data[:16] + data[:16] + data[16:]


VARIANTS = [
    ("nc_nul_terminator.dbf", "r-cran-sf/nc.dbf", nul_terminator),
    ("co37_d90_no_terminator.dbf", "r-cran-maptools/co37_d90.dbf", no_terminator),
    ("annuaire_db3_packed.dbf", "python3-dbf/annuaire_db3.dbf", packed_in_place),
    ("nc_count_not_updated.dbf", "r-cran-sf/nc.dbf", count_not_updated),
    ("eire_repeated_header_start.dbf", "r-cran-spdep/eire.dbf", repeated_header_start),
]


def main():
    tables = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "tables")
    out = os.path.join(tables, "variants")
    os.makedirs(out, exist_ok=True)
    for name, source, change in VARIANTS:
        with open(os.path.join(tables, source), "rb") as f:
            data = bytearray(f.read())
        with open(os.path.join(out, name), "wb") as f:
            f.write(change(data))
        # The files beside the source (memo, code page) go beside the variant.
        stem = os.path.splitext(os.path.join(tables, source))[0]
        for ext in (".dbt", ".fpt", ".cpg"):
            if os.path.exists(stem + ext):
                shutil.copy(stem + ext, os.path.join(out, os.path.splitext(name)[0] + ext))


if __name__ == "__main__":
    main()
