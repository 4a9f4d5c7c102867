#!/usr/bin/python3
"""curavel-cli location, multiuser and check-share: the data folder copied to
a new location and found there at the next start, multi-user mode switched on
only with an administrator, and the data folder's record locks tested.

usage: office_cli_test.py PATH/TO/curavel-cli
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clitest import expect, finish, lines  # noqa: E402
import clitest  # noqa: E402

CLI = sys.argv[1]

with tempfile.TemporaryDirectory() as tmp:
    # The user's configuration folder is the test's own.
    os.environ["XDG_CONFIG_HOME"] = os.path.join(tmp, "config")
    os.environ.pop("CURAVEL_CONFIG_DIR", None)
    os.environ["HOME"] = tmp

    def run(*a, **kw):
        return clitest.run(CLI, *a, **kw)

    data = os.path.join(tmp, "appraiser")
    rc, out, err = run("--data", data, "init")
    expect("init", rc == 0, err)
    rc, out, err = run("location", "show")
    shown = lines(out)[0] if rc == 0 else {}
    expect("no location at first", shown.get("configured") is False and
           shown.get("config") == os.path.join(tmp, "config", "curavel", "network.dbf"), out + err)

    # Copied to the share, then found there without --data.
    share = os.path.join(tmp, "share", "appraisals")
    rc, out, err = run("--data", data, "location", "set", share, "--copy")
    got = lines(out) if rc == 0 else []
    expect("set --copy", rc == 0 and got[0]["files"] > 0 and got[-1]["location"] == share + "/", out + err)
    expect("the copy holds the Sample", os.path.exists(os.path.join(share, "sample", "object.dbf")))
    expect("the old folder stays", os.path.exists(os.path.join(data, "sample", "object.dbf")))
    rc, out, err = run("appraisal", "list")
    expect("the next start reads the new location", rc == 0 and "Sample" in out, out + err)
    rc, out, err = run("--data", data, "location", "set", share, "--copy")
    expect("never over an existing data folder", rc == 1 and err.startswith("Error 7: ") and
           "never copied over" in err, err)
    rc, out, err = run("location", "set", os.path.join(tmp, "missing"))
    expect("a folder that is not there", rc == 1 and err.startswith("Error 1: "), err)
    empty = os.path.join(tmp, "empty")
    os.mkdir(empty)
    rc, out, err = run("--data", share, "location", "set", empty)
    expect("a location without data is set, with a note", rc == 0 and "holds no appraisals yet" in err, err)
    rc, out, err = run("--data", share, "location", "set", share)
    expect("and set back", rc == 0 and "note" not in err, err)

    # Multi-user mode needs an administrator.
    rc, out, err = run("multiuser", "status")
    st = lines(out)[0] if rc == 0 else {}
    expect("status", st.get("multi") is False and st.get("administrators") == 0, out + err)
    rc, out, err = run("multiuser", "on")
    expect("refused without an administrator", rc == 1 and "administrator" in err and "--admin" in err, err)
    secret = os.path.join(tmp, "pw")
    with open(secret, "w") as f:
        f.write("garnet\n")
    rc, out, err = run("multiuser", "on", "--admin", "boss", "--password-file", secret)
    expect("on with a new administrator", rc == 0 and lines(out) == [{"multi": True}] and
           "Multi-User Curavel Enabled" in err, out + err)
    rc, out, err = run("multiuser", "status")
    st = lines(out)[0] if rc == 0 else {}
    expect("on", st.get("multi") is True and st.get("uselog") is True and st.get("administrators") == 1 and
           st.get("location") == share + "/", out + err)
    rc, out, err = run("users", "list")
    expect("the administrator's login", rc == 0 and [(u["user"], u["admin"]) for u in lines(out)] ==
           [("boss", True)] and "garnet" not in out, out + err)
    # In multi-user mode each appraiser's own record, by user name; a password's hash is never shown.
    rc, out, err = run("settings", "appraiser", "--user", "BOSS", "set", "name=Robin Boss", "email=robin@example.com")
    got = lines(out)[0] if rc == 0 else {}
    expect("an appraiser's own record", got.get("name") == "Robin Boss" and got.get("email") == "robin@example.com"
           and "password" not in got, out + err)
    rc, out, err = run("settings", "appraiser", "--user", "boss", "set", "password=x")
    expect("the password is not a setting", rc == 1 and err.startswith("Error 12: password:"), err)
    rc, out, err = run("multiuser", "off", "--admin", "x")
    expect("off takes no administrator", rc == 2, err)
    rc, out, err = run("multiuser", "off")
    expect("off", rc == 0 and lines(out) == [{"multi": False}], out + err)

    rc, out, err = run("check-share")
    c = lines(out)[0] if out.strip() else {}
    expect("a local folder keeps its locks", rc == 0 and c.get("honoured") is True and c.get("filesystem"),
           out + err)
    leftovers = [n for n in os.listdir(share) if n.startswith(".curavel")]
    expect("no scratch file stays", leftovers == [], leftovers)
    rc, out, err = run("location", "bogus")
    expect("usage", rc == 2, err)

finish()
