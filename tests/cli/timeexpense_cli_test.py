#!/usr/bin/python3
"""curavel-cli time, expense and report --kind time|expenses|prospects.

usage: timeexpense_cli_test.py PATH/TO/curavel-cli
"""
import os
import subprocess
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
    d = ["--data", data]

    # A day: three entries (one not billable) at the client's rate unless given.
    rc, out, err = run(*d, "time", "add", "--appraisal", "Sample", "--date", "2026-12-14", "--hours", "1.25",
                       "--note", "Inspection")
    first = lines(out)[0]
    expect("time add", rc == 0 and first["hours"] == "1.25" and first["rate"] == "175.00"
           and first["extended"] == "218.75", out + err)
    run(*d, "time", "add", "--appraisal", "Sample", "--date", "2026-12-14", "--hours", "0.33", "--rate", "95.50")
    run(*d, "time", "add", "--appraisal", "Sample", "--date", "2026-12-14", "--hours", "2", "--non-billable")
    rc, out, err = run(*d, "time", "list", "--appraisal", "sample")
    expect("time list", rc == 0 and [e["hours"] for e in lines(out)] == ["1.25", "0.33", "2.00"], out + err)
    rc, out, err = run(*d, "time", "add", "--appraisal", "Nobody", "--date", "2026-12-14", "--hours", "1")
    expect("unknown appraisal", rc == 1 and "There is no appraisal named Nobody" in err, err)
    rc, out, err = run(*d, "time", "add", "--appraisal", "Sample", "--date", "2026-12-14", "--hours", "1.234")
    expect("three decimals refused", rc == 2, err)

    rc, out, err = run(*d, "expense", "add", "--appraisal", "Sample", "--date", "2026-12-14", "--amount", "48.36",
                       "--category", "TRAVEL", "--type", "MILEAGE", "--note", "Round trip")
    expect("expense add", rc == 0 and lines(out)[0]["amount"] == "48.36", out + err)
    rc, out, err = run(*d, "expense", "list")
    expect("expense list", rc == 0 and len(lines(out)) == 1 and lines(out)[0]["category"] == "TRAVEL", out + err)

    pdf = os.path.join(tmp, "time.pdf")
    rc, out, err = run(*d, "report", "--kind", "time", "--appraisal", "Sample", "--from", "2026-12-01", "--to",
                       "2026-12-14", "--pdf", pdf)
    expect("time report", rc == 0 and lines(out)[0]["pages"] == 1, out + err)
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
    # 218.75 + 31.515 (31.52) = 250.27; the non-billable two hours stay out.
    expect("time totals", "1.58" in text and "$250.27" in text and "Inspection" in text, text)
    rc, out, err = run(*d, "report", "--kind", "time", "--appraisal", "Sample", "--from", "2026-12-15", "--to",
                       "2026-12-31", "--pdf", pdf)
    expect("no entries", rc == 1 and "No time entries found in this date range" in err, err)
    rc, out, err = run(*d, "report", "--kind", "expenses", "--from", "2026-12-14", "--to", "2026-12-14", "--pdf",
                       os.path.join(tmp, "expenses.pdf"))
    expect("expense report", rc == 0, out + err)
    rc, out, err = run(*d, "report", "--kind", "prospects", "--last-name", "nobody", "--pdf",
                       os.path.join(tmp, "p.pdf"))
    expect("no prospect", rc == 1 and "Prospect not found with a name of nobody" in err, err)
    rc, out, err = run(*d, "report", "--kind", "weather", "--pdf", os.path.join(tmp, "w.pdf"))
    expect("unknown kind", rc == 2, err)

finish()
