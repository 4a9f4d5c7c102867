#!/usr/bin/python3
"""curavel-cli users: logins listed without their passwords, added from a
password file, the last administrator kept, and the office's recovery.

usage: users_cli_test.py PATH/TO/curavel-cli
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clitest import expect, finish, lines  # noqa: E402
import clitest  # noqa: E402

CLI = sys.argv[1]


def run(*a, **kw):
    return clitest.run(CLI, *a, **kw)


with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "appraiser")
    rc, out, err = run("--data", data, "init")
    expect("init", rc == 0, err)
    secret = os.path.join(tmp, "pw")
    with open(secret, "w") as f:
        f.write("trout\n")
    users = ["--data", data, "users"]
    rc, out, err = run(*users, "add", "pat", "--admin", "--password-file", secret)
    expect("add an administrator", rc == 0, err)
    rc, out, err = run(*users, "add", "ann", "--password-file", secret)
    expect("add a login", rc == 0, err)
    rc, out, err = run(*users, "add", "PAT", "--password-file", secret)
    expect("a taken user ID is refused", rc == 1 and err.startswith("Error 7: "), err)
    rc, out, err = run(*users, "list")
    listed = lines(out) if rc == 0 else []
    expect("list", [(u["user"], u["admin"], u["password"]) for u in listed] == [("pat", True, True), ("ann", False, True)],
           out + err)
    expect("no password is printed", "trout" not in out and "$" not in out, out)
    rc, out, err = run(*users, "delete", "pat")
    expect("the last administrator stays", rc == 1 and "last administrator" in err, err)
    # The recovery: ann becomes an administrator with a new password, and the sign-in log says so.
    with open(secret, "w") as f:
        f.write("perch\n")
    rc, out, err = run(*users, "reset-admin", "ann", "--password-file", secret)
    expect("reset-admin", rc == 0, err)
    rc, out, err = run(*users, "delete", "pat")
    expect("with another administrator, pat may go", rc == 0, err)
    rc, out, err = run("--data", data, "log", "show", "signin")
    expect("the recovery is in the sign-in log", rc == 0 and "ann" in out and "reset" in out, out + err)
    rc, out, err = run(*users, "add", "bob")
    expect("a password comes only from a file", rc == 2, err)

finish()
