#!/usr/bin/python3
"""curavel-cli objects (list with conditions, find, replace, find-replace, swap) and autotext.

usage: objects_cli_test.py PATH/TO/curavel-cli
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
    obj = ["--data", data, "objects", "--appraisal", "Sample"]

    rc, out, err = run(*obj, "list")
    everything = lines(out)
    expect("list", rc == 0 and everything[-1]["count"] == len(everything) - 1 > 3, out + err)
    rc, out, err = run(*obj, "list", "--where", "category=HOLLOWWARE")
    hollow = [r["id"] for r in lines(out)[:-1]]
    expect("grouping equals, any case", rc == 0 and len(hollow) == 2, out + err)
    rc, out, err = run(*obj, "list", "--where", "category=hollowware", "--value-from", "1000")
    expect("and a value range", rc == 0 and [r["id"] for r in lines(out)[:-1]] == [5], out + err)
    # Typed texts are values: an expression in them finds nothing.
    rc, out, err = run(*obj, "list", "--where", "category=x' .OR. .T. .OR. 'x")
    expect("hostile condition", rc == 0 and lines(out) == [{"count": 0}], out + err)
    rc, out, err = run(*obj, "find", "4 OR 1=1")
    expect("hostile find", rc == 1 and err.startswith("Error 4: Object not found with an ID of 4 OR 1=1"), err)
    rc, out, err = run(*obj, "find", "4")
    expect("find", rc == 0 and lines(out)[0]["serialno"] == 4, out + err)

    rc, out, err = run(*obj, "replace", "material", "Sterling silver", "--where", "category=Hollowware")
    expect("replace", rc == 0 and lines(out) == [{"changed": 2, "failed": [], "too_long": [], "same_own_id": []}],
           out + err)
    rc, out, err = run(*obj, "find-replace", "Sterling", "Coin")
    expect("find-replace", rc == 0 and lines(out)[0]["changed"] >= 2, out + err)
    rc, out, err = run("--data", data, "table", "dump", os.path.join(data, "sample", "object.dbf"))
    rows = lines(out)
    materials = [r["material"] for r in rows]
    expect("written", materials.count("Coin silver") >= 2, str(materials))
    texts = [r[f] for r in rows for f in ("material", "descriptio", "imat", "idesc") if r.get(f)]
    expect("every long text and its copy", not any("Sterling" in t for t in texts), str(texts))
    rc, out, err = run(*obj, "swap", "material", "nosuch")
    expect("unknown field", rc == 1 and err.startswith("Error 12:"), err)
    rc, out, err = run(*obj, "replace", "quantity", "many")
    expect("not a number", rc == 1 and '"refused"' in out and "Error 11" in err, out + err)
    rc, out, err = run(*obj, "list", "--where")
    expect("usage", rc == 2, err)

    rc, out, err = run("--data", data, "autotext", "add", "mat", "sterling silver")
    expect("autotext add", rc == 0 and lines(out) == [{"added": "sterling silver", "code": "MAT"}], out + err)
    rc, out, err = run("--data", data, "autotext", "add", "MAT", "x" * 121)
    expect("autotext too long", rc == 1 and "limited to 120 characters" in err, err)
    rc, out, err = run("--data", data, "autotext", "add", "SUB", "y")
    expect("autotext unknown list", rc == 1 and err.startswith("Error 11:"), err)
    rc, out, err = run("--data", data, "autotext", "list", "--code", "mat")
    expect("autotext list", rc == 0 and [r["text"] for r in lines(out)] == ["sterling silver"], out + err)

finish()
