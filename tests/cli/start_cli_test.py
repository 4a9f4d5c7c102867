"""Which program answers: the commands that need neither pictures decoded nor
fonts run without Qt Gui loaded (an office's scripts call them in loops), and
what draws — a report, a picture stored for an object, help — is handed on to
the whole program and still answers as before.

usage: start_cli_test.py CURAVEL-CLI"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import clitest  # noqa: E402
from clitest import expect, finish, lines  # noqa: E402

CLI = sys.argv[1]


def loaded(*args):
    """The command's exit code, output and whether the dynamic loader mapped Qt Gui for it."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=clitest.RUNTIME, LD_DEBUG="files",
               LD_DEBUG_OUTPUT=os.path.join(trace_dir, "ld"))
    for f in os.listdir(trace_dir):
        os.remove(os.path.join(trace_dir, f))
    r = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120, env=env)
    trace = ""
    for f in os.listdir(trace_dir):
        with open(os.path.join(trace_dir, f), errors="replace") as t:
            trace += t.read()
    return r.returncode, r.stdout, r.stderr, "libQt6Gui.so" in trace


with tempfile.TemporaryDirectory() as tmp:
    trace_dir = os.path.join(tmp, "trace")
    os.makedirs(trace_dir)
    data = os.path.join(tmp, "data")
    d = ["--data", data]
    banner = os.path.join(tmp, "banner.png")
    subprocess.run(["convert", "-size", "468x60", "xc:navy", banner], check=True)
    photo = os.path.join(tmp, "photo.jpg")
    subprocess.run(["convert", "-size", "64x48", "xc:olive", photo], check=True)
    sheet = os.path.join(tmp, "objects.xlsx")

    # Installing the data tree writes its pictures without drawing them.
    rc, out, err, gui = loaded(*d, "init")
    expect("init", rc == 0 and lines(out)[0]["installed"], err)
    expect("init without Qt Gui", not gui)
    expect("the installed pictures", os.path.getsize(os.path.join(data, "sample", "object1.jpg")) > 1000)

    without = [
        ("appraisal list", ["appraisal", "list"]),
        ("objects list", ["objects", "list"]),
        ("objects add", ["objects", "add", "idxentry=Tea caddy"]),
        ("log show", ["log", "show", "error"]),
        ("users list", ["users", "list"]),
        ("a banner checked by its header", ["settings", "company", "set", "banner=" + banner]),
        ("spell", ["spell", "teapot"]),
        ("check", ["check"]),
        ("export xlsx", ["export", "xlsx", "--appraisal", "Sample", "--to", sheet]),
        ("backup", ["backup", "appraisal", "Sample", "--to", tmp]),
        ("research rebuild", ["research", "rebuild"]),
        ("research search", ["research", "search", "silver"]),
    ]
    for what, args in without:
        rc, out, err, gui = loaded(*d, *args)
        expect(what, rc == 0, err)
        expect(what + " without Qt Gui", not gui)
    expect("the workbook", os.path.getsize(sheet) > 1000)
    rc, out, err, gui = loaded(*d, "settings", "company", "set", "banner=" + photo)
    expect("a banner of the wrong size refused", rc == 1 and "468 by 60" in err and not gui, err)

    # What draws goes on to the whole program.
    with_gui = [
        ("report", ["report", "--pdf", os.path.join(tmp, "r.pdf")]),
        ("objects picture", ["objects", "picture", "1", "1", photo]),
        ("help", ["help"]),
    ]
    for what, args in with_gui:
        rc, out, err, gui = loaded(*d, *args)
        expect(what, rc == 0, err)
        expect(what + " by the whole program", gui)
    rc, out, err, _ = loaded(*d, "objects", "show", "1")
    expect("the picture stored", rc == 0 and lines(out)[0]["object"]["image1"].endswith("photo.jpg"), out + err)
    rc, out, err, _ = loaded(*d, "no-such-command")
    expect("an unknown command", rc == 2 and "unknown command 'no-such-command'" in err, err)

finish()
