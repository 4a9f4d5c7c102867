#!/usr/bin/python3
"""curavel-cli report --kinds, and every kind printed for the Sample; label
positions read back from the PDF against the real sheet geometry.

usage: report_kinds_cli_test.py PATH/TO/curavel-cli
"""
import os
import re
import subprocess
import sys
import tempfile
import json

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clitest import expect, finish, lines  # noqa: E402
import clitest  # noqa: E402

CLI = sys.argv[1]

# Avery sheets, inches: columns, rows, label width, height, gap between columns, left and top margins.
SHEETS = {"5160": (3, 10, 2.625, 1.0, 0.125, 0.1875, 0.5), "8167": (4, 20, 1.75, 0.5, 0.3, 0.3, 0.5)}


def run(*a):
    return clitest.run(CLI, *a)


def labels(sheet):
    cols, rows, w, h, gap, left, top = SHEETS[sheet]
    out = []
    for r in range(rows):
        for c in range(cols):
            x = (left + c * (w + gap)) * 72
            y = (top + r * h) * 72
            out.append((x, y, x + w * 72, y + h * 72))
    return out


def words(pdf):
    html = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, "-"], capture_output=True, text=True).stdout
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', html):
        yield tuple(float(v) for v in m.groups()[:4]) + (m.group(5),)


