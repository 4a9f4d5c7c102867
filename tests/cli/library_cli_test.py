#!/usr/bin/python3
"""curavel-cli library and glossary: importing a glossary file, listing the
libraries, building an appraisal's glossary, with numbered errors.

usage: library_cli_test.py PATH/TO/curavel-cli TEST-DATA-FOLDER
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clitest import expect, finish, lines  # noqa: E402
import clitest  # noqa: E402

CLI, DATA = sys.argv[1], sys.argv[2]


def run(*a):
    return clitest.run(CLI, *a)


with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "appraiser")
    rc, out, err = run("--data", data, "init")
    expect("init", rc == 0, err)
    lib = ["--data", data, "library"]

    rc, out, err = run(*lib, "import", "glossary", os.path.join(DATA, "glossary", "nasty.csv"))
    r = lines(out)
    expect("import", rc == 0 and r and r[0]["appended"] == 5 and r[0]["rows_not_imported"] == 2, out + err)
    expect("import names the bad rows", "Line 7: " in err and "Line 8: there is no term" in err, err)
    rc, out, err = run(*lib, "list", "glossary")
    terms = lines(out)
    # The Sample's terms first (its glossary is built from them), then the imported ones.
    expect("list glossary", rc == 0 and [t["term"] for t in terms] ==
           ["Inpainting", "Ogee", "Sterling", "Ormolu", "Hallmark", "Marquetry", "Creamware", "Cabochon"], out)
    expect("every field", set(terms[0]) == {"type", "term", "define", "last_spell"}, str(terms[0]))
    rc, out, err = run(*lib, "list", "documents")
    expect("document library of a new installation",
           rc == 0 and any(d["descriptio"] == "Limiting Conditions" for d in lines(out)), out[:300])
    for kind in ("maker", "biblio"):
        rc, out, err = run(*lib, "list", kind)
        expect(f"list {kind}", rc == 0, err)

    # A term the Sample's objects hold, as whole words.
    words = os.path.join(tmp, "words.csv")
    with open(words, "w", newline="") as f:
        f.write("Silver,Sterling,\"Silver of 925 parts in 1,000\"\r\nSilver,Sterl,Not a word of its own\r\n")
    rc, out, err = run(*lib, "import", "glossary", words)
    expect("second import", rc == 0, err)
    rc, out, err = run("--data", data, "glossary", "build", "--appraisal", "Sample")
    built = lines(out)
    expect("build", rc == 0 and {"type": "Silver", "term": "Sterling", "manual": False} in built, out + err)
    expect("whole words only", not any(b["term"] == "Sterl" for b in built), out)
    expect("build says how many", "Glossary build is complete." in err, err)

    rc, out, err = run(*lib, "import", "glossary", os.path.join(tmp, "nowhere.csv"))
    expect("missing file", rc == 1 and err.startswith("Error 1: File not found: "), err)
    rc, out, err = run(*lib, "list", "everything")
    expect("usage", rc == 2 and err.startswith("Error 11: usage: library"), err)
    rc, out, err = run("--data", data, "glossary", "build", "--appraisal", "Nobody")
    expect("unknown appraisal", rc == 1 and err.startswith("Error "), err)

finish()
