#!/usr/bin/python3
"""The report a client navigates and keeps: its bookmark tree, the links of the
contents, the index and the addresses, its metadata, the archival PDF and the
OpenDocument copy, read back with qpdf, poppler and (when installed) LibreOffice.

usage: report_navigation_cli_test.py PATH/TO/curavel-cli
"""
import csv
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clitest import expect, finish, lines  # noqa: E402
import clitest  # noqa: E402

CLI = sys.argv[1]
OBJECTS = 300


def run(*a):
    return clitest.run(CLI, *a)


def qpdf_json(pdf):
    r = subprocess.run(["qpdf", "--json", pdf], capture_output=True, text=True)
    return json.loads(r.stdout)


def outline_titles(items, depth=0):
    for i in items:
        yield depth, i["title"], i.get("destpageposfrom1")
        yield from outline_titles(i["kids"], depth + 1)


def objects_of(doc):
    return doc["qpdf"][1]


def value(doc, ref):
    return objects_of(doc)["obj:" + ref]["value"]


def links(doc):
    """(page number from 1, rect, destination page from 1 or URI) of every link."""
    objs = objects_of(doc)
    page_of = {p["object"]: n + 1 for n, p in enumerate(doc["pages"])}
    out = []
    for n, p in enumerate(doc["pages"]):
        page = objs["obj:" + p["object"]]["value"]
        annots = page.get("/Annots", [])
        if isinstance(annots, str):
            annots = objs["obj:" + annots]["value"]
        for ref in annots:
            a = objs["obj:" + ref]["value"]
            if a.get("/Subtype") != "/Link":
                continue
            if "/Dest" in a:
                out.append((n + 1, a["/Rect"], page_of.get(a["/Dest"][0])))
            else:
                out.append((n + 1, a["/Rect"], a["/A"]["/URI"][2:]))
    return out


def page_of_text(pdf, text):
    pages = int(re.search(r"Pages:\s+(\d+)", subprocess.run(["pdfinfo", pdf], capture_output=True,
                                                                text=True).stdout).group(1))
    for n in range(1, pages + 1):
        t = subprocess.run(["pdftotext", "-f", str(n), "-l", str(n), pdf, "-"], capture_output=True, text=True).stdout
        if text in t:
            yield n


