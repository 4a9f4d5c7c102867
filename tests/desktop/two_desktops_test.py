#!/usr/bin/python3
"""Two copies of the desktop program on one data folder, in multi-user mode,
under Xvfb: two homes (each with its own configuration naming the shared
folder), two appraisers' logins, one appraisal.

- One takes an object into Edit: the other's Edit gets "Object is being edited
  by another user try later...." and changes nothing; once saved, the other
  may edit it.
- Both add objects at the same moment: every object gets its own number.
- A time entry and a comparable written from each side both stay.

usage: two_desktops_test.py PATH/TO/curavel-cli PATH/TO/curavel-desk-driver
(CURAVEL_SHOTS=DIR keeps a screenshot of each window there.)
"""
import fcntl
import json
import os
import queue
import struct
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from clitest import expect, finish, lines  # noqa: E402
import clitest  # noqa: E402

CLI, DRIVER = sys.argv[1], sys.argv[2]
IN_EDIT = "Object is being edited by another user try later...."
F_OFD_GETLK = 36


def lock_seen(path, offset):
    """The lock another program would meet on one byte of the file (F_UNLCK, F_RDLCK or F_WRLCK)."""
    fd = os.open(path, os.O_RDWR)
    try:
        probe = struct.pack("hh4xqqi4x", fcntl.F_WRLCK, os.SEEK_SET, offset, 1, 0)
        return struct.unpack("hh4xqqi4x", fcntl.fcntl(fd, F_OFD_GETLK, probe))[0]
    finally:
        os.close(fd)

if not shutil.which("Xvfb"):
    print("Xvfb is not installed (scripts/install-deps.sh installs it)")
    sys.exit(1)


class Desktop:
    """One copy of the program; orders go in, JSON lines come out."""

    def __init__(self, name, env, user, password):
        self.name = name
        self.lines = queue.Queue()
        self.boxes = []
        self.proc = subprocess.Popen([DRIVER, user, password], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, env=env)
        threading.Thread(target=self._read, daemon=True).start()
        self.err = []
        threading.Thread(target=lambda: self.err.extend(self.proc.stderr), daemon=True).start()
        self.ready = self.answer(timeout=60)

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(json.loads(line))
        self.lines.put(None)

    def send(self, *fields):
        self.proc.stdin.write("\t".join(str(f) for f in fields) + "\n")
        self.proc.stdin.flush()

    def answer(self, timeout=30):
        """The next answer; the boxes shown before it are kept in self.boxes."""
        while True:
            got = self.lines.get(timeout=timeout)
            if got is None:
                raise RuntimeError(f"{self.name} ended: {''.join(self.err)[-2000:]}")
            if "box" in got:
                self.boxes.append(got["box"])
                continue
            return got

    def order(self, *fields):
        self.send(*fields)
        return self.answer()


