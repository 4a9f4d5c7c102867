#!/usr/bin/python3
"""The program installed (cmake --install) and packaged (cpack): the installed
copy works on its own, its desktop entry and AppStream metadata validate, and
the Debian package holds what it should.

usage: packaging_test.py BUILD-DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from clitest import expect, finish, lines  # noqa: E402
import clitest  # noqa: E402

BUILD = sys.argv[1]


def sh(*cmd, **kw):
    return subprocess.run(list(cmd), capture_output=True, text=True, **kw)


with tempfile.TemporaryDirectory() as tmp:
    prefix = os.path.join(tmp, "x")
    r = sh("cmake", "--install", BUILD, "--prefix", prefix)
    expect("install", r.returncode == 0, r.stderr)
    for f in ("bin/curavel", "bin/curavel-cli", "bin/curavel-cli-full", "bin/curavel-cli-table", "bin/curavel-cli-data",
              "share/applications/com.curavel.Appraiser.desktop",
              "share/icons/hicolor/scalable/apps/com.curavel.Appraiser.svg",
              "share/metainfo/com.curavel.Appraiser.metainfo.xml", "share/man/man1/curavel-cli.1",
              "share/man/man1/curavel.1", "share/bash-completion/completions/curavel-cli",
              "share/curavel/layouts/a-one.json"):
        expect("installed " + f, os.path.exists(os.path.join(prefix, f)))

    # The installed copy on its own: a data tree and a report with its layouts.
    cli = os.path.join(prefix, "bin", "curavel-cli")
    data = os.path.join(tmp, "data")
    rc, out, err = clitest.run(cli, "--data", data, "init")
    expect("installed init", rc == 0, err)
    rc, out, err = clitest.run(cli, "--data", data, "report", "--pdf", os.path.join(tmp, "r.pdf"))
    expect("installed report", rc == 0 and lines(out)[0]["pages"] > 0, err)

    r = sh("desktop-file-validate", os.path.join(prefix, "share/applications/com.curavel.Appraiser.desktop"))
    expect("desktop entry valid", r.returncode == 0, r.stdout + r.stderr)
    r = sh("appstreamcli", "validate", "--no-net", os.path.join(prefix, "share/metainfo/com.curavel.Appraiser.metainfo.xml"))
    expect("metainfo valid", r.returncode == 0, r.stdout + r.stderr)
    if shutil.which("man"):
        r = sh("man", "--warnings", "-l", os.path.join(prefix, "share/man/man1/curavel-cli.1"),
               env=dict(os.environ, MANWIDTH="80"))
        expect("man page renders", r.returncode == 0 and "curavel-cli" in r.stdout, r.stderr[:300])

    # The Debian package.
    out_dir = os.path.join(tmp, "pkg")
    os.makedirs(out_dir)
    r = sh("cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out_dir)
    expect("cpack", r.returncode == 0, r.stdout[-500:] + r.stderr[-500:])
    debs = [f for f in os.listdir(out_dir) if f.endswith(".deb")]
    expect("one package", len(debs) == 1, str(os.listdir(out_dir)))
    if debs:
        deb = os.path.join(out_dir, debs[0])
        listing = sh("dpkg-deb", "-c", deb).stdout
        for f in ("./usr/bin/curavel", "./usr/bin/curavel-cli", "./usr/share/applications/com.curavel.Appraiser.desktop",
                  "./usr/share/icons/hicolor/scalable/apps/com.curavel.Appraiser.svg",
                  "./usr/share/metainfo/com.curavel.Appraiser.metainfo.xml", "./usr/share/man/man1/curavel-cli.1",
                  "./usr/share/curavel/layouts/a-one.json"):
            expect("package holds " + f, f in listing)
        info = sh("dpkg-deb", "-f", deb, "Depends").stdout
        for dep in ("libqt6widgets6", "libqt6core6", "libzip4", "libsodium23", "libcurl4", "qt6-qpa-plugins",
                    "fonts-liberation2"):
            expect("depends on " + dep, dep in info, info)

finish()
