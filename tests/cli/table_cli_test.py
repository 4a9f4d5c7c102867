#!/usr/bin/python3
"""curavel-cli table: output forms, and a numbered one-line error with a non-zero
exit for every bad argument and bad file.

usage: table_cli_test.py PATH/TO/curavel-cli TEST-DATA-FOLDER
"""
import decimal
import json
import os
import shutil
import subprocess
import sys
import tempfile

CLI, DATA = sys.argv[1], sys.argv[2]
failures = []


def run(*args, stdin=None):
    r = subprocess.run([CLI, *args], input=stdin, capture_output=True, text=True, timeout=60)
    return r.returncode, r.stdout, r.stderr


def expect(what, cond, detail=""):
    if not cond:
        failures.append(f"{what} {detail}".rstrip())


def expect_error(what, args, code, number, stdin=None, contains=None):
    rc, out, err = run(*args, stdin=stdin)
    lines = err.strip().splitlines()
    ok = rc == code and lines and lines[0].startswith(f"Error {number}: ")
    if ok and contains:
        ok = contains in err
    expect(what, ok, f"(rc={rc}, stderr={err.strip()!r})")


def dump(path, *flags):
    rc, out, err = run("table", "dump", path, *flags)
    expect(f"dump {path}", rc == 0, err)
    return [json.loads(line) for line in out.splitlines()]


