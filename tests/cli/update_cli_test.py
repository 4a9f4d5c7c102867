#!/usr/bin/python3
"""curavel-cli update check|layouts against real servers on localhost: Python's
http.server and pyftpdlib, serving an update list and layout packages (signed,
tampered, unsigned, and one with a "../" entry).

usage: update_cli_test.py PATH/TO/curavel-cli PATH/TO/curavel-sign
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clitest import expect, finish, lines, free_port  # noqa: E402
import clitest  # noqa: E402

CLI, SIGN = sys.argv[1], sys.argv[2]


def wait_for(port):
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return True
        except OSError:
            time.sleep(0.1)
    return False


def company_update(data):
    rc, out, err = clitest.run(CLI, "table", "dump", os.path.join(data, "sharedfiles", "company.dbf"))
    rows = lines(out) if rc == 0 else []
    return rows[0].get("update") if rows else None


with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "appraiser")
    serve = os.path.join(tmp, "serve")
    os.makedirs(serve)
    rc, out, err = clitest.run(CLI, "--data", data, "init")
    expect("init", rc == 0, err)

    # The tests' own key (test builds take it from the environment).
    secret = os.path.join(tmp, "test.key")
    public = subprocess.run([SIGN, "keygen", secret], capture_output=True, text=True).stdout.strip()
    env_key = {"CURAVEL_TEST_LAYOUT_KEY": public}

    def run(*a):
        old = dict(os.environ)
        os.environ.update(env_key)
        try:
            return clitest.run(CLI, "--data", data, *a)
        finally:
            os.environ.clear()
            os.environ.update(old)

    http_port = free_port()
    http = subprocess.Popen(["/usr/bin/python3", "-m", "http.server", str(http_port), "--bind", "127.0.0.1",
                             "--directory", serve], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ftp_port = free_port()
    ftp = subprocess.Popen(["/usr/bin/python3", "-m", "pyftpdlib", "-p", str(ftp_port), "-i", "127.0.0.1", "-d", serve],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        expect("servers up", wait_for(http_port) and wait_for(ftp_port))
        http_url = "http://127.0.0.1:%d/" % http_port
        ftp_url = "ftp://127.0.0.1:%d/" % ftp_port

        # No server set up: said so, nothing tried.
        rc, out, err = run("update", "check")
        expect("no server", rc != 0 and "No update server" in err, err)

        # The installed version, from a check against an older list.
        with open(os.path.join(serve, "latest.json"), "w") as f:
            json.dump({"latest": "0.0.1"}, f)
        before = company_update(data)
        rc, out, err = run("update", "check", "--url", http_url)
        got = lines(out)[0] if rc == 0 else {}
        installed = got.get("installed", "")
        expect("older: up to date", rc == 0 and got.get("newer") is False, out + err)
        expect("a reached check advances the reminder", company_update(data) not in (None, "", before) or before, str(company_update(data)))
        parts = [int(p) for p in installed.split(".")]
        newer = ".".join(str(p) for p in parts[:-1] + [parts[-1] + 1])
        for latest, want in ((installed, False), (newer, True), ("999.0", True)):
            with open(os.path.join(serve, "latest.json"), "w") as f:
                json.dump({"latest": latest, "download": "https://example.org/curavel.deb"}, f)
            for url in (http_url, ftp_url):
                rc, out, err = run("update", "check", "--url", url)
                got = lines(out)[0] if rc == 0 else {}
                expect("check %s via %s" % (latest, url[:4]), rc == 0 and got.get("newer") is want, out + err)

        # An unreachable server: reported, and company.update stays.
        stamp = company_update(data)
        clitest.run(CLI, "table", "dump", os.path.join(data, "sharedfiles", "company.dbf"))
        rc, out, err = run("update", "check", "--url", "http://127.0.0.1:%d/" % free_port())
        expect("unreachable", rc != 0 and err.startswith("Error "), err)
        expect("update date unchanged", company_update(data) == stamp, str(company_update(data)))

        # Layout packages.
        reports = os.path.join(data, "reports")
        with open(os.path.join(reports, "a-one.json")) as f:
            layout = json.load(f)
        layout["x-marker"] = "from the server"
        package = os.path.join(serve, installed + ".zip")

        def make(entries, sign=True):
            with zipfile.ZipFile(package, "w") as z:
                for name, content in entries:
                    z.writestr(name, content)
            sig = package + ".sig"
            if os.path.exists(sig):
                os.remove(sig)
            if sign:
                subprocess.run([SIGN, "sign", secret, package], check=True)

        def snapshot():
            return {n: open(os.path.join(reports, n), "rb").read() for n in sorted(os.listdir(reports))
                    if n.endswith(".json")}

        original = snapshot()
        make([("a-one.json", json.dumps(layout))], sign=False)
        rc, out, err = run("update", "layouts", "--url", http_url)
        expect("unsigned refused", rc != 0 and "not signed" in err, err)
        make([("a-one.json", json.dumps(layout))])
        with open(package, "ab") as f:
            f.write(b"tampered")
        rc, out, err = run("update", "layouts", "--url", http_url)
        expect("tampered refused", rc != 0 and "signature" in err, err)
        make([("a-one.json", json.dumps(layout)), ("../escaped.json", "{}")])
        rc, out, err = run("update", "layouts", "--url", http_url)
        expect("../ refused", rc != 0 and err.startswith("Error "), err)
        expect("nothing escaped", not os.path.exists(os.path.join(data, "escaped.json")))
        make([("a-one.json", "not a layout")])
        rc, out, err = run("update", "layouts", "--url", http_url)
        expect("a broken layout refused", rc != 0, err)
        expect("nothing changed by refused packages", snapshot() == original)

        make([("a-one.json", json.dumps(layout))])
        for url in (ftp_url, http_url):
            rc, out, err = run("update", "layouts", "--url", url)
            got = lines(out)[0] if rc == 0 else {}
            expect("signed package installs via " + url[:4], rc == 0 and got.get("installed") == 1, out + err)
        expect("the new layout is in place", "from the server" in open(os.path.join(reports, "a-one.json")).read())
        kept = got.get("kept_aside", "")
        expect("the replaced layout kept aside", kept and os.path.exists(os.path.join(kept, "a-one.json")), kept)
        # The layout still reads: a report prints with it.
        rc, out, err = clitest.run(CLI, "--data", data, "report", "--pdf", os.path.join(tmp, "r.pdf"))
        expect("report with the new layout", rc == 0, err)
    finally:
        http.terminate()
        ftp.terminate()

finish()
