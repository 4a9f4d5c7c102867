#!/usr/bin/python3
"""curavel-cli and curavel as Linux tools behave: --help and help COMMAND on
standard output, --version, an unknown option a usage error naming it for
every command, nothing on standard error from a clean command (no Qt chatter,
even without XDG_RUNTIME_DIR), the man page listing every command, and bash
completing commands and options from the program's own usage.

usage: conventions_cli_test.py PATH/TO/curavel-cli PATH/TO/curavel SOURCE-DIR
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clitest import expect, finish, lines  # noqa: E402
import clitest  # noqa: E402

CLI, DESKTOP, SOURCE = sys.argv[1], sys.argv[2], sys.argv[3]


def bare(*args, env=None):
    """The program as a user's shell starts it: no runtime folder, no Qt platform set."""
    e = dict(os.environ if env is None else env)
    for k in ("XDG_RUNTIME_DIR", "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"):
        e.pop(k, None)
    r = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120, env=e)
    return r.returncode, r.stdout, r.stderr


rc, out, err = bare("--version")
expect("--version", rc == 0 and re.fullmatch(r"curavel-cli \d+\.\d+\.\d+\n", out) and not err, out + err)
rc, out, err = bare("--help")
expect("--help on standard output", rc == 0 and out.startswith("usage: curavel-cli") and not err, err)
commands = sorted({m.group(2) for m in re.finditer(r"^ *curavel-cli (\[--data DIR\] )?([a-z][a-z-]*)", out, re.M)})
expect("the commands listed", len(commands) > 25 and "report" in commands and "table" in commands, commands)
rc, out2, err = bare("help", "report")
expect("help COMMAND", rc == 0 and out2.startswith("usage: curavel-cli [--data DIR] report --kinds"), out2 + err)
rc, out2, err = bare("help", "nosuch")
expect("help of a command that is not there", rc == 2 and "unknown command 'nosuch'" in err, err)
rc, out2, err = bare()
expect("no command: usage on standard error", rc == 2 and not out2 and err.startswith("usage:"), err)

with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "appraiser")
    rc, out, err = bare("--data", data, "init")
    expect("a clean command says nothing on standard error", rc == 0 and err == "", err)
    rc, out, err = bare("--data", data, "report", "--kind", "merge-codes", "--pdf", os.path.join(tmp, "m.pdf"))
    expect("nor does a report", rc == 0 and err == "", err)
    rc, out, err = bare("--data", data, "appraisal", "list")
    expect("nor a list", rc == 0 and err == "", err)

    # Every command refuses an option it does not take, by name, as a usage error.
    for c in commands:
        words = ["table", "info", os.path.join(data, "sample", "object.dbf")] if c == "table" else [c]
        rc, out, err = bare("--data", data, *words, "--no-such-option")
        expect(f"{c} names the unknown option", rc == 2 and "'--no-such-option'" in err, f"{rc} {err[:200]}")

    # The desktop program answers --help and --version without a display.
    for opt, pattern in (("--version", r"curavel \d+\.\d+\.\d+\n"), ("--help", r"usage: curavel .*")):
        r = subprocess.run([DESKTOP, opt], capture_output=True, text=True, timeout=30,
                           env={k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")})
        expect(f"curavel {opt}", r.returncode == 0 and re.match(pattern, r.stdout, re.S) and not r.stderr,
               r.stdout + r.stderr)
    r = subprocess.run([DESKTOP, "--frobnicate"], capture_output=True, text=True, timeout=30)
    expect("curavel refuses an unknown option", r.returncode == 2 and "'--frobnicate'" in r.stderr, r.stderr)

    # The man page names every command.
    man = open(os.path.join(SOURCE, "packaging", "curavel-cli.1")).read().replace("\\-", "-")
    entries = " ".join(re.findall(r"^\.B (.*)$", man, re.M))
    for c in commands:
        expect(f"the man page lists {c}", re.search(rf"(^| ){re.escape(c)}( |$)", entries), entries[:200])
    table_subcommands = re.findall(r"^usage: curavel-cli table ([a-z-]+) ", bare("help", "table")[1], re.M)
    expect("the table subcommands", len(table_subcommands) > 10, table_subcommands)
    for t in table_subcommands:
        expect(f"the man page lists table {t}", re.search(rf"\b{re.escape(t)}\b", entries), t)

    # bash completes from the program's own usage.
    completion = os.path.join(SOURCE, "packaging", "curavel-cli.bash-completion")
    loader = "/usr/share/bash-completion/bash_completion"
    if not os.path.exists(loader):
        expect("bash-completion is installed (scripts/install-deps.sh)", False)
    else:
        bindir = os.path.join(tmp, "bin")
        os.mkdir(bindir)
        os.symlink(os.path.abspath(CLI), os.path.join(bindir, "curavel-cli"))

        def complete(line):
            words = line.split(" ")
            script = (f"source {loader}; source {completion}; COMP_WORDS=({' '.join(repr(w) for w in words)}); "
                      f"COMP_CWORD={len(words) - 1}; COMP_LINE={line!r}; COMP_POINT={len(line)}; _curavel_cli; "
                      "printf '%s\\n' \"${COMPREPLY[@]}\"")
            r = subprocess.run(["bash", "-c", script], capture_output=True, text=True, timeout=60,
                               env=dict(os.environ, PATH=bindir + ":" + os.environ["PATH"]))
            return r.stdout.split()
        expect("commands complete", set(complete("curavel-cli rep")) == {"report", "repair"},
               complete("curavel-cli rep"))
        expect("options complete", "--groupings-order" in complete("curavel-cli report --gr"),
               complete("curavel-cli report --gr"))
        expect("table subcommands complete", complete("curavel-cli table mend") == ["mend-memo"],
               complete("curavel-cli table mend"))
        expect("a table subcommand's options", complete("curavel-cli table dump x.dbf --desc") == ["--descending"],
               complete("curavel-cli table dump x.dbf --desc"))

finish()