with tempfile.TemporaryDirectory() as tmp:
    t = os.path.join(tmp, "t.dbf")

    # --- arguments
    rc, _, err = run()
    expect("no arguments: usage and exit 2", rc == 2 and "usage:" in err, err)
    expect_error("unknown command", ["frobnicate"], 2, 11)
    expect_error("unknown subcommand", ["table", "frobnicate", t], 2, 11)
    expect_error("create without fields", ["table", "create", t], 2, 11)
    expect_error("bad field list", ["table", "create", t, "name Q"], 1, 11, contains="position")
    expect_error("duplicate field", ["table", "create", t, "a C(1), A C(2)"], 1, 11)
    expect("a failed create leaves no file", not os.path.exists(t))

    # --- create, info, load, dump
    rc, _, err = run("table", "create", t,
                     "name C(10), code V(8), note M, price N(10,2), amount Y, born D, seen T, "
                     "ok L, pk I AUTOINC, link N(6,0) NULL")
    expect("create", rc == 0, err)
    expect_error("create over an existing table", ["table", "create", t, "a C(1)"], 1, 7)
    rc, out, _ = run("table", "info", t)
    info = json.loads(out)
    expect("info type 0x32 for a varchar field", info["type"] == 50, out)
    expect("info records", info["records"] == 0)
    expect("info tags", info["tags"] == [])
    price = info["fields"][3]
    expect("info field", price == {"name": "price", "type": "N", "len": 10, "dec": 2,
                                   "nullable": False, "autoinc": False}, str(price))
    expect("info autoinc field", info["fields"][8]["autoinc"] is True)
    expect("info nullable field", info["fields"][9]["nullable"] is True)

    rows = [
        {"name": "Vase  ", "code": "ab  ", "note": "two\nlines ", "price": 12.5, "amount": "3",
         "born": "2024-01-15", "seen": "2024-01-15T13:45:30", "ok": True, "link": None},
        {"name": "Chair", "_deleted": True},
        {},
    ]
    rc, _, err = run("table", "load", t, stdin="".join(json.dumps(r) + "\n" for r in rows))
    expect("load", rc == 0, err)
    got = dump(t, "--deleted")
    expect("dump count", len(got) == 3, str(got))
    first = got[0]
    expect("C trimmed", first["name"] == "Vase")
    expect("V kept as stored", first["code"] == "ab  ")
    expect("M kept as stored", first["note"] == "two\nlines ")
    expect("Y with four decimals", first["amount"] == "3.0000")
    expect("D and T", first["born"] == "2024-01-15" and first["seen"] == "2024-01-15T13:45:30")
    expect("null", first["link"] is None)
    expect("autoinc", [r["pk"] for r in got] == [1, 2, 3])
    expect("deleted flag", [r["_deleted"] for r in got] == [False, True, False])
    expect("empty date and datetime", got[2]["born"] == "" and got[2]["seen"] == "")
    expect("keys in field order", list(first)[:3] == ["name", "code", "note"] and
           list(first)[-2:] == ["_recno", "_deleted"])
    expect("deleted hidden by default", [r["_recno"] for r in dump(t)] == [1, 3])

    # --- load checks every line before writing any
    before = dump(t, "--deleted")
    for what, line, needle in [
        ("not JSON", "{not json", "line 2"),
        ("unknown field", '{"nosuch": 1}', "nosuch"),
        ("wrong type", '{"price": "abc"}', "PRICE"),
        ("bad date", '{"born": "2024-02-30"}', "BORN"),
        ("null where not allowed", '{"name": null}', "null"),
        ("text outside the code page", '{"name": "\u2713"}', "code page"),
        ("too many decimals for currency", '{"amount": "1.23456"}', "AMOUNT"),
    ]:
        expect_error(f"load rejects {what}", ["table", "load", t], 1, 11,
                     stdin='{"name": "fine"}\n' + line + "\n", contains=needle)
    expect("rejected loads append nothing", dump(t, "--deleted") == before)
    # What only the write can tell (a number too wide for N(10,2)) stops the load on
    # its line; the lines before it are taken back with the rest.
    with open(t, "rb") as f:
        dbf_before = f.read()
    expect_error("load names the line a write refuses", ["table", "load", t], 1, 39,
                 stdin='{"name": "one"}\n{"name": "two", "note": "memo"}\n{"price": 123456789012}\n',
                 contains="line 3")
    expect("a refused load leaves the table as it was", dump(t, "--deleted") == before)
    with open(t, "rb") as f:
        expect("a refused load leaves the file's bytes as they were", f.read() == dbf_before)
    expect("a refused load leaves nothing beside the table",
           not [n for n in os.listdir(tmp) if n.endswith(".loading")])

    # --- pack and zap
    rc, _, err = run("table", "pack", t)
    expect("pack", rc == 0, err)
    expect("pack drops deleted", [r["name"] for r in dump(t, "--deleted")] == ["Vase", ""])
    rc, _, err = run("table", "zap", t)
    expect("zap", rc == 0 and dump(t, "--deleted") == [], err)
    rc, out, _ = run("table", "verify", t)
    expect("verify a sound table", rc == 0 and json.loads(out)["ok"] is True, out)

    # --- bad files
    expect_error("missing file", ["table", "info", os.path.join(tmp, "none.dbf")], 1, 1)
    junk = os.path.join(tmp, "junk.dbf")
    with open(junk, "wb") as f:
        f.write(b"PK\x03\x04 this is a zip, not a table" * 10)
    expect_error("not a table", ["table", "dump", junk], 1, 15)
    expect_error("not a table (verify)", ["table", "verify", junk], 1, 15)

    m = os.path.join(tmp, "m.dbf")
    run("table", "create", m, "name C(10), note M")
    run("table", "load", m, stdin='{"name": "a", "note": "' + "x" * 200 + '"}\n{"name": "b"}\n')
    shutil.copy(os.path.join(tmp, "m.fpt"), os.path.join(tmp, "m.fpt.good"))
    os.remove(os.path.join(tmp, "m.fpt"))
    expect_error("a missing memo file refuses a pack", ["table", "pack", m], 1, 41)
    with open(os.path.join(tmp, "m.fpt"), "wb") as f:  # header only: the memo points past the end
        f.write(open(os.path.join(tmp, "m.fpt.good"), "rb").read()[:512])
    # One value points past the end: that value is null and named, the rest is read.
    rc, out, err = run("table", "dump", m)
    rows = [json.loads(line) for line in out.splitlines()] if rc == 0 else []
    expect("memo pointing past the end", rc == 0 and [r["note"] for r in rows] == [None, ""] and
           "Record 1, field NOTE: Error 41" in err, out + err)
    rc, out, _ = run("table", "verify", m)
    expect("verify finds the broken memo reference", rc == 1 and "record 1" in out and "NOTE" in out, out)
    shutil.copy(os.path.join(tmp, "m.fpt.good"), os.path.join(tmp, "m.fpt"))

    # a table whose last record was cut off: it opens, verify says what is wrong
    data = open(m, "rb").read()
    with open(m, "wb") as f:
        f.write(data[:-8])
    rc, out, _ = run("table", "verify", m)
    expect("verify finds a short table", rc == 1 and "header counts 2 records but the file holds 1" in out, out)
    expect("a short table still reads what it holds", [r["name"] for r in dump(m)] == ["a"])

    # --- tags: index, info, ordered dump, seek, count, reindex
    x = os.path.join(tmp, "x.dbf")
    run("table", "create", x, "name C(10), n I, price N(8,2)")
    run("table", "load", x, stdin="".join(json.dumps({"name": nm, "n": i, "price": i * 1.5}) + "\n"
                                          for i, nm in enumerate(["pear", "Apple", "fig", "apple", "Date"])))
    rc, _, err = run("table", "index", x, "name", "UPPER(name)")
    expect("index", rc == 0, err)
    rc, _, err = run("table", "index", x, "dear", "price", "--for", "price > 3", "--descending")
    expect("index with FOR and descending", rc == 0, err)
    expect_error("index on an unknown field", ["table", "index", x, "bad", "nosuch"], 1, 12)
    expect_error("index on an unknown function", ["table", "index", x, "bad", "FROB(name)"], 1, 11)
    expect_error("index with a bad option", ["table", "index", x, "bad", "name", "--frob"], 2, 11)
    expect_error("a second tag of the same name", ["table", "index", x, "NAME", "name"], 1, 11)
    tags = json.loads(run("table", "info", x)[1])["tags"]
    expect("info lists tags", [t["name"] for t in tags] == ["NAME", "DEAR"] and tags[1]["for"] == "price > 3"
           and tags[1]["descending"] is True and tags[0]["expr"] == "UPPER(name)", str(tags))
    expect("dump in tag order", [r["name"] for r in dump(x, "--order", "name")] ==
           ["Apple", "apple", "Date", "fig", "pear"])
    expect("dump in a descending FOR tag", [r["n"] for r in dump(x, "--order", "dear")] == [4, 3])
    expect("dump with the order reversed", [r["n"] for r in dump(x, "--order", "name", "--descending")] ==
           [0, 2, 4, 3, 1])
    rc, out, _ = run("table", "seek", x, "name", "FI")
    expect("seek finds by the beginning of the key", rc == 0 and json.loads(out)["name"] == "fig", out)
    rc, out, _ = run("table", "seek", x, "name", "grape")
    expect("seek exits 1 when not found", rc == 1 and out == "", out)
    rc, out, _ = run("table", "seek", x, "dear", "6")
    expect("seek a numeric tag", rc == 0 and json.loads(out)["n"] == 4, out)
    expect_error("seek in a tag that does not exist", ["table", "seek", x, "nosuch", "a"], 1, 1683)
    rc, out, _ = run("table", "count", x, "--for", "price >= 3 .AND. UPPER(name) = 'A'")
    expect("count with a condition", rc == 0 and out.strip() == "1", out)
    rc, out, _ = run("table", "count", x)
    expect("count", rc == 0 and out.strip() == "5", out)
    expect_error("count with a bad condition", ["table", "count", x, "--for", "name +"], 1, 11)
    # dump --for: through the tag in record order, in the order asked with --order; the same as a scan.
    expect("dump with a condition a tag answers", [r["n"] for r in dump(x, "--for", "UPPER(name) = 'APPLE'")] == [1, 3])
    expect("dump with a condition the scan answers",
           [r["n"] for r in dump(x, "--for", ".NOT. .NOT. UPPER(name) = 'APPLE'")] == [1, 3])
    expect("dump with a condition in an order",
           [r["name"] for r in dump(x, "--for", "price > 1", "--order", "name")] == ["Apple", "apple", "Date", "fig"])
    expect_error("dump with a bad condition", ["table", "dump", x, "--for", "name +"], 1, 11)
    # a damaged tag: verify says so, reindex mends it
    cdx_path = os.path.join(tmp, "x.cdx")
    data = bytearray(open(cdx_path, "rb").read())
    data[-20:] = b"\xff" * 20  # key bytes of the last tag's leaf
    open(cdx_path, "wb").write(bytes(data))
    rc, out, _ = run("table", "verify", x)
    expect("verify finds a damaged tag", rc == 1 and "tag" in out, out)
    rc, _, err = run("table", "reindex", x)
    expect("reindex", rc == 0, err)
    rc, out, _ = run("table", "verify", x)
    expect("verify after reindex", rc == 0, out)
    os.remove(cdx_path)
    rc, out, err = run("table", "dump", x)
    expect("missing structural index: read in record order, and said", rc == 0 and len(out.splitlines()) == 5 and
           "missing" in err, out + err)
    expect_error("missing structural index: no changes", ["table", "load", x], 1, 1707, stdin='{"name": "z"}\n')

    # an older FoxPro table (type 0x03) from another program
    got = dump(os.path.join(DATA, "rooms.dbf"))
    expect("reads an older FoxPro table", len(got) == 42 and got[1]["roomname"] == "Bay  1", str(got[:2]))

