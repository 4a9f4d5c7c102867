#!/usr/bin/python3
"""curavel-cli images: links, relinking a moved picture folder, rotating, copying
a folder (refused into itself) and index sheets, with numbered errors.

usage: images_cli_test.py PATH/TO/curavel-cli
"""
import os
import shutil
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
    cli = ["--data", data, "images", "--appraisal", "Sample"]

    rc, out, err = run(*cli, "links")
    links = lines(out)
    objects = [l for l in links if l["kind"] == "object"]
    expect("links", rc == 0 and objects and all(l["found"] for l in objects), err)

    # The pictures move to another folder; one of them is left behind.
    moved = os.path.join(tmp, "moved")
    os.mkdir(moved)
    for l in objects:
        shutil.move(l["path"], os.path.join(moved, os.path.basename(l["path"])))
    os.remove(os.path.join(moved, os.path.basename(objects[0]["path"])))
    rc, out, err = run(*cli, "links")
    expect("links after the move", rc == 0 and not any(l["found"] for l in lines(out) if l["kind"] == "object"))
    rc, out, err = run(*cli, "relink", moved)
    result = lines(out)
    expect("relink", rc == 0 and result[-1]["relinked"] >= len(objects) - 1 and result[-1]["not_found"] >= 1, out + err)
    expect("relink names the missing one", any(r.get("file") == os.path.basename(objects[0]["path"]) for r in result[:-1]), out)
    rc, out, err = run(*cli, "links")
    found = [l for l in lines(out) if l["kind"] == "object" and l["found"]]
    expect("relinked links are found", len(found) == len(objects) - 1, out)

    # Rotating object 2's first picture: the file keeps its name, now PNG-encoded.
    second = [l for l in lines(out) if l["kind"] == "object" and l["id"] == "2" and l["slot"] == "1"][0]
    rc, out, err = run(*cli, "rotate", "2", "1")
    expect("rotate", rc == 0, err)
    with open(second["path"], "rb") as f:
        expect("rotated file is PNG", f.read(8) == b"\x89PNG\r\n\x1a\n")
    rc, out, err = run(*cli, "rotate", "1", "1")
    expect("rotating a missing picture", rc == 1 and err.startswith("Error 1: Image file to rotate not found"), err)
    rc, out, err = run(*cli, "rotate", "2", "9")
    expect("a slot out of range", rc == 2 and err.startswith("Error 11: "), err)

    # A folder into its own subfolder is refused; elsewhere it is copied.
    os.makedirs(os.path.join(moved, "below"))
    rc, out, err = run("images", "copy-folder", moved, os.path.join(moved, "below"))
    expect("copy into itself refused", rc == 1 and err.startswith("Error 11: ") and err.count("Error") == 1, err)
    expect("nothing made", not os.path.exists(os.path.join(moved, "below", "moved")))
    target = os.path.join(tmp, "target")
    os.mkdir(target)
    rc, out, err = run("images", "copy-folder", moved, target)
    expect("copy folder", rc == 0 and lines(out)[0]["files"] == len(objects) - 1, out + err)

    rc, out, err = run("--data", data, "images", "index-sheets", "--pdf", os.path.join(tmp, "s.pdf"), "--start", "7",
                       "--count", "3", "--name", "Pat Example")
    expect("index sheets", rc == 0 and lines(out)[0]["pages"] == 3, out + err)
    rc, out, err = run(*cli, "nonsense")
    expect("usage", rc == 2 and err.startswith("Error 11: usage: images"), err)

finish()
