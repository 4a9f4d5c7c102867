#!/usr/bin/python3
"""Compound indexes written by curavel-cli (built at once and then kept up to
date through thousands of appends) are read by an independent CDX reader, Perl's
XBase::Index from Debian, with the same keys in the same order.

usage: perl_cdx_test.py PATH/TO/curavel-cli
"""
import datetime
import json
import os
import random
import subprocess
import sys
import tempfile

CLI = sys.argv[1]
failures = []

PERL_READER = r'''
use XBase::Index;
my ($file, $tag, $type) = @ARGV;
my $i = new XBase::Index($file, "tag" => $tag, "type" => $type) or die XBase::Index->errstr;
$i->prepare_select;
while (my ($k, $v) = $i->fetch) { print "$k\t$v\n"; }
'''


def cli(*args, stdin=None):
    r = subprocess.run([CLI, "table", *args], input=stdin, capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit(f"curavel-cli table {' '.join(args)} failed: {r.stderr.strip()}")
    return r.stdout


def perl_entries(cdx, tag, type_letter):
    r = subprocess.run(["perl", "-e", PERL_READER, cdx, tag, type_letter], capture_output=True,
                       text=True, encoding="latin-1")
    if r.returncode != 0:
        raise SystemExit(f"XBase::Index could not read tag {tag}: {r.stderr.strip()}")
    out = []
    for line in r.stdout.splitlines():
        k, v = line.rsplit("\t", 1)
        out.append((k, int(v)))
    return out


def rows(rng, n):
    for _ in range(n):
        yield {
            "name": rng.choice(["Vase", "chair", "TABLE", "Ring", "bowl", "", "Silver set"]) + str(rng.randint(0, 300)),
            "price": round(rng.uniform(-5000, 5000), 2),
            "born": "%04d-%02d-%02d" % (rng.randint(1850, 2030), rng.randint(1, 12), rng.randint(1, 28)),
            "_deleted": rng.random() < 0.1,
        }


def jdn(iso):
    d = datetime.date.fromisoformat(iso)
    return d.toordinal() + 1721425


with tempfile.TemporaryDirectory() as tmp:
    t = os.path.join(tmp, "objects.dbf")
    rng = random.Random(11)
    cli("create", t, "name C(16), price N(10,2), born D")
    cli("load", t, stdin="".join(json.dumps(r) + "\n" for r in rows(rng, 1500)))
    cli("index", t, "name", "UPPER(name)")
    cli("index", t, "price", "price")
    cli("index", t, "born", "born")
    cli("index", t, "dear", "price", "--for", "price > 1000")
    cli("index", t, "cheapfirst", "price", "--descending")
    # thousands of appends after the tags exist: nodes split, keys are inserted one by one
    cli("load", t, stdin="".join(json.dumps(r) + "\n" for r in rows(rng, 3500)))
    verify = subprocess.run([CLI, "table", "verify", t], capture_output=True, text=True)
    if verify.returncode != 0:
        failures.append("verify: " + verify.stdout.strip())

    records = [json.loads(line) for line in cli("dump", t, "--deleted").splitlines()]
    cdx = os.path.join(tmp, "objects.cdx")
    expected = {
        "NAME": ("C", sorted((r["name"].upper(), r["_recno"]) for r in records)),
        "PRICE": ("N", sorted((r["price"], r["_recno"]) for r in records)),
        "BORN": ("N", sorted((jdn(r["born"]), r["_recno"]) for r in records)),
        "DEAR": ("N", sorted((r["price"], r["_recno"]) for r in records if r["price"] > 1000)),
        # a descending tag is stored in ascending order
        "CHEAPFIRST": ("N", sorted((r["price"], r["_recno"]) for r in records)),
    }
    for tag, (type_letter, want) in expected.items():
        got = perl_entries(cdx, tag, type_letter)
        if type_letter == "C":
            got = [(k.rstrip(" "), n) for k, n in got]
        else:
            got = [(float(k), n) for k, n in got]
            want = [(float(k), n) for k, n in want]
        if len(got) != len(want):
            failures.append(f"tag {tag}: XBase::Index reads {len(got)} keys, the table has {len(want)}")
            continue
        bad = [i for i, (g, w) in enumerate(zip(got, want)) if g[1] != w[1] or abs(g[0] - w[0]) > 1e-9
               if type_letter != "C"] if type_letter != "C" else [i for i, (g, w) in enumerate(zip(got, want)) if g != w]
        if bad:
            i = bad[0]
            failures.append(f"tag {tag}: {len(bad)} entries differ, first at {i}: read {got[i]!r}, want {want[i]!r}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("perl cdx interop ok")
