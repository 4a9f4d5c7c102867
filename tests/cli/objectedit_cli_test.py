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
import subprocess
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

    # A set: its lines' totals are the object's quantity and value.
    def whole(*a):
        rc, out, err = run(*obj, *a)
        return (lines(out)[0] if rc == 0 and out.strip() else {}), rc, err

    rc, out, err = run(*obj, "add", "idxentry=Flatware service")
    flat = str(lines(out)[0]["object"]["id"]) if rc == 0 else "0"
    w, rc, err = whole("set", flat, "add", "desc=Dinner forks", "quantity=12", "priceeach=40")
    expect("a set line makes the object a set", rc == 0 and w["object"]["use_set"] is True and
           w["object"]["quantity"] == 12 and w["object"]["value"] == "480.0000", err)
    w, rc, err = whole("set", flat, "add", "desc=Soup spoons", "quantity=8", "priceeach=35.50")
    expect("the totals follow", rc == 0 and w["object"]["quantity"] == 20 and w["object"]["value"] == "764.0000" and
           [l["desc"] for l in w["set_lines"]] == ["Dinner forks", "Soup spoons"], err)
    w, rc, err = whole("set", flat, "edit", "1", "quantity=10")
    expect("a line edited", rc == 0 and w["object"]["value"] == "684.0000", err)
    w, rc, err = whole("set", flat, "delete", "2")
    expect("a line deleted", rc == 0 and len(w["set_lines"]) == 1 and w["object"]["value"] == "400.0000" and
           "Are you sure" not in err, err)
    w, rc, err = whole("set", flat, "edit", "3", "quantity=1")
    expect("a line that is not there", rc == 1 and "has 1 set lines" in err, err)
    w, rc, err = whole("set", flat, "add", "quantity=many")
    expect("a set line's value checked", rc != 0 and err.startswith("Error 9: quantity:"), err)

    # Comparables: in print order, the count on the object.
    w, rc, err = whole("comparable", flat, "add", "name=Bonhams, lot 212", "value=380", "date=2026-05-01")
    w, rc, err = whole("comparable", flat, "add", "name=Dealer offering", "print=no")
    expect("two comparables in order", rc == 0 and [(c["name"], c["order"], c["print"]) for c in w["comparables"]] ==
           [("Bonhams, lot 212", 1, True), ("Dealer offering", 2, False)], w)
    w, rc, err = whole("comparable", flat, "edit", "2", "print=yes", "valuetype=Retail")
    expect("a comparable edited", rc == 0 and w["comparables"][1]["valuetype"] == "Retail", err)
    w, rc, err = whole("comparable", flat, "delete", "1")
    expect("a comparable deleted", rc == 0 and [c["name"] for c in w["comparables"]] == ["Dealer offering"], err)
    w, rc, err = whole("comparable", flat, "add", "order=x")
    expect("a comparable's value checked", rc != 0 and err.startswith("Error 9: order:"), err)

    # Pictures: checked by their content, stored in the appraisal's pictures folder.
    picture = os.path.join(tmp, "teapot.png")
    subprocess.run(["convert", "-size", "320x240", "xc:steelblue", picture], check=True)
    w, rc, err = whole("picture", flat, "1", picture)
    expect("a picture in slot 1", rc == 0 and w["object"]["image1"].endswith("teapot.png") and
           os.path.exists(w["object"]["image1"]), err)
    fake = os.path.join(tmp, "fake.jpg")
    with open(fake, "w") as f:
        f.write("not a picture")
    w, rc, err = whole("picture", flat, "2", fake)
    expect("a file that is no picture", rc == 1 and "is not a picture" in err and err.startswith("Error 11:"), err)
    w, rc, err = whole("picture", flat, "7", picture)
    expect("slots are 1 to 6", rc == 2, err)
    w, rc, err = whole("picture", flat, "--remove", "1")
    expect("a picture taken off", rc == 0 and w["object"]["image1"] == "", err)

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
