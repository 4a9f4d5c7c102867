#!/usr/bin/python3
"""curavel-cli table on files other programs wrote: Visual FoxPro's sample
calls.* (info, dump in every order, seek of every key), a bad memo pointer in
one record, text and field names in other code pages, a missing index.

usage: realfiles_cli_test.py PATH/TO/curavel-cli TEST-DATA-FOLDER
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

CLI, DATA = sys.argv[1], sys.argv[2]
failures = []


def run(*args):
    r = subprocess.run([CLI, *args], capture_output=True, timeout=60)
    return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8")


def expect(what, cond, detail=""):
    if not cond:
        failures.append(f"{what} {detail}".rstrip())


def table_bytes(version, codepage, fields, records):
    """A table file laid out by hand: fields are (name bytes, type, length)."""
    vfp = version in (0x30, 0x31, 0x32)
    reclen = 1 + sum(f[2] for f in fields)
    hlen = 32 + 32 * len(fields) + 1 + (263 if vfp else 0)
    h = bytearray(32)
    h[0], h[1], h[2], h[3] = version, 99, 1, 2
    struct.pack_into("<IHH", h, 4, len(records), hlen, reclen)
    h[29] = codepage
    offset = 1
    for name, typ, length in fields:
        d = bytearray(32)
        d[0:len(name)] = name
        d[11] = ord(typ)
        struct.pack_into("<I", d, 12, offset)
        d[16] = length
        offset += length
        h += d
    h += b"\x0d" + (b"\0" * 263 if vfp else b"")
    for r in records:
        assert len(r) == reclen, (r, reclen)
        h += r
    return bytes(h) + b"\x1a"


with tempfile.TemporaryDirectory() as tmp:
    for name in ("calls.dbf", "calls.FPT", "calls.CDX"):
        shutil.copy(os.path.join(DATA, name), tmp)
    calls = os.path.join(tmp, "calls.dbf")

    # --- the Visual FoxPro sample: every tag listed, walked in order, every key found
    rc, out, err = run("table", "info", calls)
    info = json.loads(out) if rc == 0 else {}
    tags = {t["name"]: t for t in info.get("tags", [])}
    expect("info of calls.dbf", rc == 0 and set(tags) == {"CALL_ID", "CONTACT_ID"}, out + err)
    expect("CALL_ID is a candidate tag", tags.get("CALL_ID", {}).get("candidate") is True, out)
    expect("CONTACT_ID is not", tags.get("CONTACT_ID", {}).get("candidate") is False, out)
    for tag, field in (("CALL_ID", "call_id"), ("CONTACT_ID", "contact_id")):
        rc, out, err = run("table", "dump", calls, "--order", tag)
        rows = [json.loads(line) for line in out.splitlines()] if rc == 0 else []
        keys = [(r[field], r["_recno"]) for r in rows]
        expect(f"dump --order {tag}", rc == 0 and len(rows) == 16 and keys == sorted(keys), out + err)
        for key in sorted({k for k, _ in keys}):
            rc, out, err = run("table", "seek", calls, tag, str(key))
            row = json.loads(out) if rc == 0 and out else {}
            first = min(r for k, r in keys if k == key)
            expect(f"seek {tag} {key}", row.get(field) == key and row.get("_recno") == first, out + err)
    rc, out, err = run("table", "verify", calls)
    expect("verify calls.dbf", rc == 0 and json.loads(out) == {"ok": True, "records": 16}, out + err)
    rc, out, err = run("table", "seek", calls, "", "a")
    expect("seek with an empty tag name is a usage error", rc == 2 and err.startswith("Error 11: "), err)
    rc, out, err = run("table", "seek", calls, "NOSUCH", "a")
    expect("seek with an unknown tag", rc == 1 and err.startswith("Error 1683: "), err)

    # --- one bad memo pointer: one null value, named on standard error, every record dumped
    bad = os.path.join(tmp, "bad.dbf")
    shutil.copy(calls, bad)
    shutil.copy(os.path.join(tmp, "calls.FPT"), os.path.join(tmp, "bad.FPT"))
    with open(bad, "r+b") as f:
        data = f.read()
        hlen, reclen = struct.unpack_from("<HH", data, 8)
        f.seek(hlen + 4 * reclen + 279)  # record 5, field NOTES
        f.write(struct.pack("<I", 3))    # a block inside the memo file's header
    rc, out, err = run("table", "dump", bad)
    rows = [json.loads(line) for line in out.splitlines()] if rc == 0 else []
    expect("dump with a bad memo pointer goes on", rc == 0 and len(rows) == 16, err)
    expect("the bad value is null", len(rows) == 16 and rows[4]["notes"] is None and rows[5]["notes"], out)
    expect("standard error names the record", "Record 5, field NOTES" in err and "Error 41" in err, err)
    rc, out, err = run("table", "verify", bad)
    expect("verify names the bad pointer", rc == 1 and "record 5" in out, out + err)

    # --- code pages: Windows-1251 text and field names
    ru = os.path.join(tmp, "ru.dbf")
    name = "Пётр".encode("cp1251")
    with open(ru, "wb") as f:
        f.write(table_bytes(0x30, 0xC9, [(b"NAME", "C", 8), ("ЦЕНА".encode("cp1251"), "C", 4)],
                            [b" " + name.ljust(8) + b"12  "]))
    rc, out, err = run("table", "dump", ru)
    expect("dump decodes by the code page mark", rc == 0 and json.loads(out) ==
           {"name": "Пётр", "цена": "12", "_recno": 1, "_deleted": False}, out + err)
    r = subprocess.run([CLI, "table", "load", ru], input='{"name": "Анна"}\n'.encode(), capture_output=True)
    expect("load writes in the table's code page", r.returncode == 0, r.stderr.decode())
    with open(ru, "rb") as f:
        expect("stored in Windows-1251", "Анна".encode("cp1251").ljust(8) in f.read())
    r = subprocess.run([CLI, "table", "load", ru], input='{"name": "Łódź"}\n'.encode(), capture_output=True)
    expect("a character the code page lacks is refused", r.returncode == 1 and
           "code page cannot hold" in r.stderr.decode(), r.stderr.decode())
    # A condition with text of the code page is converted before it is compared
    # (the quick count takes plain ASCII only and hands this one on).
    rc, out, err = run("table", "count", ru, "--for", "name = 'Анна'")
    expect("count with a condition in the table's code page", rc == 0 and out.strip() == "1", out + err)
    rc, out, err = run("table", "count", ru, "--for", "name = 'An'")
    expect("count with an ASCII condition", rc == 0 and out.strip() == "0", out + err)

    # --- a table whose index file is gone: read, told, and refused for writing until reindex
    gone = os.path.join(tmp, "gone.dbf")
    shutil.copy(calls, gone)
    shutil.copy(os.path.join(tmp, "calls.FPT"), os.path.join(tmp, "gone.FPT"))
    rc, out, err = run("table", "info", gone)
    expect("info says the index is missing", rc == 0 and json.loads(out).get("index") == "missing", out + err)
    rc, out, err = run("table", "dump", gone)
    expect("dump reads without the index", rc == 0 and len(out.splitlines()) == 16 and "missing" in err, out + err)
    rc, out, err = run("table", "count", gone)
    expect("count reads without the index", rc == 0 and out.strip() == "16", out + err)
    rc, out, err = run("table", "verify", gone)
    expect("verify says the index is missing", rc == 1 and "missing" in out, out + err)
    r = subprocess.run([CLI, "table", "load", gone], input=b'{"call_id": 99}\n', capture_output=True)
    expect("writing waits for a reindex", r.returncode == 1 and r.stderr.decode().startswith("Error 1707: "),
           r.stderr.decode())
    rc, out, err = run("table", "reindex", gone)
    expect("reindex of a table without its index", rc == 0, err)
    r = subprocess.run([CLI, "table", "load", gone], input=b'{"call_id": 99}\n', capture_output=True)
    expect("writable after reindex", r.returncode == 0, r.stderr.decode())

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("real files ok")
