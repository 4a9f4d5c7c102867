#!/usr/bin/python3
"""curavel-cli appraisal show|set, settings company|appraiser, groupings,
register and quality-check; then the whole way from an empty data folder to a
client-ready report with the command line alone.

usage: setup_cli_test.py PATH/TO/curavel-cli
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


def one(*a):
    rc, out, err = run(*a)
    got = lines(out) if rc == 0 and out.strip() else [{}]
    return got[0], rc, err


with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "appraiser")
    d = ["--data", data]
    expect("init", run(*d, "init")[0] == 0)

    # Appraiser Information.
    got, rc, err = one(*d, "settings", "company", "set", "orgname=Harbor Appraisals", "firstname=Robin",
                       "lastname=Vale", "city=Portland", "state=ME", "backuprem=no", "search_web=bing")
    expect("company set", rc == 0 and got.get("orgname") == "Harbor Appraisals" and got.get("backuprem") is False
           and got.get("search_web") == "Bing", err)
    for values, error in ((["state=Maine"], "Error 39: state:"), (["colour=red"], "Error 12: colour:"),
                          (["search_web=Altavista"], "Error 11: search_web:"),
                          (["uselog=yes"], "Error 11: uselog:"), (["m_img_loc=/no/such/folder"], "Error 1:")):
        got, rc, err = one(*d, "settings", "company", "set", *values)
        expect(f"company refuses {values[0]}", rc == 1 and err.startswith(error), err)
    banner = os.path.join(tmp, "banner.png")
    subprocess.run(["convert", "-size", "400x60", "xc:navy", banner], check=True)
    got, rc, err = one(*d, "settings", "company", "set", "banner=" + banner)
    expect("a banner of the wrong width", rc == 1 and "468 by 60" in err, err)
    subprocess.run(["convert", "-size", "468x60", "xc:navy", banner], check=True)
    got, rc, err = one(*d, "settings", "company", "set", "banner=" + banner)
    expect("a banner of the right width", rc == 0 and got.get("banner") == banner, err)
    signature = os.path.join(tmp, "signature.png")
    subprocess.run(["convert", "-size", "300x80", "xc:white", "-fill", "black", "-draw", "line 10,60 290,20",
                    signature], check=True)
    got, rc, err = one(*d, "settings", "appraiser", "set", "sig=" + signature, "suffix=ASA")
    expect("the appraiser's signature", rc == 0 and got.get("sig") == signature and got.get("suffix") == "ASA", err)
    with open(os.path.join(tmp, "not.png"), "w") as f:
        f.write("text")
    got, rc, err = one(*d, "settings", "appraiser", "set", "sig=" + os.path.join(tmp, "not.png"))
    expect("a signature that is no picture", rc == 1 and "is not a picture" in err, err)

    # A new appraisal, its client and setup.
    expect("create", run(*d, "appraisal", "create", "Hartley", "--description", "Estate of J. Hartley")[0] == 0)
    got, rc, err = one(*d, "appraisal", "set", "Hartley", "firstname=Joan", "lastname=Hartley",
                       "address1=12 Harbor Road", "city=Camden", "state=ME", "zip=04843", "eff_date=2026-12-01",
                       "insp_date=2026-11-20", "cpurp=Estate settlement", "cint_use=Estate tax return",
                       "cint_usr=The executor", "cpremise=Fair Market Value", "appr_type=Fair Market Value",
                       "setup.use_cat=yes", "draftmode=no", "p_images=yes", "print_com=yes", "p_set=yes")
    expect("appraisal set", rc == 0 and got["client"]["lastname"] == "Hartley" and
           got["setup"]["appr_type"] == "Fair Market Value" and got["client"]["eff_date"] == "2026-12-01", err)
    got, rc, err = one(*d, "appraisal", "set", "Hartley", "nextserial=1")
    expect("the numbers stay the program's", rc == 1 and err.startswith("Error 12: nextserial:"), err)
    got, rc, err = one(*d, "appraisal", "set", "Hartley", "eff_date=yesterday")
    expect("a date checked", rc == 1 and err.startswith("Error 9: eff_date:"), err)

    # Groupings.
    rc, out, err = run(*d, "groupings", "--appraisal", "Hartley", "add", "category", "Scientific Instruments",
                       "--description", "Barometers, sextants and the like")
    expect("a category added", rc == 0 and lines(out)[0]["name"] == "Scientific Instruments", err)
    rc, out, err = run(*d, "groupings", "--appraisal", "Hartley", "add", "category", "scientific instruments")
    expect("not twice", rc == 1 and err.startswith("Error 7:"), err)
    rc, out, err = run(*d, "groupings", "--appraisal", "Hartley", "edit", "category", "Scientific Instruments",
                       "--name", "Instruments", "--show", "no")
    expect("renamed and hidden", rc == 0 and lines(out)[0] == {"level": "category", "name": "Instruments",
                                                                 "description": "Barometers, sextants and the like",
                                                                 "show": False}, out + err)
    rc, out, err = run(*d, "groupings", "--appraisal", "Hartley", "delete", "category", "Instruments")
    expect("deleted", rc == 0, err)
    rc, out, err = run(*d, "groupings", "--appraisal", "Hartley", "list", "category")
    listed = [g["name"] for g in lines(out)] if rc == 0 else []
    expect("the list", "Instruments" not in listed and "Silver" in listed, listed)

    # The register.
    rc, out, err = run(*d, "register", "set", "Hartley", "include=no", "show=yes")
    expect("register set", rc == 0 and lines(out)[0]["include"] is False, err)
    rc, out, err = run(*d, "register", "set", "Hartley", "colour=red")
    expect("register refuses a field", rc == 1 and err.startswith("Error 12:"), err)
    rc, out, err = run(*d, "register", "list")
    expect("register list", rc == 0 and [r["name"] for r in lines(out)] == ["Sample", "Hartley"], out)

    # Twelve objects with pictures, a set and comparables.
    obj = [*d, "objects", "--appraisal", "Hartley"]
    names = ["Georgian silver teapot", "Pair of Staffordshire dogs", "Oil on canvas, harbour scene",
             "Chippendale side chair", "Regency card table", "Sextant by Spencer, Browning", "Tall case clock",
             "Hooked rug", "Pewter charger", "Cut glass decanter", "Brass telescope", "Flatware service"]
    colours = ["steelblue", "sienna", "seagreen", "goldenrod", "slategray", "teal", "maroon", "olive", "navy",
               "orchid", "peru", "gray"]
    for i, (name, colour) in enumerate(zip(names, colours)):
        got, rc, err = one(*obj, "add", f"idxentry={name}", f"descriptio={name}, described for the report.",
                           "category=Silver" if i == 0 else "category=Paintings" if i == 2 else "category=",
                           "quantity=1", f"val_each={(i + 1) * 100}", "use_calc=yes", "condition=Good.")
        expect(f"object {i + 1}", rc == 0 and got["object"]["id"] == i + 1, err)
        picture = os.path.join(tmp, f"object{i + 1}.jpg")
        subprocess.run(["convert", "-size", "640x480", f"xc:{colour}", picture], check=True)
        got, rc, err = one(*obj, "picture", str(i + 1), "1", picture)
        expect(f"object {i + 1}'s picture", rc == 0 and got["object"]["image1"], err)
    for desc, qty, each in (("Dinner forks", 12, 40), ("Soup spoons", 8, 35)):
        got, rc, err = one(*obj, "set", "12", "add", f"desc={desc}", f"quantity={qty}", f"priceeach={each}")
    expect("the set's totals", rc == 0 and got["object"]["value"] == "760.0000" and got["object"]["quantity"] == 20,
           err)
    for name, value in (("Bonhams, London, lot 212", 1800), ("Skinner, Boston, lot 45", 1650)):
        got, rc, err = one(*obj, "comparable", "1", "add", f"name={name}", f"value={value}", "valuetype=Auction",
                           "date=2026-06-01")
    expect("two comparables", rc == 0 and len(got["comparables"]) == 2, err)

    # The quality check, and the report.
    rc, out, err = run(*d, "quality-check", "--appraisal", "Hartley")
    findings = lines(out) if out.strip() else []
    expect("quality-check prints its findings and fails on them", (rc == 0) == (findings == []) and
           all("issue" in f for f in findings), out + err)
    rc, out, err = run(*d, "quality-check", "--appraisal", "Hartley", "extra")
    expect("quality-check usage", rc == 2, err)
    pdf = os.path.join(tmp, "Hartley.pdf")
    rc, out, err = run(*d, "report", "--appraisal", "Hartley", "--pdf", pdf)
    got = lines(out)[0] if rc == 0 else {}
    expect("the report", rc == 0 and got.get("pages", 0) >= 12, out + err)
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
    for needle in ("Joan", "Hartley", "Harbor Appraisals", "Robin Vale", "Georgian silver teapot", "Flatware service",
                   "Bonhams, London, lot 212", "Dinner forks", "Fair Market Value"):
        expect(f"the report shows {needle}", needle in text, "")
    images = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True).stdout
    expect("the report carries the pictures", len(images.splitlines()) - 2 >= 12, images[-400:])

finish()