# the first-run installation: the Sample appraisal is read alike by an independent reader
with tempfile.TemporaryDirectory() as tmp2:
    root = os.path.join(tmp2, "appraiser")
    rc, out, err = run("--data", root, "init")
    expect("init installs", rc == 0 and "sample" in out, out + err)
    rc, out, err = run("--data", root, "init")
    expect("a second init installs nothing", rc == 0 and json.loads(out)["installed"] == [], out + err)
    # a new appraisal: created, registered, listed; refused names say why and change nothing
    rc, out, err = run("--data", root, "appraisal", "create", "Smith: Estate", "--description", "Estate of R. Smith")
    expect("appraisal create", rc == 0 and json.loads(out) == {"created": "SmithEstate"} and
           "New appraisal SmithEstate created" in err, out + err)
    for name, message in [("smithestate", "Appraisal already exists, try another name..."),
                          ("SAMPLE", "Appraisal name Sample is reserved for the sample appraisal"),
                          ("..", "cannot be the name of an appraisal")]:
        rc, out, err = run("--data", root, "appraisal", "create", name)
        expect("appraisal create refuses " + name, rc == 1 and message in err, out + err)
    rc, out, err = run("--data", root, "appraisal", "list")
    listed = [json.loads(l) for l in out.splitlines() if l.strip()] if rc == 0 else []
    expect("appraisal list", [a["name"] for a in listed] == ["Sample", "SmithEstate"], out + err)
    if len(listed) == 2:
        expect("the new appraisal has its folder and no objects",
               listed[1]["folder"] and listed[1]["objects"] == 0 and listed[0]["objects"] == 12, out)
        expect("the register row", listed[1]["description"] == "Estate of R. Smith" and listed[1]["last_opened"], out)
    expect("the new folder", os.path.exists(os.path.join(root, "SmithEstate", "object.dbf")))
    ours = dump(os.path.join(root, "sample", "object.dbf"))
    expect("the sample has a dozen objects", len(ours) == 12, str(len(ours)))
    try:
        import dbfread
        theirs = dbfread.DBF(os.path.join(root, "sample", "object.dbf"), encoding="cp1252", load=True).records
        expect("dbfread reads the sample objects", [r["TITLE"] for r in theirs] == [r["title"] for r in ours] and
               [r["VALUE"] for r in theirs] == [decimal.Decimal(r["value"]) for r in ours],
               str([(r["TITLE"], r["VALUE"]) for r in theirs][:2]))
    except ImportError:
        failures.append("python3-dbfread is missing")

