#!/usr/bin/env python3
"""No new include between subsystems: the includes from one subsystem's folder
into another's are those recorded in tests/layering_edges.txt, where the ones
that still go upward wait to be taken out. A new edge fails with its files; an
edge that is gone is named so the list can shrink."""
import importlib.util
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
spec = importlib.util.spec_from_file_location("house", os.path.join(ROOT, "tools", "house-report.py"))
house = importlib.util.module_from_spec(spec)
spec.loader.exec_module(house)

recorded = set()
with open(os.path.join(ROOT, "tests", "layering_edges.txt"), encoding="utf-8") as f:
    for line in f:
        line = line.split("#", 1)[0].strip()
        if line:
            a, b = (x.strip() for x in line.split("->"))
            recorded.add((a, b))

edges = house.include_graph()
now = {(a or "(top)", b) for a in edges for b in edges[a]}
new = sorted(now - recorded)
gone = sorted(recorded - now)
for a, b in gone:
    print(f"gone (delete it from tests/layering_edges.txt): {a} -> {b}")
if new:
    for a, b in new:
        files = []
        for path in house.sources(house.SRC):
            if house.subsystem(path) == (a if a != "(top)" else "") and re.search(
                    r'#include\s+"' + re.escape(b) + r'/', open(path, encoding="utf-8", errors="replace").read()):
                files.append(house.rel(path))
        print(f"new include between subsystems: {a} -> {b} ({', '.join(files)})")
    print("Keep to the subsystems' order (docs/architecture.md, the map); an edge that must be is added to "
          "tests/layering_edges.txt with why.")
    sys.exit(1)
print(f"layering: {len(now)} edges between subsystems, none new")
