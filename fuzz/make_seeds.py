#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets (fuzz/seeds/TARGET) from the
sample tables in tests/data and the report layouts, and the dictionaries
(fuzz/dicts). Run it again when an input form changes:

    fuzz/make_seeds.py [path/to/curavel-cli]

With the command-line tool it also writes a table whose index is several
levels deep (long, similar keys), the best start for cdx_edit."""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.join(here, "..")
data = os.path.join(root, "tests", "data")
seeds = os.path.join(here, "seeds")


def read(folder, name):
    for candidate in os.listdir(folder):
        if candidate.lower() == name.lower():
            with open(os.path.join(folder, candidate), "rb") as f:
                return f.read()
    return b""


def part(b):
    return struct.pack("<I", len(b)) + b


def seed(target, name, content):
    os.makedirs(os.path.join(seeds, target), exist_ok=True)
    with open(os.path.join(seeds, target, name), "wb") as f:
        f.write(content if isinstance(content, bytes) else content.encode())


tables = {}
for stem in ("calls", "rooms"):
    tables[stem] = (read(data, stem + ".dbf"), read(data, stem + ".fpt"), read(data, stem + ".cdx"))

# A dBase III table with a .dbt memo (ten-digit block numbers, 1A 1A ends).
fields = [(b"ID", b"N", 3), (b"MEMO", b"M", 10)]
hdr = bytearray(32)
hdr[0] = 0x83
struct.pack_into("<IHH", hdr, 4, 2, 32 + 32 * len(fields) + 1, 1 + 13)
offset = 1
for name, typ, length in fields:
    d = bytearray(32)
    d[0:len(name)] = name
    d[11] = typ[0]
    struct.pack_into("<I", d, 12, offset)
    d[16] = length
    offset += length
    hdr += d
hdr += b"\x0d"
dbf = bytes(hdr) + b"  1" + b"         1" + b"  2" + b"         2" + b"\x1a"
dbt = struct.pack("<I", 3) + b"\0" * 508
dbt += (b"first memo\x1a\x1a").ljust(512, b"\0") + (b"second\x1a\x1a").ljust(512, b"\0")
tables["dbase3"] = (dbf, dbt, b"")



def table_bytes(version, code_page, fields, records, terminator=b"\x0d"):
    """A table made by hand: fields as (name, type, length, decimals, flags)."""
    vfp = version in (0x30, 0x31, 0x32)
    reclen = 1 + sum(f[2] for f in fields)
    header_len = 32 + 32 * len(fields) + 1 + (263 if vfp else 0)
    h = bytearray(32)
    h[0] = version
    h[1:4] = bytes([126, 12, 14])
    h[4:8] = struct.pack("<I", len(records))
    h[8:10] = struct.pack("<H", header_len)
    h[10:12] = struct.pack("<H", reclen)
    h[29] = code_page
    for name, kind, length, dec, flags in fields:
        d = bytearray(32)
        d[0:len(name)] = name
        d[11] = kind
        d[16] = length
        d[17] = dec
        d[18] = flags
        h += d
    h += terminator
    if vfp:
        h += b"\0" * 263
    return bytes(h) + b"".join(records) + b"\x1a"


# Other writers' tables: foreign field types and widths, short null flags, a
# 0x00 terminator, dBase IV memo lengths counting their end marks, a lost memo file.
tables["foreign"] = (table_bytes(0x30, 0x03, [(b"PK", ord("+"), 4, 0, 0), (b"WHEN", ord("@"), 8, 0, 0),
                                               (b"RATE", ord("O"), 8, 0, 0), (b"ROWV", ord("^"), 8, 0, 0),
                                               (b"U", 0x1A, 3, 0, 0), (b"ISO", ord("D"), 10, 0, 0),
                                               (b"SMALL", ord("I"), 2, 0, 0), (b"GAP", ord("C"), 0, 0, 0),
                                               (b"WIDE", ord("C"), 6, 3, 0)],
                                  [b" " + struct.pack("<i", 41) + struct.pack("<ii", 2461024, 3600000) +
                                   struct.pack("<d", 2.5) + b"ROWVER01\x01\x02\x032026-12-14\xfe\xffwide  "]),
                     b"", b"")
tables["nullflags"] = (table_bytes(0x30, 0x03, [(b"NAME", ord("C"), 5, 0, 2)], [b" bowl "]), b"", b"")
tables["terminator"] = (table_bytes(0x03, 0x03, [(b"NAME", ord("C"), 6, 0, 0)], [b" teapot"], terminator=b"\0"),
                        b"", b"")
dbt4 = bytearray(512)
dbt4[0:4] = struct.pack("<I", 2)
dbt4[20:22] = struct.pack("<H", 512)
dbt4 += (b"\xff\xff\x08\x00" + struct.pack("<I", 8 + 7) + b"memo\x1a\x1a\x1a").ljust(512, b"\0")
tables["dbase4"] = (table_bytes(0x8B, 0x00, [(b"MEMO", ord("M"), 10, 0, 0)], [b" " + b"1".rjust(10)]),
                    bytes(dbt4), b"")
level7 = bytearray(68)
level7[0] = 0x04
level7[4:8] = struct.pack("<I", 1)
level7[8:10] = struct.pack("<H", 68 + 48 * 3 + 1)
level7[10:12] = struct.pack("<H", 1 + 12 + 4 + 8)
level7[32:39] = b"DBWINUS"
for name, kind, length in ((b"DESCRIPTION_OF_OBJECT", b"C", 12), (b"COUNT", b"I", 4), (b"PRICE", b"O", 8)):
    d = bytearray(48)
    d[0:len(name)] = name
    d[32:33] = kind
    d[33] = length
    level7 += d
level7 += b"\x0d" + b" Tea service " + struct.pack(">I", 0x80000003) + b"\xc0\x04" + b"\0" * 6 + b"\x1a"
tables["level7"] = (bytes(level7), b"", b"")
tables["lostmemo"] = (table_bytes(0x30, 0x03, [(b"NAME", ord("C"), 5, 0, 0), (b"NOTE", ord("M"), 4, 0, 0)],
                                  [b" bowl " + struct.pack("<I", 8)]), b"", b"")

if len(sys.argv) > 1:
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        t = os.path.join(tmp, "deep.dbf")
        subprocess.run([cli, "table", "create", t, "name C(80), n I, note M"], check=True, stdout=subprocess.DEVNULL)
        rows = "".join('{"name": "%s", "n": %d, "note": "n%d"}\n' % ("x" * 60 + "%06d" % (i * 7919 % 1000), i, i)
                       for i in range(400))
        subprocess.run([cli, "table", "load", t], input=rows.encode(), check=True, stdout=subprocess.DEVNULL)
        subprocess.run([cli, "table", "index", t, "name", "name"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([cli, "table", "index", t, "n", "n", "--for", "n > 10"], check=True, stdout=subprocess.DEVNULL)
        tables["deep"] = tuple(open(os.path.join(tmp, "deep" + e), "rb").read() for e in (".dbf", ".fpt", ".cdx"))

for stem, (dbf, memo, cdx) in tables.items():
    if stem != "deep":
        seed("table", stem, part(dbf) + part(memo) + cdx)
        # the repair: the table as it is, with a header counting records it
        # lacks, and with its last record cut short
        if len(dbf) > 12:
            seed("repair", stem, part(dbf) + part(memo) + cdx)
            count = struct.unpack("<I", dbf[4:8])[0]
            seed("repair", stem + "-count", part(dbf[:4] + struct.pack("<I", count + 3) + dbf[8:]) + part(memo) + cdx)
            seed("repair", stem + "-cut", part(dbf[:-20]) + part(memo) + cdx)
    if cdx:
        # exclusive and shared use, appends, replaces, deletions, seeks, a pack
        seed("cdx_edit", stem, part(dbf) + part(memo) + part(cdx) + bytes([0, 0, 8, 16, 3, 4, 12, 5, 13, 6, 1, 2]))
        seed("cdx_edit", stem + "-shared", part(dbf) + part(memo) + part(cdx) + bytes([1, 0, 4, 12, 20, 5, 2, 3, 7]))

# Expressions: every function and operator, dates, nulls, aliases, parameters.
expressions = [
    "UPPER(name) + LOWER(name) + PROPER(name)", "ALLTRIM(name) + LTRIM(name) + RTRIM(name) + TRIM(name)",
    "LEFT(name, 2) + RIGHT(name, 2) + SUBSTR(name, 2, 3)", "PADR(name, 12) + PADL(name, 12) + PADC(name, 12)",
    "SPACE(3) + REPLICATE('ab', 3)", "STR(id, 10, 2) + STR(price, 12, 4)", "VAL('12.5') * 2",
    "DTOS(born) + DTOC(born) + TTOC(stamp)", "CTOD('01/15/2024') - born", "DATE() - born", "DATETIME() - stamp",
    "TTOD(stamp) + 1", "DTOT(born)", "YEAR(born) + MONTH(born) + DAY(born)", "EMPTY(name) .OR. ISBLANK(note)",
    "IIF(ok, 'yes', 'no')", "DELETED() .AND. RECNO() < RECCOUNT()", "LEN(note) + AT('a', name) + ATC('A', name) + RAT('a', name)",
    "TRANSFORM(price, '999,999.99')", "ISNULL(nl) .OR. NVL(nl, 0) = 0", "INT(id / 7) + ROUND(ratio, 2) + ABS(n)",
    "MAX(id, n) - MIN(id, n) + MOD(id, 5) + SIGN(n)", "BETWEEN(id, 1, 100) .AND. INLIST(id, 1, 42, 7)",
    "CHR(65) + CHR(ASC(name))", "STRTRAN(note, 'text', 'word') + STR(OCCURS('t', note))", "EVL(name, 'none')",
    "SOUNDEX(name) == SOUNDEX('Vayse')", "UPPER(name) = UPPER(?search)", "o.name + other->name", "name $ note",
    "NOT ok OR !ok AND .T. .AND. .F.", "price * 2 + wide / 3 - bin", "-id ** 2 ^ 0.5 % 3", "born + 30 > {^2024-01-01}",
    "stamp + 3600 >= {^2026-12-13 09:30:00}", "name <> 'a' .AND. name # 'b' .AND. name != 'c'", "name == 'Vase'",
    "vc + name", "1e308 * 10", "UPPER(PADR(ALLTRIM(name), 20)) + DTOS(born) + STR(n, 11)",
]
for i, e in enumerate(expressions):
    seed("expr", "e%02d" % i, e)

# Rich text: fonts, colours, code pages, \u, tables, pictures, destinations skipped.
rtfs = [
    r"{\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}{\f1\fswiss Arial;}}{\colortbl;\red255\green0\blue0;}"
    r"\pard\qc\b\fs32 Appraisal\b0\par\pard\ql\f1\cf1 Red \i italic\i0 \ul under\ulnone\par}",
    r"{\rtf1\ansi\ansicpg1252 caf\'e9 \u8364? euro\line next\tab tab\page\par}",
    r"{\rtf1{\*\generator x;}{\header head}\trowd\cellx1000\cellx2000 a\cell b\cell\row\par}",
    r"{\rtf1\ansicpg1251\deff0{\fonttbl{\f0\fcharset204 Arial;}}\'cf\'f0\'e8\par\fi-360\li720\sb120\sa120 list\par}",
    r"{\rtf1{\pict\pngblip\picw1\pich1 89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    r"1f15c4890000000d49444154789c6360000000000500010d0a2db40000000049454e44ae426082}\par}",
    r"{\rtf1\super up\nosupersub\sub down\nosupersub\strike s\strike0\v hidden\v0\par}",
    b"junk before {\\rtf1 wrapped\\par} after".decode(),
]
for i, r in enumerate(rtfs):
    seed("rtf", "r%02d" % i, r)

# Layouts: the smallest of the program's own.
layouts = os.path.join(root, "src", "store", "layouts")
os.makedirs(os.path.join(seeds, "layout"), exist_ok=True)
for name in sorted(os.listdir(layouts), key=lambda n: os.path.getsize(os.path.join(layouts, n)))[:12]:
    if name.endswith(".json"):
        shutil.copy(os.path.join(layouts, name), os.path.join(seeds, "layout", name))


# Archives: plain, stored pictures, folders, and the refused kinds (.., absolute, links).
def archive(entries, name):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for entry in entries:
            if isinstance(entry, zipfile.ZipInfo):
                z.writestr(entry, "target")
            else:
                n, content, method = entry
                z.writestr(n, content, compress_type=method)
    seed("zip", name, buf.getvalue())


png = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c6360000000000500010d0a2db40000000049454e44ae426082")
archive([("object.dbf", tables["rooms"][0], zipfile.ZIP_DEFLATED),
         ("object.cdx", tables["rooms"][2], zipfile.ZIP_DEFLATED),
         ("pictures/", b"", zipfile.ZIP_STORED),
         ("pictures/chair.png", png, zipfile.ZIP_STORED)], "backup")
archive([("../escape.txt", b"x", zipfile.ZIP_STORED)], "dotdot")
archive([("/etc/absolute", b"x", zipfile.ZIP_STORED)], "absolute")
archive([("a/b/c/d.txt", b"y" * 5000, zipfile.ZIP_DEFLATED), ("a/e.txt", b"", zipfile.ZIP_STORED)], "nested")
link = zipfile.ZipInfo("link")
link.create_system = 3
link.external_attr = (0o120777 << 16)
archive([link], "symlink")

# ---- csv: glossary files as spreadsheets and editors write them
seed("csv", "plain", b"Furniture,Ormolu,Gilded bronze\r\nSilver,Hallmark,A mark\r\n")
seed("csv", "quoted", b'\xef\xbb\xbfType,Term,Definition\r\nFurniture,"Bombe, swelling","A ""curved"" front\r\nover two lines"\r\n')
seed("csv", "bad", b'a,"b"x,c\nd,,e\n"open,f\ng,h,i\n')
seed("csv", "tabs1252", b"Silver\tRepouss\xe9\tHammered\rGlass\tCameo\t\"Layered\"\r")


# Workbooks for the xlsx target: one the program wrote (import layout) and
# one written by openpyxl, each with texts, numbers, a date and a formula-like text.
if len(sys.argv) > 1:
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "appraiser")
        subprocess.run([cli, "--data", data, "init"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        book = os.path.join(tmp, "objects.xlsx")
        subprocess.run([cli, "--data", data, "export", "xlsx", "--appraisal", "Sample", "--to", book, "--layout", "import"],
                       check=True, stdout=subprocess.DEVNULL)
        seed("xlsx", "program", read(tmp, "objects.xlsx"))
try:
    import datetime
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(["Own ID", "Chapter", "Category"])
    ws.append(["A-1", "Attic", "Silver", "", "=SUM(A1:A2)", "Bowl", "Sterling"] + [""] * 15 + [datetime.date(2020, 3, 15), 1200.5])
    out = io.BytesIO()
    wb.save(out)
    seed("xlsx", "openpyxl", out.getvalue())
except ImportError:
    pass