# backup and restore: an appraisal archive with its pictures brings back every table and picture
with tempfile.TemporaryDirectory() as tmp3:
    root = os.path.join(tmp3, "appraiser")
    usb = os.path.join(tmp3, "usb")
    os.makedirs(usb)
    run("--data", root, "init")
    sample = os.path.join(root, "sample")
    tables = sorted(f[:-4] for f in os.listdir(sample) if f.endswith(".dbf"))
    pictures = sorted(f for f in os.listdir(sample) if f.endswith(".jpg"))
    before = {t: run("table", "dump", os.path.join(sample, t + ".dbf"))[1] for t in tables}
    rc, out, err = run("--data", root, "backup", "appraisal", "Sample", "--pictures", "--to", usb)
    result = json.loads(out) if rc == 0 else {}
    expect("backup appraisal", rc == 0 and result.get("failures") == 0 and os.path.exists(result.get("archive", "")), out + err)
    expect("archive name", result.get("archive", "").endswith("sampleappraisalbackup.zip"), out)
    shutil.rmtree(sample)
    # The pictures go where the user says: back into the appraisal folder they came from.
    rc, out, err = run("--data", root, "restore", result.get("archive", "missing.zip"), "--pictures", sample + os.sep)
    expect("restore", rc == 0 and json.loads(out or "{}").get("restored") == "sample", out + err)
    for t in tables:
        rc, after, err = run("table", "dump", os.path.join(sample, t + ".dbf"))
        expect("restored table " + t, rc == 0 and after == before[t], err)
    expect("restored pictures", sorted(f for f in os.listdir(sample) if f.endswith(".jpg")) == pictures)
    rc, out, err = run("--data", root, "backup", "quick")
    expect("quick backup", rc == 0 and "Backup Created" in out, out + err)
    rc, out, err = run("--data", root, "backup", "all", "--to", usb)
    expect("backup all", rc == 0 and "allappraisalbackup.zip" in out, out + err)
    expect_error("restore of a file that is not a backup", ["--data", root, "restore", os.path.join(sample, "object.dbf")],
                 1, 15)
    # the spell checker on the installed dictionary
    rc, out, err = run("--data", root, "spell", "It is the the best chiar's leg. Paris is fine, pARis is not.")
    lines = [json.loads(l) for l in out.splitlines()] if rc == 0 else []
    expect("spell", rc == 0 and [(l["word"], l["reason"]) for l in lines] ==
           [("the", "Repeated Word"), ("chiar's", "Not in Dictionary"), ("pARis", "Unknown capitalization")], out + err)
    expect("spell suggestions", len(lines) == 3 and lines[1]["suggestions"][0] == "chair's" and lines[2]["suggestions"] == ["Paris"], out)
    rc, out, err = run("--data", root, "spell", "A fine mahogany chest.")
    expect("spell, nothing wrong", rc == 0 and out == "" and "No suspect words were found." in err, out + err)
    # a text file, refused as the program refuses it: one character, a line over 255 characters, missing
    notes = os.path.join(usb, "notes.txt")
    with open(notes, "wb") as f:
        f.write("Sterling bowl, 12 ozt, by the Fr\u00e8res Durand.\nA chiar.\n".encode("cp1252"))
    rc, out, err = run("--data", root, "spell", "--file", notes)
    lines = [json.loads(l) for l in out.splitlines()] if rc == 0 else []
    expect("spell --file", rc == 0 and [l["word"] for l in lines] == ["chiar"], out + err)
    for name, content in (("one.txt", b"x"), ("long.txt", b"word " * 60 + b"\n")):
        with open(os.path.join(usb, name), "wb") as f:
            f.write(content)
    expect_error("spell of a one-character file", ["--data", root, "spell", "--file", os.path.join(usb, "one.txt")], 1, 11)
    expect_error("spell of a file with over-long lines", ["--data", root, "spell", "--file", os.path.join(usb, "long.txt")], 1, 11)
    expect_error("spell of a missing file", ["--data", root, "spell", "--file", os.path.join(usb, "gone.txt")], 1, 1)
    expect_error("backup of a missing appraisal", ["--data", root, "backup", "appraisal", "Nobody", "--to", usb], 1, 1)