with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "appraiser")
    rc, out, err = run("--data", data, "init")
    expect("init", rc == 0, err)
    # An estate of 300 objects in three categories, one that names a web page and a mail address.
    # The import's columns, in its order.
    names = ["id_own", "chapter", "category", "subcat", "idxentry", "type", "material", "date", "origin", "maker",
             "inscript", "title", "subject", "descriptio", "features", "provenance", "condition", "measure", "flex1",
             "flex2", "flex3", "flex4", "acq_date", "value", "val1", "val2", "val3", "val4", "quantity", "weight",
             "wmeas", "flex5", "flex6", "flex7", "flex8", "appraiser", "image1", "image2", "image3", "image4",
             "image5", "image6", "val_each", "val_each1", "val_each2", "val_each3", "val_each4"]
    path = os.path.join(tmp, "estate.csv")
    with open(path, "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f)
        w.writerow(names)
        for i in range(1, OBJECTS + 1):
            text = "A well made piece in good order." if i != 7 else \
                "Sold before: see https://auctions.example.org/lot/77 or write to desk@example.org."
            row = {"id_own": f"{i:03d}", "category": ["Silver", "Furniture", "Fine Art"][(i - 1) * 3 // OBJECTS],
                   "idxentry": f"Estate piece {i}", "type": "Piece", "descriptio": text, "value": f"{100 + i}.00",
                   "quantity": "1"}
            w.writerow([row.get(n, "") for n in names])
    rc, out, err = run("--data", data, "appraisal", "create", "Estate")
    expect("create", rc == 0, err)
    rc, out, err = run("--data", data, "import", "objects", path, "--appraisal", "Estate", "--header")
    expect("import", rc == 0, out + err)
    run("--data", data, "settings", "company", "set", "firstname=Robin", "lastname=Vale",
        "orgname=Harbor Appraisals")
    for setting in ("firstname=Ada", "lastname=Moss", "use_toc=yes", "p_index=yes", "print_det=yes", "use_valsum=yes", "use_cat=yes"):
        rc, out, err = run("--data", data, "appraisal", "set", "Estate", setting)
        expect(f"set {setting}", rc == 0, err)

    pdf = os.path.join(tmp, "estate.pdf")
    odt = os.path.join(tmp, "estate.odt")
    rc, out, err = run("--data", data, "report", "--appraisal", "Estate", "--no-images", "--date", "2027-01-04",
                       "--pdf", pdf, "--odt", odt)
    expect("report", rc == 0 and lines(out)[-1]["pdf"] == pdf and lines(out)[-1]["odt"] == odt, out + err)
    check = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
    expect("qpdf --check", check.returncode == 0, check.stdout + check.stderr)

    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    expect("title", re.search(r"Title:\s+Appraisal Report — .*— Estate", info) is not None, info)
    expect("author", re.search(r"Author:\s+Robin Vale", info) is not None, info)
    expect("creator", re.search(r"Creator:\s+Curavel Appraiser", info) is not None, info)
    expect("created on the report date", "Jan  4" in info and "2027" in info, info)
    meta = subprocess.run(["pdfinfo", "-meta", pdf], capture_output=True, text=True).stdout
    expect("xmp title", "<dc:title>" in meta and "Estate" in meta and "Robin Vale" in meta, meta[:400])

    doc = qpdf_json(pdf)
    tree = list(outline_titles(doc["outlines"]))
    top = [t for d, t, _ in tree if d == 0]
    expect("sections bookmarked", {"Table of Contents", "Appraisal Detail", "Index"} <= set(top), top)
    detail_page = [p for d, t, p in tree if d == 0 and t == "Appraisal Detail"][0]
    categories = [t for d, t, _ in tree if d == 1]
    expect("categories under the detail", categories[:3] == ["Silver", "Furniture", "Fine Art"], categories)
    objects = [(t, p) for d, t, p in tree if d == 2]
    expect("every object bookmarked", len(objects) == OBJECTS, len(objects))
    first_of_7 = [p for t, p in objects if t == "7 Estate piece 7"]
    expect("an object's bookmark goes to its page",
           first_of_7 and first_of_7[0] in page_of_text(pdf, "Estate piece 7\n"), (first_of_7, objects[:8]))

    # The pages stay as Qt wrote them: what it leaves out follows them as one update, which a
    # second reader (poppler) finds as qpdf does.
    raw = open(pdf, "rb").read()
    expect("one update after the drawn pages", raw.count(b"startxref") == 2 and b"/Prev " in raw[raw.rfind(b"trailer"):],
           raw[-300:])
    xml = subprocess.run(["pdftohtml", "-xml", "-i", "-stdout", pdf], capture_output=True, text=True).stdout
    expect("poppler reads the bookmarks", xml.count("<item") >= OBJECTS and ">7 Estate piece 7</item>" in xml,
           xml.count("<item"))

    found = links(doc)
    toc_pages = list(page_of_text(pdf, "Table of Contents"))
    toc_links = [l for l in found if l[0] == toc_pages[0]]
    expect("the contents link to the detail", any(l[2] == detail_page for l in toc_links), (toc_links, detail_page))
    index_page = [p for d, t, p in tree if d == 0 and t == "Index"][0]
    index_links = [l for l in found if l[0] >= index_page and isinstance(l[2], int)]
    expect("the index links its page numbers", len(index_links) >= OBJECTS, len(index_links))
    expect("index links go to the object's page", all(l[2] >= detail_page for l in index_links))
    uris = {l[2] for l in found if isinstance(l[2], str)}
    expect("addresses are links", {"https://auctions.example.org/lot/77", "mailto:desk@example.org"} <= uris, uris)
    fonts = subprocess.run(["pdffonts", pdf], capture_output=True, text=True).stdout.splitlines()[2:]
    expect("every font embedded", fonts and all(re.search(r"\s(yes)\s+(yes|no)\s+(yes|no)\s", f) for f in fonts),
           fonts)

    # Archival: the identification, the output intent, the fonts.
    archival = os.path.join(tmp, "estate-a.pdf")
    rc, out, err = run("--data", data, "report", "--appraisal", "Estate", "--no-images", "--pdfa", "--pdf", archival)
    expect("archival report", rc == 0, err)
    check = subprocess.run(["qpdf", "--check", archival], capture_output=True, text=True)
    expect("archival qpdf --check", check.returncode == 0, check.stdout)
    meta = subprocess.run(["pdfinfo", "-meta", archival], capture_output=True, text=True).stdout
    expect("PDF/A-2b identification", "<pdfaid:part>2</pdfaid:part>" in meta and
           "<pdfaid:conformance>B</pdfaid:conformance>" in meta, meta[-600:])
    adoc = qpdf_json(archival)
    trailer = objects_of(adoc)["trailer"]["value"]
    expect("a file identifier", len(trailer.get("/ID", [])) == 2, trailer)
    root = value(adoc, trailer["/Root"])
    intents = root.get("/OutputIntents", [])
    expect("an output intent", len(intents) == 1, root.keys())
    if intents:
        intent = value(adoc, intents[0]) if isinstance(intents[0], str) else intents[0]
        expect("sRGB output intent for PDF/A", intent.get("/S") == "/GTS_PDFA1" and "/DestOutputProfile" in intent,
               intent)
    fonts = subprocess.run(["pdffonts", archival], capture_output=True, text=True).stdout.splitlines()[2:]
    expect("archival fonts embedded", fonts and all(" yes " in f for f in fonts), fonts)
    rc, out, err = run("--data", data, "report", "--kind", "working-copy", "--appraisal", "Estate", "--pdfa",
                       "--pdf", os.path.join(tmp, "working.pdf"))
    expect("another kind archival", rc == 0, err)
    wdoc = qpdf_json(os.path.join(tmp, "working.pdf"))
    expect("another kind's objects bookmarked", len(list(outline_titles(wdoc["outlines"]))) >= OBJECTS,
           len(list(outline_titles(wdoc["outlines"]))))

    rc, out, err = run("--data", data, "report", "--kind", "glossary-library", "--appraisal", "Sample",
                       "--pdf", os.path.join(tmp, "glossary.pdf"))
    expect("glossary library", rc == 0, err)
    gtree = list(outline_titles(qpdf_json(os.path.join(tmp, "glossary.pdf"))["outlines"]))
    expect("the library's terms under their types", gtree[:1] and gtree[0][1] == "Glossary" and
           any(d == 1 for d, _, _ in gtree) and any(d == 2 for d, _, _ in gtree), gtree[:5])

    # The document a word processor edits.
    with zipfile.ZipFile(odt) as z:
        expect("ODF package", z.read("mimetype") == b"application/vnd.oasis.opendocument.text"
               and z.infolist()[0].filename == "mimetype", z.namelist()[:3])
        content = z.read("content.xml").decode()
    for heading in ("Appraisal Detail", "Index", "Silver", "Furniture"):
        expect(f"heading {heading}", re.search(r'<text:h [^>]*text:outline-level="\d">(<[^>]+>)*' + heading,
                                               content) is not None)
    expect("a table of contents to refresh", "<text:table-of-content " in content)
    expect("the value summary as a table", "<table:table " in content)
    expect("the objects' texts", "Estate piece 150" in content and "desk@example.org" in content)
    expect("no running header repeated", content.count("Page 2 of") == 0)
    if shutil.which("soffice"):
        out_dir = os.path.join(tmp, "lo")
        env = dict(os.environ, HOME=os.path.join(tmp, "lohome"))
        r = subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", out_dir, odt],
                           capture_output=True, text=True, timeout=300, env=env)
        converted = os.path.join(out_dir, "estate.pdf")
        expect("LibreOffice opens the document", r.returncode == 0 and os.path.exists(converted), r.stderr)
        if os.path.exists(converted):
            text = subprocess.run(["pdftotext", converted, "-"], capture_output=True, text=True).stdout
            expect("LibreOffice shows the sections", "Appraisal Detail" in text and "Estate piece 300" in text)
    else:
        expect("LibreOffice is installed for this test (libreoffice-writer-nogui)", False)

    # A report that cannot be written leaves nothing behind.
    rc, out, err = run("--data", data, "report", "--appraisal", "Estate", "--pdf", os.path.join(tmp, "no", "x.pdf"))
    expect("unwritable PDF refused", rc != 0 and "Error" in err, err)
    expect("nothing half written", not os.path.exists(os.path.join(tmp, "no")))
    rc, out, err = run("--data", data, "report", "--kind", "customer", "--appraisal", "Estate", "--odt", odt)
    expect("ODT only for the appraisal report", rc == 2 and "--odt" in err, err)

finish()
