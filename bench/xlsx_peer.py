#!/usr/bin/python3
"""The export benchmark's peer: Python's XlsxWriter in constant-memory mode
writing the workbook the program wrote (its sheets and cells, the first row
in bold, numbers with two decimals).

    xlsx_peer.py dump WORKBOOK.xlsx CELLS.json   the cells of our workbook, read once (not timed)
    xlsx_peer.py write CELLS.json OUT.xlsx        the peer's run: prints its seconds (loading the cells
                                                  included) and its process's peak MB
"""
import json
import sys
import time

if sys.argv[1] == "dump":
    import openpyxl
    wb = openpyxl.load_workbook(sys.argv[2], read_only=True)
    sheets = [[ws.title, [list(row) for row in ws.iter_rows(values_only=True)]] for ws in wb.worksheets]
    with open(sys.argv[3], "w") as f:
        json.dump(sheets, f, default=str)
    sys.exit(0)

import xlsxwriter  # noqa: E402

start = time.perf_counter()
with open(sys.argv[2]) as f:
    sheets = json.load(f)
wb = xlsxwriter.Workbook(sys.argv[3], {"constant_memory": True})
bold = wb.add_format({"bold": True})
money = wb.add_format({"num_format": "#,##0.00"})
for name, rows in sheets:
    ws = wb.add_worksheet(name[:31])
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is None:
                continue
            if r == 0:
                ws.write_string(r, c, str(v), bold)
            elif isinstance(v, bool):
                ws.write_boolean(r, c, v)
            elif isinstance(v, (int, float)):
                ws.write_number(r, c, v, money if isinstance(v, float) else None)
            else:
                ws.write_string(r, c, str(v))
wb.close()
seconds = time.perf_counter() - start
import resource  # noqa: E402
# Seconds, and the process's peak memory in MB (the interpreter's own included).
print(seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024)
