#!/usr/bin/python3
"""curavel-cli appraisal clone / delete and customers list, with numbered errors.

usage: appraisals_cli_test.py PATH/TO/curavel-cli
"""
import os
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
    rc, out, err = run("--data", data, "init")
    expect("init", rc == 0, err)
    app = ["--data", data, "appraisal"]
    rc, out, err = run(*app, "clone", "Sample", "Samples-Smith", "--description", "A real client")
    expect("clone", rc == 0 and lines(out) == [{"cloned": "Sample", "into": "Samples-Smith"}], out + err)
    rc, out, err = run("--data", data, "customers", "list")
    listed = [r["appraisal"] for r in lines(out)]
    expect("customers", rc == 0 and listed == ["Samples-Smith"], out + err)
    expect("client fields", lines(out)[0]["customerid"] == "Samples-Smith" and lines(out)[0]["lastname"] == "Ellison", out)
    rc, out, err = run(*app, "clone", "Sample", "samples-smith")
    expect("clone onto a name in use", rc == 1 and err.startswith("Error 11: Appraisal already exists"), err)

    # A quick backup in the clone is kept aside by default.
    backup = os.path.join(data, "Samples-Smith", "backup", "2026-12-1-9-0")
    os.makedirs(backup)
    open(os.path.join(backup, "object.dbf"), "wb").close()
    for bad in ("Sample", "..", "sharedfiles", "Nobody", ""):
        rc, out, err = run(*app, "delete", bad)
        expect(f"delete {bad!r} refused", rc == 1 and err.startswith("Error "), err)
    rc, out, err = run(*app, "delete", "Samples-Smith")
    r = lines(out)
    expect("delete", rc == 0 and r and r[0]["objects"] == 12 and r[0]["backups_kept_in"], out + err)
    expect("backups kept", r and os.path.exists(os.path.join(r[0]["backups_kept_in"], "2026-12-1-9-0", "object.dbf")))
    expect("folder gone", not os.path.exists(os.path.join(data, "Samples-Smith")))
    rc, out, err = run("--data", data, "customers", "list")
    expect("customers after", rc == 0 and out.strip() == "", out)
    # The logs, as JSON lines under their viewers' headings.
    signins = os.path.join(tmp, "signins.jsonl")
    with open(signins, "w") as f:
        f.write('{"datetime": "2026-12-01T09:00:00", "username": "pat", "name": "Pat Example"}\n')
        f.write('{"datetime": "2026-12-14T08:00:00", "username": "ann", "name": "Ann Other"}\n')
    rc, out, err = clitest.run(CLI, "table", "load", os.path.join(data, "sharedfiles", "auditlogin.dbf"), stdin=open(signins).read())
    expect("sign-ins written", rc == 0, err)
    rc, out, err = run("--data", data, "log", "show", "signin", "--since", "2026-12-10")
    expect("log show", rc == 0 and [r["username"] for r in lines(out)] == ["ann"], out + err)
    for kind in ("object", "transfer", "update", "search", "error"):
        rc, out, err = run("--data", data, "log", "show", kind)
        expect(f"log show {kind}", rc == 0, err)
    rc, out, err = run("--data", data, "log", "show", "signin", "--since", "yesterday")
    expect("log usage", rc == 2 and err.startswith("Error 11: usage: log"), err)
    rc, out, err = run(*app, "delete", "X", "--sideways")
    expect("an unknown option is named", rc == 2 and err.startswith("Error 11: unknown option '--sideways'") and
           "usage: curavel-cli appraisal" in err, err)

finish()