with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "office")
    run = lambda *a, env=None: clitest.run(CLI, *a)  # noqa: E731
    def dump(table):
        """A table of the Sample as it is on disk (read-only: the programs hold it open)."""
        rc, out, err = run("table", "dump", os.path.join(data, "sample", table + ".dbf"))
        expect(f"{table} is read", rc == 0, err)
        return lines(out)

    rc, out, err = run("--data", data, "init")
    expect("init", rc == 0, err)
    secret = os.path.join(tmp, "pw")
    with open(secret, "w") as f:
        f.write("garnet\n")
    rc, out, err = run("--data", data, "multiuser", "on", "--admin", "boss", "--password-file", secret)
    expect("multi-user mode on", rc == 0, err)
    rc, out, err = run("--data", data, "users", "add", "pat", "--password-file", secret)
    expect("a second appraiser", rc == 0, err)

    display_pipe = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(display_pipe[1]), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=[display_pipe[1]], stderr=subprocess.DEVNULL)
    os.close(display_pipe[1])
    display = ":" + os.read(display_pipe[0], 64).decode().strip()
    desktops = []
    try:
        for who in ("boss", "pat"):
            home = os.path.join(tmp, "home-" + who)
            runtime = os.path.join(home, "run")
            os.makedirs(runtime, mode=0o700)
            env = dict(os.environ, HOME=home, USER=who, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                       XDG_RUNTIME_DIR=runtime, DISPLAY=display, QT_QPA_PLATFORM="xcb")
            env.pop("CURAVEL_CONFIG_DIR", None)
            r = subprocess.run([CLI, "location", "set", data], env=env, capture_output=True, text=True)
            expect(f"{who}'s computer names the shared folder", r.returncode == 0, r.stderr)
            desktops.append(Desktop(who, env, who, "garnet"))
        a, b = desktops
        for d in desktops:
            expect(f"{d.name} is up in multi-user mode", d.ready.get("multi") is True, d.ready)
            expect(f"{d.name} shows the Objects page", d.order("objects").get("objects") is True)

        # One object in Edit on A: B's Edit is refused and changes nothing.
        first = a.order("state")["object"]
        target = str(first["id"])
        expect("A finds the object", a.order("goto", target)["found"] is True)
        held = a.order("edit")
        expect("A edits it", held["editing"] is True)
        # The object's record lock lies where the format family puts record n: 0x7FFFFFFE - n.
        table = os.path.join(data, "sample", "object.dbf")
        recno = held["object"]["recno"]
        expect("the record lock is at the family's byte", lock_seen(table, 0x7FFFFFFE - recno) == fcntl.F_WRLCK and
               lock_seen(table, 0x7FFFFFFE - recno - 1) == fcntl.F_UNLCK, recno)
        expect("B finds it", b.order("goto", target)["found"] is True)
        b.boxes.clear()
        got = b.order("edit")
        expect("B's Edit is refused", got["editing"] is False and IN_EDIT in b.boxes, (got, b.boxes))
        b.order("type", "condition", "Typed while refused.")  # the boxes are not editable: nothing is written
        a.order("type", "descriptio", "Described on the first computer.")
        expect("A saves", a.order("save")["saved"] is True)
        row = [o for o in dump("object") if str(o["id"]) == target][0]
        expect("B's refused edit changed nothing", "refused" not in row["condition"], row["condition"])
        b.boxes.clear()
        expect("once saved, B may edit it", b.order("edit")["editing"] is True and IN_EDIT not in b.boxes, b.boxes)
        b.order("type", "condition", "Seen on the second computer.")
        expect("B saves", b.order("save")["saved"] is True)
        rows = [o for o in dump("object") if str(o["id"]) == target and not o["_deleted"]]
        row = rows[0] if rows else {}
        expect("both changes stay", "first computer" in str(row.get("descriptio")) and
               "second computer" in str(row.get("condition")), row)

        # Both add at the same moment, ten times each.
        for i in range(10):
            a.send("add", f"From the first computer {i}")
            b.send("add", f"From the second computer {i}")
            for d in desktops:
                got = d.answer()
                expect(f"{d.name} adds object {i}", got.get("added") is True, (got, d.boxes))
        objects = [o for o in dump("object") if not o["_deleted"]]
        ids = [o["id"] for o in objects]
        serials = [o["serialno"] for o in objects]
        expect("every object is there", len(objects) == 12 + 20, len(objects))
        added = sorted(o["idxentry"] for o in objects[12:])
        expect("with its name", added == sorted([f"From the first computer {i}" for i in range(10)] +
                                                [f"From the second computer {i}" for i in range(10)]), added)
        expect("no number is taken twice", len(set(ids)) == len(ids) and len(set(serials)) == len(serials),
               sorted(ids))

        # A time entry from each side.
        for d, hours in ((a, "1.5"), (b, "2.25")):
            got = d.order("time", f"Inspection by {d.name}", hours)
            expect(f"{d.name}'s time entry is saved", got.get("time") is True, (got, d.boxes))
        entries = lines(run("--data", data, "time", "list", "--appraisal", "Sample")[1])
        expect("both time entries stay", sorted(e.get("desc") for e in entries) ==
               ["Inspection by boss", "Inspection by pat"], entries)

        # A comparable from each side, each on an object of its own.
        others = [o for o in objects if str(o["id"]) != target][:2]
        for d, o in zip(desktops, others):
            d.order("goto", o["id"])
            expect(f"{d.name} edits object {o['id']}", d.order("edit")["editing"] is True, d.boxes)
            got = d.order("comparable", f"Comparable from {d.name}")
            expect(f"{d.name} adds a comparable", got.get("added") is True, (got, d.boxes))
            expect(f"{d.name} saves", d.order("save")["saved"] is True, d.boxes)
        names = " ".join(c["name"] for c in dump("comparable") if not c["_deleted"])
        expect("both comparables stay", "Comparable from boss" in names and "Comparable from pat" in names,
               names[-600:])

        shots = os.environ.get("CURAVEL_SHOTS")
        for d in desktops:
            if shots:
                d.order("shot", os.path.join(shots, f"two-desktops-{d.name}.png"))
            d.send("quit")
        for d in desktops:
            d.proc.stdin.close()
            rc = d.proc.wait(timeout=60)
            expect(f"{d.name} ends cleanly", rc == 0, "".join(d.err)[-2000:])
        rc, out, err = run("--data", data, "check", "--appraisal", "Sample")
        expect("the appraisal checks clean", rc == 0, out + err)
    finally:
        for d in desktops:
            if d.proc.poll() is None:
                d.proc.kill()
        xvfb.terminate()
        xvfb.wait()

finish()
