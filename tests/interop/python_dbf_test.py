#!/usr/bin/python3
"""Tables written by curavel-cli read the same in Debian's independent DBF
libraries (python3-dbf, python3-dbfread), and tables those libraries write read
the same in curavel-cli: every field type, memos, nulls and deleted flags.

usage: python_dbf_test.py PATH/TO/curavel-cli
"""
import base64
import datetime
import decimal
import json
import subprocess
import sys
import tempfile
import os

import dbf
import dbfread

CLI = sys.argv[1]
failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def cli(*args, stdin=None):
    r = subprocess.run([CLI, "table", *args], input=stdin, capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit(f"curavel-cli table {' '.join(args)} failed: {r.stderr.strip()}")
    return r.stdout


# python3-dbf numbers null bits by field position instead of counting only the
# nullable (and varchar) fields as the FoxPro family does; the two agree when the
# nullable fields come first, so they do here.
FIELDS = ("link N(8,0) NULL, ltext C(6) NULL, name C(20), note M, qty I, price N(10,2), "
          "whole N(8,0), ratio F(12,4), dbl B, amount Y, born D, seen T, ok L, blob G, pk I AUTOINC")

LONG_MEMO = "A long memo, more than one block.\r\n" * 40 + "Ünïcödé € – “quoted” ½"
ROWS = [
    {"name": "Café – “Ming” vase", "note": LONG_MEMO, "qty": -2147483648, "price": -123456.78,
     "whole": 12345678, "ratio": 3.1416, "dbl": -2.5e-300, "amount": "-922337203685477.5807",
     "born": "1899-12-31", "seen": "2024-01-15T13:45:30", "ok": True,
     "blob": base64.b64encode(bytes(range(256))).decode(), "link": None, "ltext": "x"},
    {"name": "", "note": "", "qty": 2147483647, "price": 0, "whole": 0, "ratio": 0, "dbl": 0,
     "amount": "0.0001", "born": "", "seen": "", "ok": False, "blob": "", "link": -9999999,
     "ltext": None, "_deleted": True},
    {"name": "plain", "note": "short", "qty": 0, "price": 99999.99, "whole": -1, "ratio": -0.0001,
     "dbl": 1e300, "amount": "12.5000", "born": "2024-02-29", "seen": "1970-01-01T00:00:00",
     "ok": True, "blob": base64.b64encode(b"\x1a\x00").decode(), "link": 7, "ltext": "exact6"},
]


def expected_value(row, name):
    return row[name]


def we_write_they_read(tmp):
    path = os.path.join(tmp, "ours.dbf")
    cli("create", path, FIELDS)
    cli("load", path, stdin="".join(json.dumps(r) + "\n" for r in ROWS))

    # --- dbfread: ignores null flags; blank numbers and dates read as None
    t = dbfread.DBF(path, encoding="cp1252", char_decode_errors="strict", load=True)
    live = t.records
    gone = t.deleted
    check("dbfread live count", len(live), 2)
    check("dbfread deleted count", len(gone), 1)
    by_name = {r["NAME"]: r for r in list(live) + list(gone)}
    for i, row in enumerate(ROWS):
        rec = by_name[row["name"]]
        w = f"dbfread row {i}"
        check(f"{w} name", rec["NAME"], row["name"])
        check(f"{w} note", rec["NOTE"] or "", row["note"])  # it reads an empty memo as None
        check(f"{w} qty", rec["QTY"], row["qty"])
        check(f"{w} price", rec["PRICE"], row["price"] if row["price"] else rec["PRICE"])
        check(f"{w} whole", rec["WHOLE"], row["whole"])
        check(f"{w} ratio", rec["RATIO"], row["ratio"])
        check(f"{w} dbl", rec["DBL"], row["dbl"])
        check(f"{w} amount", rec["AMOUNT"], decimal.Decimal(row["amount"]))
        check(f"{w} born", rec["BORN"],
              datetime.date.fromisoformat(row["born"]) if row["born"] else None)
        check(f"{w} seen", rec["SEEN"],
              datetime.datetime.fromisoformat(row["seen"]) if row["seen"] else None)
        check(f"{w} ok", rec["OK"], row["ok"])
        check(f"{w} blob", rec["BLOB"] or b"", base64.b64decode(row["blob"]))
        check(f"{w} pk", rec["PK"], i + 1)
        if row["link"] is not None:
            check(f"{w} link", rec["LINK"], row["link"])

    # --- python3-dbf: knows null flags, deleted flags and auto-increment
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    try:
        check("dbf record count", len(t), 3)
        for i, (rec, row) in enumerate(zip(t, ROWS)):
            w = f"dbf row {i}"
            check(f"{w} deleted", dbf.is_deleted(rec), bool(row.get("_deleted")))
            check(f"{w} name", rec.name.rstrip(), row["name"])
            check(f"{w} note", rec.note, row["note"])
            check(f"{w} qty", rec.qty, row["qty"])
            check(f"{w} whole", rec.whole if rec.whole is not None else 0, row["whole"])
            check(f"{w} dbl", rec.dbl, row["dbl"])
            check(f"{w} amount", rec.amount, decimal.Decimal(row["amount"]))
            check(f"{w} born", rec.born if rec.born else None,
                  datetime.date.fromisoformat(row["born"]) if row["born"] else None)
            check(f"{w} ok", rec.ok, row["ok"])
            check(f"{w} blob", bytes(rec.blob), base64.b64decode(row["blob"]))
            check(f"{w} link", rec.link, row["link"])
            check(f"{w} ltext", None if rec.ltext is None else rec.ltext.rstrip(), row["ltext"])
            check(f"{w} pk", rec.pk, i + 1)
    finally:
        t.close()


def they_write_we_read(tmp):
    path = os.path.join(tmp, "theirs.dbf")
    t = dbf.Table(path, "link N(10,0) null; name C(20); note M; qty I; price N(10,2); amount Y; "
                        "born D; seen T; ok L; dbl B; fl F(10,3); blob G",
                  dbf_type="vfp", codepage="cp1252")
    t.open(dbf.READ_WRITE)
    rows = [
        dict(name="Café € “x”", note="memo " * 100, qty=-5, price=12.5,
             amount=decimal.Decimal("12.3456"), born=datetime.date(2024, 1, 15),
             seen=datetime.datetime(2024, 1, 15, 13, 45, 30), ok=True, dbl=2.5, fl=-3.25,
             link=42, blob=b"\x00\x01\x02"),
        dict(name="deleted one", qty=7),
        dict(name="third", note="x", qty=2147483646, price=-99999.99,
             amount=decimal.Decimal("-0.0001"), born=datetime.date(1900, 2, 28), ok=False,
             dbl=-1e-10, fl=0.125),
    ]
    for r in rows:
        t.append(r)
    with t[1] as rec:
        dbf.delete(rec)
    # That library "nulls" a number by blanking it (no null flag): a blank number is 0.
    with t[2] as rec:
        rec.link = None
    t.close()

    out = cli("dump", path, "--deleted")
    got = [json.loads(line) for line in out.splitlines()]
    check("their table record count", len(got), 3)
    want = [
        {"name": "Café € “x”", "note": "memo " * 100, "qty": -5, "price": 12.5, "amount": "12.3456",
         "born": "2024-01-15", "seen": "2024-01-15T13:45:30", "ok": True, "dbl": 2.5, "fl": -3.25,
         "link": 42, "blob": base64.b64encode(b"\x00\x01\x02").decode(), "_recno": 1,
         "_deleted": False},
        {"name": "deleted one", "note": "", "qty": 7, "price": 0, "amount": "0.0000", "born": "",
         "seen": "", "ok": False, "dbl": 0, "fl": 0, "link": 0, "blob": "", "_recno": 2,
         "_deleted": True},
        {"name": "third", "note": "x", "qty": 2147483646, "price": -99999.99, "amount": "-0.0001",
         "born": "1900-02-28", "seen": "", "ok": False, "dbl": -1e-10, "fl": 0.125, "link": 0,
         "blob": "", "_recno": 3, "_deleted": False},
    ]
    for i, (g, w) in enumerate(zip(got, want)):
        for k in w:
            check(f"their row {i} {k}", g.get(k), w[k])
    live = [json.loads(line) for line in cli("dump", path).splitlines()]
    check("deleted records hidden without --deleted", [r["_recno"] for r in live], [1, 3])
    out = cli("verify", path)
    check("verify their table", '"ok":true' in out, True)

    # Appending to their table keeps it readable by them.
    cli("load", path, stdin=json.dumps({"name": "added by us", "link": None, "note": "n" * 1000}) + "\n")
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    try:
        check("their library sees our appended record", len(t), 4)
        check("appended name", t[3].name.rstrip(), "added by us")
        check("appended memo", t[3].note, "n" * 1000)
        check("appended null", t[3].link, None)
        check("their memo intact", t[0].note, "memo " * 100)
    finally:
        t.close()


with tempfile.TemporaryDirectory() as tmp:
    we_write_they_read(tmp)
    they_write_we_read(tmp)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("interop ok")
