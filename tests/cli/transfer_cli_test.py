#!/usr/bin/python3
"""curavel-cli transfer create|retrieve|append|check between two data folders.

usage: transfer_cli_test.py PATH/TO/curavel-cli
"""
import os
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clitest import expect, finish, lines  # noqa: E402
import clitest  # noqa: E402

CLI = sys.argv[1]


def run(*a):
    return clitest.run(CLI, *a)


with tempfile.TemporaryDirectory() as tmp:
    office = os.path.join(tmp, "office")
    laptop = os.path.join(tmp, "laptop")
    usb = os.path.join(tmp, "usb")
    os.makedirs(usb)
    for d in (office, laptop):
        rc, out, err = run("--data", d, "init")
        expect("init", rc == 0, err)

    # The Sample's pictures lie in its own folder, which is its image folder.
    rc, out, err = run("--data", office, "transfer", "check", "Sample")
    expect("check runs", rc == 0, err)

    rc, out, err = run("--data", office, "transfer", "create", "Sample", "--pictures", "--shared", "--to", usb)
    expect("create", rc == 0, err)
    made = lines(out)[0] if rc == 0 else {}
    archive = made.get("archive", "")
    expect("archive written", os.path.isfile(archive), archive)
    expect("no colon in the name", ":" not in os.path.basename(archive), archive)
    expect("objects counted", made.get("objects", 0) > 0, str(made))
    if archive:
        names = zipfile.ZipFile(archive).namelist()
        expect("tables under tr_ names", "tr_object.dbf" in names and "transfer.dbf" in names, str(names))
        expect("shared lists along", "category.dbf" in names and "tr_makerlib.dbf" in names, str(names))
        expect("no sign-in table", not any(n.startswith("tr_login") or n == "login.dbf" for n in names), str(names))

    # A named file is written where asked.
    named = os.path.join(usb, "site-visit.zip")
    rc, out, err = run("--data", office, "transfer", "create", "Sample", "--to", named)
    expect("create to a file", rc == 0 and os.path.isfile(named), err)

    pics = os.path.join(tmp, "laptop pictures")
    rc, out, err = run("--data", laptop, "transfer", "retrieve", archive, "--merge-lists", "--pictures", pics)
    expect("retrieve", rc == 0, err)
    got = lines(out)[0] if rc == 0 else {}
    expect("existing appraisal replaced", got.get("existed") is True and got.get("backup", "").startswith("Backup Created"),
           str(got))
    expect("pictures copied", got.get("pictures", 0) > 0 and os.path.isdir(pics), str(got))
    expect("lists merged with counts", "categories" in got.get("merged", {}), str(got))

    # A client data set appended to the laptop's Sample: numbered after its own.
    rc, out, err = run("--data", laptop, "transfer", "append", named, "--appraisal", "Sample")
    expect("append", rc == 0, err)
    appended = lines(out)[0] if rc == 0 else {}
    expect("objects appended", appended.get("objects", 0) == made.get("objects", -1), str(appended))

    # Unsafe and invalid sets: numbered errors, nothing written.
    evil = os.path.join(usb, "evil.zip")
    with zipfile.ZipFile(evil, "w") as z:
        z.writestr("transfer.dbf", "x")
        z.writestr("../escaped.txt", "out")
    rc, out, err = run("--data", laptop, "transfer", "retrieve", evil)
    expect("unsafe set refused", rc != 0 and err.startswith("Error "), err)
    expect("nothing escaped", not os.path.exists(os.path.join(laptop, "escaped.txt"))
           and not os.path.exists(os.path.join(tmp, "escaped.txt")))
    junk = os.path.join(usb, "junk.zip")
    with zipfile.ZipFile(junk, "w") as z:
        z.writestr("readme.txt", "hello")
    rc, out, err = run("--data", laptop, "transfer", "retrieve", junk)
    expect("invalid set", rc != 0 and "does not appear to be a valid transfer set" in err, err)
    notzip = os.path.join(usb, "photo.zip")
    with open(notzip, "w") as f:
        f.write("not an archive at all")
    rc, out, err = run("--data", laptop, "transfer", "retrieve", notzip)
    expect("a file that is no zip is no transfer set", rc != 0 and "does not appear to be a valid transfer set" in err, err)
    rc, out, err = run("--data", laptop, "transfer", "create", "Nobody", "--to", usb)
    expect("missing appraisal", rc != 0 and err.startswith("Error "), err)
    rc, out, err = run("--data", laptop, "transfer", "create", "Sample")
    expect("usage", rc == 2, err)

finish()
