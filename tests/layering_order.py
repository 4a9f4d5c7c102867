#!/usr/bin/env python3
"""The subsystems keep their floors: every include from one subsystem's folder
into another's (logic and forms alike) goes downward in tests/layering_order.txt,
so no two subsystems depend on each other. An upward include fails with its files."""
import importlib.util
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
spec = importlib.util.spec_from_file_location("house", os.path.join(ROOT, "tools", "house-report.py"))
house = importlib.util.module_from_spec(spec)
spec.loader.exec_module(house)


def lines(name):
    with open(os.path.join(ROOT, "tests", name), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield line


floor = {}
for n, line in enumerate(lines("layering_order.txt")):
    for s in line.split():
        floor[s] = n

edges = house.include_graph()
failed = False
unknown = sorted({s for a in edges for s in [a, *edges[a]] if s and s not in floor})
for s in unknown:
    print(f"subsystem {s} has no floor in tests/layering_order.txt")
    failed = True


def files(a, b):
    return [house.rel(p) for p in house.sources(house.SRC)
            if house.subsystem(p) == a
            and re.search(r'#include\s+"' + re.escape(b) + r'/', open(p, encoding="utf-8", errors="replace").read())]


upward = {(a, b) for a in edges for b in edges[a] if a and a in floor and b in floor and floor[b] >= floor[a]}
for a, b in sorted(upward):
    print(f"upward include: {a} -> {b} ({', '.join(files(a, b))})")
    failed = True
if failed:
    print("A subsystem includes only from the floors below its own (tests/layering_order.txt); a form that "
          "must compose a higher one asks for it through a command.")
    sys.exit(1)
print(f"layering: {sum(len(v) for v in edges.values())} includes between subsystems, all downward")
