#!/usr/bin/python3
"""curavel-cli objects add|edit|delete|clone|copy-to|show|renumber: one object
at a time through the Objects page's rules; every bad field or value a
numbered error naming the field, with nothing written; an object another
program holds refused with the page's message.

usage: objectedit_cli_test.py PATH/TO/curavel-cli
"""
import fcntl
import os
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clitest import expect, finish, lines  # noqa: E402
import clitest  # noqa: E402

CLI = sys.argv[1]


def run(*a):
    return clitest.run(CLI, *a)


with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "appraiser")
    expect("init", run("--data", data, "init")[0] == 0)
    expect("create", run("--data", data, "appraisal", "create", "Walker")[0] == 0)
    obj = ["--data", data, "objects", "--appraisal", "Walker"]

    def count():
        got = lines(run(*obj, "list")[1])
        return got[-1]["count"] if got else -1

    rc, out, err = run(*obj, "add", "idxentry=Georgian teapot", "descriptio=A fine teapot, London 1790.",
                       "quantity=2", "val_each=125.50", "use_calc=yes", "acq_date=2026-10-02", "--add-groupings",
                       "category=Hollowware")
    shown = lines(out)[0] if rc == 0 else {}
    o = shown.get("object", {})
    expect("add through the page's rules", rc == 0 and o.get("id") == 1 and o.get("serialno") == 1 and
           o.get("value") == "251.0000" and o.get("coded") and o.get("idesc") == "A fine teapot, London 1790." and
           o.get("category") == "Hollowware" and o.get("acq_date") == "2026-10-02", out + err)
    expect("show's set lines and comparables", shown.get("set_lines") == [] and shown.get("comparables") == [], out)

    # Each refusal names the field, and nothing is written.
    refusals = [
        (["name=Teapot"], "Error 12: name:"),
        (["serialno=7"], "Error 12: serialno:"),
        (["idxentry=Teapot", "quantity=99999999999"], "Error 39: quantity:"),
        (["idxentry=Teapot", "weight=123456789012"], "Error 39: weight:"),
        (["idxentry=Smile \U0001F600"], "Error 9: idxentry:"),
        (["idxentry=" + "x" * 101], "Error 39: idxentry:"),
        (["acq_date=02/10/2026"], "Error 9: acq_date:"),
        (["val_each=lots"], "Error 9: val_each:"),
        (["use_calc=perhaps"], "Error 9: use_calc:"),
        (["category=Spaceships"], "Error 11: category:"),
        (["idxentry"], "Error 11:"),
    ]
    for values, error in refusals:
        rc, out, err = run(*obj, "add", *values)
        expect(f"refused: {values[-1][:30]}", rc != 0 and err.startswith(error), err)
    expect("nothing was written", count() == 1, count())

    rc, out, err = run(*obj, "edit", "1", "condition=Small dent to the lid.", "quantity=3")
    o = lines(out)[0]["object"] if rc == 0 else {}
    expect("edit, the value rule again", o.get("condition") == "Small dent to the lid." and
           o.get("value") == "376.5000", out + err)
    rc, out, err = run(*obj, "edit", "9", "condition=x")
    expect("an object that is not there", rc == 1 and "Object not found with an ID of 9" in err, err)

    rc, out, err = run(*obj, "clone", "1", "--copies", "2")
    expect("clone", rc == 0 and lines(out) == [{"copies": 2}] and count() == 3, out + err)
    rc, out, err = run(*obj, "delete", "2")
    expect("delete", rc == 0 and lines(out) == [{"deleted": "2"}] and count() == 2, out + err)
    rc, out, err = run(*obj, "renumber")
    expect("renumber in draft mode says why not", rc == 0 and "Note: Reminder that this appraisal is in Draft Mode"
           in err and lines(out)[0]["renumbered"] is False, out + err)
    before = lines(run("--data", data, "objects", "--appraisal", "Sample", "list")[1])[-1]["count"]
    rc, out, err = run(*obj, "copy-to", "1", "Sample")
    after = lines(run("--data", data, "objects", "--appraisal", "Sample", "list")[1])[-1]["count"]
    expect("copy-to", rc == 0 and after == before + 1, out + err)

    # In multi-user mode the command opens the appraisal shared and meets the
    # lock another program holds on the object's record (record n: byte 0x7FFFFFFE - n).
    secret = os.path.join(tmp, "pw")
    with open(secret, "w") as f:
        f.write("garnet\n")
    expect("multi-user mode", run("--data", data, "multiuser", "on", "--admin", "boss", "--password-file",
                                  secret)[0] == 0)
    table = os.path.join(data, "walker", "object.dbf")
    if not os.path.exists(table):
        table = os.path.join(data, "Walker", "object.dbf")
    fd = os.open(table, os.O_RDWR)
    try:
        fcntl.fcntl(fd, 37, struct.pack("hh4xqqi4x", fcntl.F_RDLCK, os.SEEK_SET, 0x7FFFFFFF, 1, 0))  # opened shared
        fcntl.fcntl(fd, 37, struct.pack("hh4xqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0x7FFFFFFE - 1, 1, 0))
        rc, out, err = run(*obj, "edit", "1", "condition=Changed meanwhile.")
        expect("held by another program", rc == 1 and "Object is being edited by another user try later...." in err,
               out + err)
    finally:
        os.close(fd)
    rc, out, err = run(*obj, "show", "1")
    o = lines(out)[0]["object"] if rc == 0 else {}
    expect("and nothing changed", o.get("condition") == "Small dent to the lid.", out + err)
    rc, out, err = run(*obj, "edit", "1", "condition=Changed later.")
    expect("once let go, the edit goes through", rc == 0 and lines(out)[0]["object"]["condition"] == "Changed later.",
           out + err)

finish()