# a lost memo file: the table reads without its memo values, said once, and refuses changes
with tempfile.TemporaryDirectory() as tmp:
    m = os.path.join(tmp, "m.dbf")
    rc, _, err = run("table", "create", m, "name C(10), note M")
    expect("create m.dbf", rc == 0, err)
    rc, _, err = run("table", "load", m, stdin='{"name": "bowl", "note": "Sterling."}\n')
    expect("load m.dbf", rc == 0, err)
    os.remove(os.path.join(tmp, "m.fpt"))
    rc, out, err = run("table", "dump", m)
    rows = [json.loads(l) for l in out.splitlines()] if rc == 0 else []
    expect("dump without its memo file", rc == 0 and rows and rows[0]["name"].strip() == "bowl"
           and rows[0]["note"] is None, out + err)
    expect("the missing memo file is named once", err.count("Warning: ") == 1 and "m.fpt" in err, err)
    rc, out, err = run("table", "info", m)
    info = json.loads(out) if rc == 0 else {}
    expect("info names the missing memo file", "m.fpt" in info.get("memo", ""), out + err)
    expect_error("a change without the memo file", ["table", "load", m], 1, 41, stdin='{"name": "cup"}\n')
    # mended: an empty memo file in its place, the pointers kept aside, the table writable again
    rc, out, err = run("table", "mend-memo", m)
    mended = json.loads(out) if rc == 0 else {}
    expect("mend-memo keeps the pointers aside", rc == 0 and mended.get("pointers") == 1, out + err)
    aside = os.path.join(tmp, mended.get("kept_in", "?"))
    expect("the pointers file", os.path.exists(aside) and open(aside).read().splitlines()[1].startswith("1\tNOTE\t"),
           out + err)
    rc, _, err = run("table", "load", m, stdin='{"name": "cup", "note": "Porcelain."}\n')
    expect("the mended table takes changes", rc == 0, err)
    rows = dump(m)
    expect("the mended table reads", [r["note"] for r in rows] == ["", "Porcelain."], rows)
    expect_error("mend-memo of a whole table", ["table", "mend-memo", m], 1, 11)