with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "appraiser")
    rc, out, err = run("--data", data, "init")
    expect("init", rc == 0, err)
    # Data for the kinds that print other appraisals, time and expenses.
    run("--data", data, "appraisal", "clone", "Sample", "Ended")
    run("--data", data, "time", "add", "--appraisal", "Sample", "--date", "2026-12-01", "--hours", "2")
    run("--data", data, "expense", "add", "--appraisal", "Sample", "--date", "2026-12-01", "--amount", "12.50")
    customer = os.path.join(data, "Ended", "customer.dbf")
    if not os.path.exists(customer):
        customer = os.path.join(data, "ended", "customer.dbf")
    rc, out, err = run("table", "dump", customer)
    row = lines(out)[0] if rc == 0 and out.strip() else {}
    row["dateend"] = "2026-12-01"
    clitest.run(CLI, "table", "zap", customer)
    clitest.run(CLI, "table", "load", customer, stdin=json.dumps(row) + "\n")

    prospect = os.path.join(data, "sharedfiles", "prospect.dbf")
    rc, out, err = clitest.run(CLI, "table", "load", prospect, stdin=json.dumps({"lastname": "Walker", "firstname": "Ann"}) + "\n")
    expect("a prospect", rc == 0, err)

    # The appraisal report of a new installation says, once each on stderr, what the client's copy lacks.
    rc, out, err = run("--data", data, "report", "--pdf", os.path.join(tmp, "unsigned.pdf"))
    warned = [l for l in err.splitlines() if l.startswith("Warning: ")]
    expect("the report warns of the missing names", rc == 0 and any("company name is empty" in l for l in warned)
           and any("appraiser's name is empty" in l for l in warned), err)
    expect("each warning once", len(warned) == len(set(warned)), err)

    rc, out, err = run("--data", data, "report", "--kinds")
    expect("kinds listed", rc == 0, err)
    listed = lines(out) if rc == 0 else []
    kinds = [l["kind"] for l in listed]
    expect("kind names", all(re.fullmatch(r"[a-z0-9-]+", k) for k in kinds) and len(kinds) >= 18, str(kinds))
    for k in ("appraisal", "customer", "merge-codes", "todo", "statistics", "verification", "single-object",
              "more-images", "category-list", "subcategory-list", "labels-8167", "labels-5160", "index-sheets",
              "history", "error-log", "working-copy", "object-summary", "single-category", "single-subcategory"):
        expect("kind " + k, k in kinds, str(kinds))
    extra = {"history": ["--from", "2026-11-01", "--to", "2026-12-31"],
             "time": ["--appraisal", "Sample", "--from", "2026-11-01", "--to", "2026-12-31"],
             "expenses": ["--from", "2026-11-01", "--to", "2026-12-31"],
             "prospects": ["--last-name", "Walker"],
             "single-category": ["--category", "hollowware"],
             "single-subcategory": ["--category", "Bowls", "--no-images"]}
    for k in kinds:
        pdf = os.path.join(tmp, k + ".pdf")
        rc, out, err = run("--data", data, "report", "--kind", k, *extra.get(k, []), "--pdf", pdf)
        ok = rc == 0 and os.path.exists(pdf) and os.path.getsize(pdf) > 0
        expect("kind %s prints" % k, ok, err.strip()[-300:])
        if ok:
            check = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
            expect("kind %s passes qpdf --check" % k, check.returncode == 0, check.stdout[-300:])

    # What --kinds says each kind needs is what the kind asks for: every option
    # left bare there is needed (a usage error naming it), every [bracketed] one
    # may go; one a kind does not take is refused by name.
    for l in listed:
        required = re.findall(r"(?<![\[|])(--[a-z-]+)(?: ([A-Z]+))?", re.sub(r"\[[^]]*\]", "", l["options"]))
        for opt, value in required:
            given = [a for a in extra.get(l["kind"], [])]
            i = given.index(opt)
            given[i:i + (2 if value else 1)] = []
            rc, out, err = run("--data", data, "report", "--kind", l["kind"], *given, "--pdf", os.path.join(tmp, "x.pdf"))
            expect(f"{l['kind']} needs {opt}", rc == 2 and f"needs {opt}" in err, err)
    expect("the kinds that need options say so", {l["kind"] for l in listed if re.search(r"(^| )--", re.sub(r"\[[^]]*\]", "", l["options"]))}
           == {"single-category", "single-subcategory", "prospects", "time"}, listed)
    rc, out, err = run("--data", data, "report", "--kind", "customer", "--from", "1", "--pdf", os.path.join(tmp, "x.pdf"))
    expect("an option the kind does not take", rc == 2 and "'--from'" in err, err)
    # Time and expenses chosen by dates default to all of them.
    for k, more in (("time", ["--appraisal", "Sample"]), ("expenses", []), ("history", [])):
        pdf = os.path.join(tmp, k + "-all.pdf")
        rc, out, err = run("--data", data, "report", "--kind", k, *more, "--pdf", pdf)
        expect(f"{k} without dates prints them all", rc == 0 and os.path.getsize(pdf) > 0, err)

    # Labels read back from the PDF: each word inside one label of the real sheet;
    # with 3 used the first object is on the fourth label.
    for sheet in SHEETS:
        pdf = os.path.join(tmp, "labels%s.pdf" % sheet)
        rc, out, err = run("--data", data, "report", "--kind", "labels-" + sheet, "--used", "3", "--month", "12/2026",
                           "--pdf", pdf)
        expect("labels " + sheet, rc == 0, err)
        boxes = labels(sheet)
        found = list(words(pdf))
        expect("labels %s have text" % sheet, len(found) > 10, str(found[:3]))
        first = None
        for x0, y0, x1, y1, w in found:
            inside = [i for i, (a, b, c, d) in enumerate(boxes) if a <= x0 and x1 <= c and b <= y0 and y1 <= d]
            expect("word %r of %s inside a label" % (w, sheet), inside, "(%.1f,%.1f)-(%.1f,%.1f)" % (x0, y0, x1, y1))
            if w == "ID:" and inside and first is None:
                first = inside[0]
        expect("labels %s start on the fourth" % sheet, first == 3, str(first))

    rc, out, err = run("--data", data, "report", "--kind", "nosuch", "--pdf", os.path.join(tmp, "x.pdf"))
    expect("unknown kind", rc == 2 and err.startswith("Error "), err)
    rc, out, err = run("--data", data, "report", "--kind", "labels-5160", "--month", "13/2026", "--pdf",
                       os.path.join(tmp, "x.pdf"))
    expect("bad month", rc == 2, err)

finish()
