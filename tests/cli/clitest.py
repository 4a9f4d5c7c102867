"""What the command-line tests share: running curavel-cli with Qt quiet and
offscreen, collecting failures, reading JSON lines."""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile

failures = []
RUNTIME = tempfile.mkdtemp()  # Qt wants one, or it says so on standard error
os.chmod(RUNTIME, 0o700)


def run(cli, *args, stdin=None):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=RUNTIME)
    r = subprocess.run([cli, *args], input=stdin, capture_output=True, text=True, timeout=120, env=env)
    return r.returncode, r.stdout, r.stderr


def free_port():
    """A port nothing listens on now, for a server a test starts."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def expect(what, cond, detail=""):
    if not cond:
        failures.append(f"{what} {detail}".rstrip())


def lines(out):
    return [json.loads(l) for l in out.splitlines() if l.strip()]


def finish():
    shutil.rmtree(RUNTIME, ignore_errors=True)
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("ok")