# the text's code page from a .cpg file, and field names in UTF-8, where the header has no mark
def unmarked_table(path, fields, records):
    """A dBase III table with code-page mark 0: fields as (name bytes, type, length)."""
    reclen = 1 + sum(f[2] for f in fields)
    header_len = 32 + 32 * len(fields) + 1
    h = bytearray(32)
    h[0] = 0x03
    h[1:4] = bytes([126, 12, 1])
    h[4:8] = len(records).to_bytes(4, "little")
    h[8:10] = header_len.to_bytes(2, "little")
    h[10:12] = reclen.to_bytes(2, "little")
    for name, kind, length in fields:
        d = bytearray(32)
        d[0:len(name)] = name
        d[11] = ord(kind)
        d[16] = length
        h += d
    h += b"\x0d"
    for r in records:
        assert len(r) == reclen
        h += r
    h += b"\x1a"
    with open(path, "wb") as f:
        f.write(h)

with tempfile.TemporaryDirectory() as tmp:
    price = "ЦЕНА".encode("utf-8")
    for cpg, encoding in (("1251", "cp1251"), ("UTF-8", "utf-8"), ("CP866", "cp866")):
        path = os.path.join(tmp, f"cyr{encoding}.dbf")
        word = "Самовар".encode(encoding)
        unmarked_table(path, [(b"NAME", "C", 14), (price, "N", 4)], [b" " + word.ljust(14) + b"  12"])
        with open(path[:-4] + ".cpg", "w") as f:
            f.write(cpg + "\n")
        rc, out, err = run("table", "dump", path)
        rows = [json.loads(l) for l in out.splitlines()] if rc == 0 else []
        expect(f"a .cpg file naming {cpg} decides the text", rc == 0 and rows and rows[0]["name"].strip() == "Самовар",
               out + err)
        rc, out, err = run("table", "info", path)
        info = json.loads(out) if rc == 0 else {}
        expect(f"info says where {cpg} came from", info.get("codepage_from") == ".cpg file", out + err)
        expect(f"UTF-8 field names beside {cpg}", [f["name"] for f in info.get("fields", [])] == ["name", "цена"],
               out + err)
    # Without a .cpg file the names still read as UTF-8; the text stays Windows-1252.
    path = os.path.join(tmp, "names.dbf")
    unmarked_table(path, [(b"NAME", "C", 6), (price, "N", 4)], [b" caf\xe9     3"])
    rc, out, err = run("table", "dump", path)
    rows = [json.loads(l) for l in out.splitlines()] if rc == 0 else []
    expect("UTF-8 names, Windows-1252 text", rc == 0 and rows and "цена" in rows[0] and rows[0]["name"].strip() == "café",
           out + err)

# a field type we do not know: its bytes in hex, its letter in info, no change written
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "odd.dbf")
    unmarked_table(path, [(b"NAME", "C", 4), (b"ROWV", "^", 4)], [b" bowl\x01\x02\xab\xff"])
    before = open(path, "rb").read()
    rc, out, err = run("table", "dump", path)
    rows = [json.loads(l) for l in out.splitlines()] if rc == 0 else []
    expect("an unknown field reads as hex", rc == 0 and rows and rows[0]["rowv"] == "0102abff", out + err)
    rc, out, err = run("table", "info", path)
    fields = json.loads(out)["fields"] if rc == 0 else []
    expect("info names the unknown type", [f.get("stored_type") for f in fields] == [None, "^"], out + err)
    expect_error("a table with an unknown field is not changed", ["table", "load", path], 1, 9,
                 stdin='{"name": "cup"}\n')
    expect("nothing was written", open(path, "rb").read() == before)

# the table catalogue
rc, out, err = run("tables")
catalogue = json.loads(out) if rc == 0 else []
by_name = {t["name"]: t for t in catalogue}
expect("tables lists the catalogue", rc == 0 and "object" in by_name and "company" in by_name, err)
if "object" in by_name:
    expect("object has 41 tags", len(by_name["object"]["tags"]) == 41)
    expect("object lives in each appraisal", by_name["object"]["folder"] == "appraisal")
    expect("company is one record", by_name["company"]["single_record"] is True)
expect_error("tables takes no arguments", ["tables", "x"], 2, 11)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("cli ok")
