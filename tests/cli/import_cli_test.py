#!/usr/bin/python3
"""curavel-cli import objects|undo, as an office scripts it.

usage: import_cli_test.py PATH/TO/curavel-cli
"""
import csv
import io
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clitest import expect, finish, lines  # noqa: E402
import clitest  # noqa: E402

CLI = sys.argv[1]
NAMES = ["id_own", "chapter", "category", "subcat", "idxentry", "type", "material", "date", "origin", "maker",
         "inscript", "title", "subject", "descriptio", "features", "provenance", "condition", "measure", "flex1",
         "flex2", "flex3", "flex4", "acq_date", "value", "val1", "val2", "val3", "val4", "quantity", "weight", "wmeas",
         "flex5", "flex6", "flex7", "flex8", "appraiser", "image1", "image2", "image3", "image4", "image5", "image6",
         "val_each", "val_each1", "val_each2", "val_each3", "val_each4"]


def row(**kw):
    return [kw.get(n, "") for n in NAMES]


def run(*a):
    return clitest.run(CLI, *a)


with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "appraiser")
    rc, out, err = run("--data", data, "init")
    expect("init", rc == 0, err)
    text = io.StringIO()
    w = csv.writer(text, lineterminator="\r\n")
    w.writerow(NAMES)
    w.writerow(row(category="Silver", idxentry='Fork, "Chantilly"', descriptio="Line one\nLine two", value="$1,200.50"))
    w.writerow(row(category="Silver", idxentry="Euro style", value="1 200,50"))
    w.writerow(["short", "row"])
    w.writerow(row(category="Furniture", idxentry="=SUM(A1:A9)"))
    path = os.path.join(tmp, "objects.csv")
    with open(path, "w", encoding="utf-8-sig", newline="") as f:
        f.write(text.getvalue())

    rc, out, err = run("--data", data, "import", "objects", path, "--appraisal", "Sample", "--header", "--dry-run")
    got = lines(out)
    expect("dry run", rc == 1 and got[-1] == {"rows_read": 5, "would_import": 2, "not_imported": 2}, out + err)
    rc, out, err = run("--data", data, "table", "count", os.path.join(data, "sample", "object.dbf"))
    expect("dry run writes nothing", out.strip() == "12", out + err)

    rc, out, err = run("--data", data, "import", "objects", path, "--appraisal", "Sample", "--header")
    got = lines(out)
    expect("rows in file order", [g.get("line") for g in got[:-1]] == [2, 4, 5, 6], out)
    expect("imported with serial numbers", got[0] == {"line": 2, "imported": True, "serialno": 13}
           and got[3] == {"line": 6, "imported": True, "serialno": 14}, out)
    expect("problems named", "not an amount" in got[1]["problem"] and "2 fields" in got[2]["problem"], out)
    expect("never complete over skipped rows", rc == 1 and "2 rows were not imported" in err, err)
    backups = os.listdir(os.path.join(data, "sample", "backup"))
    expect("quick backup first", len(backups) == 1, str(backups))

    # The workbook, read back by an independent reader.
    import openpyxl  # noqa: E402  (Debian's python3-openpyxl)
    xlsx = os.path.join(tmp, "objects.xlsx")
    rc, out, err = run("--data", data, "export", "xlsx", "--appraisal", "Sample", "--to", xlsx, "--comparables")
    expect("export", rc == 0 and lines(out) == [{"xlsx": xlsx, "objects": 14, "comparables": 4}], out + err)
    wb = openpyxl.load_workbook(xlsx)
    expect("two sheets", wb.sheetnames == ["Objects", "Comparables"], str(wb.sheetnames))
    ws = wb["Objects"]
    titles = [c.value for c in ws[1]]
    expect("titles", titles[:5] == ["Object ID", "Name", "Chapter", "Category", "SubCategory"] and len(titles) == 47,
           str(titles))
    fork = [r for r in ws.iter_rows(min_row=2) if r[1].value == 'Fork, "Chantilly"'][0]
    value = [c for c in fork if c.column == 25][0]
    expect("money is a number with a currency format", value.value == 1200.5 and value.data_type == "n"
           and "$" in value.number_format, "%r %r %r" % (value.value, value.data_type, value.number_format))
    formula = [r for r in ws.iter_rows(min_row=2) if r[1].value == "=SUM(A1:A9)"]
    expect("a formula-like text stays text", len(formula) == 1 and formula[0][1].data_type == "s", str(formula))
    expect("long texts whole", fork[13].value == "Line one\nLine two", repr(fork[13].value))

    # Exported in the import's layout, imported into a new appraisal: the same objects.
    back = os.path.join(tmp, "import-layout.xlsx")
    rc, out, err = run("--data", data, "export", "xlsx", "--appraisal", "Sample", "--to", back, "--layout", "import")
    expect("export import layout", rc == 0, out + err)
    rc, out, err = run("--data", data, "appraisal", "create", "Copy")
    expect("create", rc == 0, out + err)
    rc, out, err = run("--data", data, "import", "objects", back, "--appraisal", "Copy", "--header")
    expect("import the workbook", rc == 0 and lines(out)[-1] == {"rows_read": 15, "imported": 14, "not_imported": 0},
           out + err)

    def dump(name):
        folder = [f for f in os.listdir(data) if f.lower() == name][0]
        rc, out, err = run("--data", data, "table", "dump", os.path.join(data, folder, "object.dbf"))
        return [{k: r[k] for k in NAMES} for r in lines(out)]
    a, b = dump("sample"), dump("copy")
    diffs = [(i, k, x[k], y[k]) for i, (x, y) in enumerate(zip(a, b)) for k in NAMES if x[k] != y[k]]
    expect("round trip", len(a) == len(b) and not diffs, "%d %d %s" % (len(a), len(b), str(diffs)[:2000]))

    rc, out, err = run("--data", data, "import", "undo", "--appraisal", "Sample")
    expect("undo", rc == 0 and lines(out) == [{"removed": 2, "startsn": 13, "endsn": 14}], out + err)
    rc, out, err = run("--data", data, "import", "undo", "--appraisal", "Sample")
    expect("nothing more to undo", rc == 1 and "No imports in import log to undo" in err, err)
    rc, out, err = run("--data", data, "import", "objects", os.path.join(tmp, "none.csv"), "--appraisal", "Sample")
    expect("missing file", rc == 1 and "Cannot read" in err, err)
    rc, out, err = run("--data", data, "import", "objects", path)
    expect("usage", rc == 2, err)

    # A prior version's folder pulled into an appraisal that has objects: the
    # incoming ones are numbered after them, their set lines and pictures follow.
    import shutil
    old = os.path.join(tmp, "old-appraisal")
    shutil.copytree(os.path.join(data, "sample"), old)
    for f in os.listdir(old):
        if f.endswith(".cdx") or f == "backup":
            p = os.path.join(old, f)
            shutil.rmtree(p) if os.path.isdir(p) else os.remove(p)
    import time
    time.sleep(1.1)  # quick backups are named by the second: this one comes after the import's into Copy
    rc, out, err = run("--data", data, "import", "prior", old, "--appraisal", "Copy", "--pictures", "/srv/pictures")
    expect("prior import", rc == 0 and lines(out)[0]["objects"] == 12 and lines(out)[0]["client"] is True, out + err)
    copy = [f for f in os.listdir(data) if f.lower() == "copy"][0]
    rc, out, err = run("--data", data, "table", "dump", os.path.join(data, copy, "object.dbf"))
    objs = lines(out)
    serials = [o["serialno"] for o in objs]
    expect("numbered after the appraisal's own", len(objs) == 26 and len(set(serials)) == 26
           and sorted(o["id"] for o in objs) == list(range(1, 27)), str(serials))
    pictured = [o["image1"] for o in objs[14:] if o["image1"]]
    expect("pictures relinked", pictured and all(p.startswith("/srv/pictures/") for p in pictured), str(pictured))
    rc, out, err = run("--data", data, "table", "dump", os.path.join(data, copy, "objectset.dbf"))
    expect("set lines follow their objects", lines(out) and all(s["serialno"] > 14 for s in lines(out)), out)
    rc, out, err = run("--data", data, "import", "prior", tmp, "--appraisal", "Copy")
    expect("not an appraisal folder", rc == 1 and "Cannot find a previous version appraisal" in err, err)

finish()
