#!/usr/bin/python3
"""curavel-cli upgrade, verify-data, reindex, repair and check, as an office's support would run them.

usage: repair_cli_test.py PATH/TO/curavel-cli
"""
import os
import shutil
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
    rc, out, err = run("--data", data, "init")
    expect("init", rc == 0, err)

    # A fresh installation is sound and current.
    rc, out, err = run("--data", data, "check")
    expect("check fresh", rc == 0 and out == "" and err == "", out + err)
    rc, out, err = run("--data", data, "upgrade")
    expect("upgrade fresh runs nothing", rc == 0 and out == "", out + err)

    # An installation from before the 7.5.0 layouts and 6.1.2's title preview.
    os.remove(os.path.join(data, "reports", "inventory_list.json"))
    os.remove(os.path.join(data, "reports", "title-preview.json"))
    rc, out, err = run("--data", data, "upgrade")
    expect("upgrade the due steps", rc == 0 and lines(out) == [{"step": "upto612"}, {"step": "upto750"}], out + err)
    rc, out, err = run("--data", data, "upgrade")
    expect("a second start runs nothing", rc == 0 and out == "", out + err)

    rc, out, err = run("--data", data, "verify-data")
    steps = [l["step"] for l in lines(out) if "step" in l]
    expect("verify-data runs the whole chain", rc == 0 and steps[0] == "upto600" and "upto751" in steps, out + err)

    # A header that claims more records than the file holds.
    dbf = os.path.join(data, "sample", "object.dbf")
    with open(dbf, "r+b") as f:
        f.seek(4)
        count = struct.unpack("<I", f.read(4))[0]
        f.seek(4)
        f.write(struct.pack("<I", count + 3))
    rc, out, err = run("--data", data, "check", "--appraisal", "Sample")
    found = lines(out)
    expect("check finds it", rc == 1 and len(found) == 1 and found[0]["table"] == "object"
           and "header counts" in found[0]["problem"], out + err)
    rc, out, err = run("--data", data, "repair", "appraisal", "Sample")
    result = lines(out)
    expect("repair", rc == 0 and result[0]["table"] == "object" and result[0]["records"] == count
           and result[-1]["clean"] is True, out + err)
    expect("damaged files kept aside", os.path.exists(os.path.join(result[0]["kept_aside"], "object.dbf")), out)
    rc, out, err = run("--data", data, "check")
    expect("clean again", rc == 0 and out == "", out + err)

    rc, out, err = run("--data", data, "reindex", "--appraisal", "Sample")
    expect("reindex", rc == 0 and lines(out)[0]["appraisal"] == "Sample" and lines(out)[0]["tables"] > 30, out + err)
    # The register lost a row: the list repair brings it back.
    shutil.copytree(os.path.join(data, "sample"), os.path.join(data, "walker"))
    rc, out, err = run("--data", data, "repair", "list")
    expect("repair list", rc == 0 and lines(out) == [{"added": 1}], out + err)
    rc, out, err = run("--data", data, "repair", "list")
    expect("repair list twice", rc == 0 and lines(out) == [{"added": 0}], out + err)
    # A lost table is named and the exit says so.
    os.remove(os.path.join(data, "walker", "customer.dbf"))
    rc, out, err = run("--data", data, "reindex", "--appraisal", "walker")
    expect("missing files", rc == 1 and "missing files: customer" in err, out + err)
    rc, out, err = run("--data", data, "repair")
    expect("usage", rc == 2, err)

finish()
