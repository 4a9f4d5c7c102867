#!/usr/bin/python3
"""curavel-cli research rebuild|search, as an office scripts it.

usage: research_cli_test.py PATH/TO/curavel-cli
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

    rc, out, err = run("--data", data, "research", "search", "sterling")
    expect("no library yet", rc != 0 and err.startswith("Error ") and "rebuild" in err, err)

    for name in ("Ellison2025", "Gorham2026"):
        rc, out, err = run("--data", data, "appraisal", "clone", "Sample", name)
        expect("clone " + name, rc == 0, err)

    rc, out, err = run("--data", data, "research", "rebuild")
    expect("rebuild", rc == 0, err)
    rows = lines(out) if rc == 0 else []
    per = {r["appraisal"]: r for r in rows if "appraisal" in r}
    expect("one line per included appraisal, never Sample", set(per) == {"Ellison2025", "Gorham2026"}, str(rows))
    total = rows[-1] if rows else {}
    expect("totals and time", total.get("objects") == 24 and "seconds" in total, str(total))

    rc, out, err = run("--data", data, "research", "search", "sterling")
    hits = lines(out) if rc == 0 else []
    expect("word in all text fields", rc == 0 and len(hits) == 6, out + err)
    expect("hits name appraisal, numbers, field and value",
           all({"appraisal", "id", "serialno", "type", "field", "value"} <= set(h) for h in hits)
           and all("sterling" in h["value"].lower() for h in hits), str(hits[:2]))
    expect("ordered by appraisal", [h["appraisal"] for h in hits] == sorted(h["appraisal"] for h in hits), str(hits))

    rc, out, err = run("--data", data, "research", "search", "sterling", "--limit", "2")
    expect("limit", rc == 0 and len(lines(out)) == 2, out + err)

    rc, out, err = run("--data", data, "research", "search", "--where",
                       'descriptio contains "sterling" and value > 1000')
    found = lines(out) if rc == 0 else []
    expect("criteria", rc == 0 and 0 < len(found) < 6, out + err)

    rc, out, err = run("--data", data, "research", "search", '") or 1=1 --')
    expect("a quote in the text is only text", rc == 0 and lines(out) == [], out + err)

    rc, out, err = run("--data", data, "research", "search", "sterling", "--appraisal", "Sample")
    expect("one appraisal's objects", rc == 0 and len(lines(out)) == 3
           and all(h["appraisal"] == "Sample" for h in lines(out)), out + err)

    rc, out, err = run("--data", data, "research", "search", "--where", "value contains 3")
    expect("bad criteria", rc != 0 and err.startswith("Error "), err)
    rc, out, err = run("--data", data, "research")
    expect("usage", rc == 2, err)
    # Searches from the command line are in the search log, as the desktop's are.
    rc, out, err = run("--data", data, "log", "show", "search")
    logged = [l for l in lines(out) if "STERLING" in l.get("search_statement", "")] if rc == 0 else []
    expect("searches logged", len(logged) >= 4, out[-500:] + err)

finish()
