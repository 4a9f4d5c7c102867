#!/usr/bin/python3
"""Writes the fuzz seeds from the sample tables in tests/data: one seed per
table, in the input form of table_fuzz.cpp."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.join(here, "..", "tests", "data")


def read(name):
    for candidate in os.listdir(data):
        if candidate.lower() == name.lower():
            with open(os.path.join(data, candidate), "rb") as f:
                return f.read()
    return b""


for stem in ("calls", "rooms"):
    dbf, memo, cdx = read(stem + ".dbf"), read(stem + ".fpt"), read(stem + ".cdx")
    with open(os.path.join(here, "seeds", "table", stem), "wb") as f:
        f.write(struct.pack("<I", len(dbf)) + dbf + struct.pack("<I", len(memo)) + memo + cdx)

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
with open(os.path.join(here, "seeds", "table", "dbase3"), "wb") as f:
    f.write(struct.pack("<I", len(dbf)) + dbf + struct.pack("<I", len(dbt)) + dbt)
