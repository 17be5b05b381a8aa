#!/usr/bin/env bash
# Writes the tables of tables/gdal, tables/python3-dbf and tables/shapelib
# with those programs, as a user of them would: GDAL's ogr2ogr (Debian's
# gdal-bin) from a CSV file with Cyrillic column names, Debian's python3-dbf
# in its dBASE III, FoxPro and Visual FoxPro variants with memo files and
# deleted records, and shapelib's dbfcreate and dbfadd (Debian's shapelib),
# which cut field names to ten characters, so that two long names that
# begin alike become one name twice. Run by hand (the tables are kept, so
# the tests need none of the programs): tests/corpus/write_tables.sh [OUT_DIR]
set -euo pipefail
out=${1:-$(dirname "$0")/tables}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$out/gdal" "$out/python3-dbf" "$out/shapelib"
cat > "$work/contacts.csv" <<'CSV'
ИМЯ,ТЕЛЕФОН,ГОРОД
Иванов,0495123456,Москва
Петров,0812987654,Санкт-Петербург
Сидоров,+7 383 555,Новосибирск
CSV
rm -f "$out/gdal/contacts".*
ogr2ogr -f "ESRI Shapefile" -lco ENCODING=UTF-8 "$out/gdal/contacts.dbf" "$work/contacts.csv"

/usr/bin/python3 - "$out/python3-dbf" <<'PY'
import os, sys
import dbf

folder = sys.argv[1]
rows = [("DUPONT", "0145678901", "client depuis 1998"), ("MARTIN", "0612345678", ""),
        ("DURAND", "4523678912", "ancien numéro"), ("PETIT", "0299887766", "x" * 300)]
for kind, name in (("db3", "annuaire_db3"), ("fp", "annuaire_fp"), ("vfp", "annuaire_vfp")):
    for ext in (".dbf", ".dbt", ".fpt"):
        path = os.path.join(folder, name + ext)
        if os.path.exists(path):
            os.remove(path)
    table = dbf.Table(os.path.join(folder, name + ".dbf"), "NOM C(20); TEL C(14); NOTE M",
                      dbf_type=kind, codepage="cp1252")
    table.open(dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    dbf.delete(table[1])
    table.close()
PY

# A parcel register whose creation and free dates were named GEOWD_CREATED,
# GEOWD_CREATOR and GEOWD_FREEDATE, GEOWD_FREEUSER by the program that made
# them: shapelib keeps ten characters of each.
rm -f "$out/shapelib/parcelles.dbf"
dbfcreate "$out/shapelib/parcelles.dbf" -s NOM 12 -s GEOWD_CREATED 8 -s GEOWD_CREATOR 10 \
  -s GEOWD_FREEDATE 8 -s GEOWD_FREEUSER 10 -s TEL 10
dbfadd "$out/shapelib/parcelles.dbf" DUPONT 01012001 0612345678 20051231 0145678901 0145678901
dbfadd "$out/shapelib/parcelles.dbf" MARTIN 03032003 4523678912 20100615 0299887766 0299887766
dbfadd "$out/shapelib/parcelles.dbf" DURAND 15052005 0145000000 20200102 4512121212 0388776655
