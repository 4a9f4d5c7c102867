#!/usr/bin/env python3
"""Writes the object-detail layouts of report formats B to H, vehicle, aircraft
and the condensed table into src/reports/layouts/ (format A is drawn by hand).

The layouts are data: edit this script and run it again, or edit a JSON file
directly (an installation's own copy in its reports folder always wins).
"""
import json
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "src", "reports", "layouts")
FACE = "Times New Roman"
W = 504  # usable width between 54-point margins

FIELDS = ["type", "material", "date", "origin", "maker", "inscript", "title", "subject", "descriptio",
          "features", "provenance", "condition", "measure"]
OBJECT_ID = "IIF(?_useitems, 'Item #: ', 'Object ID: ') + IIF(?_usenumber, ALLTRIM(id_own), LTRIM(STR(id)))"
OBJECT_NO = "IIF(?_usenumber, ALLTRIM(id_own), LTRIM(STR(id)))"
NAME = "IIF(EMPTY(idxentry), LEFT(type, 100), idxentry)"


def font(size=10, bold=False, italic=False):
    return {"family": FACE, "size": size, "bold": bold, "italic": italic}


def field(x, y, w, h, expr, size=10, bold=False, italic=False, align="left", stretch=False, when=None, template=None):
    e = {"type": "field", "x": x, "y": y, "width": w, "height": h, "expression": expr, "align": align,
         "stretch": stretch, "font": font(size, bold, italic)}
    if when:
        e["printWhen"] = when
    if template:
        e["template"] = template
    return e


def text(x, y, w, h, t, size=10, bold=False, italic=False, align="left"):
    return {"type": "text", "x": x, "y": y, "width": w, "height": h, "text": t, "align": align,
            "font": font(size, bold, italic)}


def line(x, y, w, width=0.5):
    return {"type": "line", "x": x, "y": y, "width": w, "height": 0, "lineWidth": width}


def picture(x, y, w, h, expr):
    return {"type": "picture", "x": x, "y": y, "width": w, "height": h, "expression": expr,
            "printWhen": "!EMPTY(%s)" % expr}


INDEX = {"type": "call", "x": 0, "y": 0, "width": 0, "height": 0, "command": "indexupdate"}


def page_header():
    return {"height": 50, "elements": [
        field(0, 0, W, 19, "?_reporttitle", 13, True, align="center"),
        field(0, 18, 330, 15, "'Prepared for ' + ?_client", 9, italic=True),
        field(330, 18, W - 330, 15, "?_alt_date", 9, italic=True, align="right"),
        line(0, 38, W, 1.5)]}


def page_footer():
    return {"height": 24, "elements": [
        line(0, 2, W),
        field(0, 8, 250, 14, "?_appraisalid", 8, italic=True),
        field(254, 8, 250, 15, "'Page ' + LTRIM(STR(?_pageno)) + ' of ' + LTRIM(STR(?_pagetotal))", 9, align="right")]}


def title_band(expr="?_ti_det"):
    return {"height": 40, "elements": [field(0, 4, W, 22, expr, 16, True), line(0, 28, W)]}


def base(detail, one_per_page, extra=None):
    d = {"page": {"size": "Letter", "orientation": "portrait", "margins": [54, 54, 54, 54]},
         "font": font(10), "pageHeader": page_header(), "pageFooter": page_footer(), "title": title_band(),
         "detail": detail}
    if one_per_page:
        d["groups"] = [{"expression": "STR(serialno)", "newPage": True}]
    if extra:
        d.update(extra)
    return d


def caption_rows(x, y, cap_w, val_w, fields=FIELDS, row=16, size=10):
    """Caption/value pairs that vanish when the value is empty and grow with their text."""
    out = []
    for f in fields:
        when = "!EMPTY(%s)" % f
        out.append(field(x, y, cap_w, row - 2, "?_lbl_%s" % f, size, True, align="right", when=when))
        out.append(field(x + cap_w + 4, y, val_w, row, f, size, stretch=True, when=when))
        y += row
    return out, y


def values_block(x, y, w, size=10):
    """The primary value and the other valuations in use, right-aligned figures."""
    out = [field(x, y, w - 120, 16, "?_valtype + ':'", size, True, align="right"),
           field(x + w - 114, y, 114, 16, "value", size, True, align="right", template="$999,999,999.99")]
    y += 16
    for i in range(1, 5):
        when = "?_use_val%d" % i
        out.append(field(x, y, w - 120, 16, "?_val%dcaption + ':'" % i, size, align="right", when=when, stretch=True))
        out.append(field(x + w - 114, y, 114, 16, "val%d" % i, size, align="right", template="$999,999,999.99",
                         when=when, stretch=True))
        y += 16
    return out, y


def qty_weight(x, y, w):
    return [field(x, y, w, 14, "'Quantity: ' + LTRIM(STR(quantity))", 9, italic=True, when="quantity > 1"),
            field(x, y + 14, w, 14, "'Weight: ' + LTRIM(STR(weight, 12, 2)) + ' ' + ALLTRIM(wmeas)", 9, italic=True,
                  when="useweight", stretch=True)]


def sets_and_comparables(with_images):
    """Set lines and printed comparables inside the object detail (formats E, F, G)."""
    sets = {"alias": "objectset", "key": "serialno", "childKey": "serialno",
            "header": {"height": 30, "elements": [
                text(20, 6, 300, 15, "Set Details", 10, True), line(20, 22, W - 20),
                text(330, 6, 60, 15, "Qty", 9, True, align="right"),
                text(394, 6, 110, 15, "Price Each", 9, True, align="right")]},
            "detail": {"height": 15, "elements": [
                field(20, 0, 300, 14, "desc", 9, stretch=True),
                field(330, 0, 60, 14, "quantity", 9, align="right", template="999,999"),
                field(394, 0, 110, 14, "priceeach", 9, align="right", template="$999,999,999.99")]},
            "footer": {"height": 6, "elements": []}}
    comp_detail = [field(20, 0, 484 - (110 if with_images else 0), 16, "name", 10, True, stretch=True),
                   field(20, 17, 484 - (110 if with_images else 0), 14, "desc", 9, stretch=True, when="!EMPTY(desc)"),
                   field(20, 32, 200, 14, "IIF(EMPTY(valuetype), 'Value', ALLTRIM(valuetype)) + ':'", 9, True),
                   field(224, 32, 110, 14, "value", 9, True, align="right", template="$999,999,999.99"),
                   field(20, 46, 200, 14, "IIF(EMPTY(date), '', 'Date: ' + DTOC(date))", 9, italic=True,
                         when="!EMPTY(date)")]
    if with_images:
        comp_detail.append(picture(394, 0, 110, 70, "image"))
    comps = {"alias": "comparable", "key": "serialno", "childKey": "serialno", "filter": "print",
             "order": "STR(order, 5)",
             "header": {"height": 30, "elements": [text(20, 6, 300, 15, "Comparables", 10, True), line(20, 22, W - 20)]},
             "detail": {"height": 76 if with_images else 62, "elements": comp_detail},
             "footer": {"height": 6, "elements": []}}
    return [sets, comps]


def format_b(images, one):
    # Picture on the left, the description to its right.
    img_w = 190 if images else 0
    x = img_w + 14 if images else 0
    rows, y = caption_rows(x, 44, 84, W - x - 88)
    els = [line(0, 2, W), field(0, 8, W, 17, OBJECT_ID, 11, True), field(x, 24, W - x, 18, NAME, 12, True, stretch=True)]
    if images:
        els += [picture(0, 28, img_w, 180, "image1"), field(0, 210, img_w, 12, "image1c", 8, italic=True, align="center",
                                                                when="!EMPTY(image1c)")]
    els += rows
    vals, y = values_block(x, y + 6, W - x)
    els += vals + qty_weight(x, y + 2, W - x) + [INDEX]
    return base({"height": max(y + 34, 230 if images else 0), "elements": els}, one)


def format_c(images, one):
    # A large picture across the top, the description in full width below.
    els = [line(0, 2, W), field(0, 8, W, 17, OBJECT_ID, 11, True), field(0, 24, W, 18, NAME, 13, True, stretch=True)]
    y = 46
    if images:
        h = 300 if one else 200
        els += [picture(52, y, W - 104, h, "image1"),
                field(0, y + h + 2, W, 12, "image1c", 8, italic=True, align="center", when="!EMPTY(image1c)")]
        y += h + 16
    rows, y = caption_rows(0, y, 110, W - 114)
    vals, y = values_block(W - 300, y + 6, 300)
    els += rows + vals + qty_weight(0, y + 2, W) + [INDEX]
    return base({"height": y + 34, "elements": els}, one)


def format_d(images, one):
    # Compact: the fields run together as one paragraph, figures in a right column.
    para = " + ".join("IIF(EMPTY(%s), '', ALLTRIM(?_lbl_%s) + ' ' + ALLTRIM(%s) + '   ')" % (f, f, f) for f in FIELDS)
    text_w = W - 130 - (96 if images else 0)
    els = [line(0, 2, W), field(0, 6, 80, 15, OBJECT_NO, 10, True),
           field(84, 6, text_w - 84, 16, NAME, 10, True, stretch=True),
           field(84, 22, text_w - 84, 14, para, 9, stretch=True),
           field(W - 120, 6, 120, 15, "value", 10, True, align="right", template="$999,999,999.99"),
           field(W - 120, 21, 120, 12, "?_valtype", 8, italic=True, align="right"),
           INDEX]
    if images:
        els.append(picture(text_w + 6, 6, 86, 70, "image1"))
    return base({"height": 80 if images else 42, "elements": els}, one)


def format_e(images, one):
    d = format_b(images, one)
    d["subDetails"] = sets_and_comparables(images)
    return d


def format_f(images):
    d = format_c(images, True)
    d["subDetails"] = sets_and_comparables(images)
    return d


def format_g(images):
    # By chapter: each chapter starts a page under its name; sets and comparables inside.
    d = format_b(images, False)
    d["groups"] = [{"expression": "chapter", "newPage": True,
                    "header": {"height": 30, "elements": [
                        field(0, 4, W, 20, "?_grp_chap + ': ' + IIF(EMPTY(chapter), 'None', ALLTRIM(chapter))", 14, True),
                        line(0, 26, W, 1)]}}]
    d["subDetails"] = sets_and_comparables(images)
    return d


def table_header(columns):
    """The page header of the table formats: the report's header, the section's
    title and the column captions, on every page."""
    return {"height": 92, "elements": page_header()["elements"] + [
        field(0, 44, W, 22, "?_ti_det", 16, True)] + columns + [line(0, 89, W)]}


def format_h(images, one):
    # A table: number, picture, description, value.
    pic = 90 if images else 0
    desc_x = 60 + (pic + 8 if images else 0)
    desc_w = W - desc_x - 124
    para = " + ".join("IIF(EMPTY(%s), '', ALLTRIM(%s) + '  ')" % (f, f) for f in ["material", "date", "maker", "descriptio",
                                                                                    "condition", "measure"])
    header = table_header([text(0, 74, 56, 14, "No.", 9, True), text(desc_x, 74, desc_w, 14, "Description", 9, True),
                           field(W - 120, 74, 120, 14, "?_valtype", 9, True, align="right")])
    els = [field(0, 4, 56, 14, OBJECT_NO, 10, True), field(desc_x, 4, desc_w, 15, NAME, 10, True, stretch=True),
           field(desc_x, 19, desc_w, 14, para, 9, stretch=True),
           field(W - 120, 4, 120, 15, "value", 10, align="right", template="$999,999,999.99"), INDEX,
           line(0, (pic + 10) if images else 38, W, 0.25)]
    if images:
        els.append(picture(60, 4, pic, pic, "image1"))
    d = base({"height": (pic + 12) if images else 40, "elements": els}, one)
    d["pageHeader"] = header
    del d["title"]
    return d


def format_vehicle():
    # Every descriptive and flex field with its label; six pictures, three to a row.
    els = [line(0, 2, W), field(0, 8, W, 17, OBJECT_ID, 11, True), field(0, 24, W, 18, NAME, 13, True, stretch=True)]
    rows, y = caption_rows(0, 46, 120, W - 124, FIELDS + ["flex%d" % i for i in range(1, 9)])
    els += rows
    vals, y = values_block(W - 300, y + 6, 300)
    els += vals
    y += 10
    for i in range(6):
        col, r = i % 3, i // 3
        x = col * 170
        els.append(picture(x, y + r * 140, 164, 120, "image%d" % (i + 1)))
        els.append(field(x, y + r * 140 + 122, 164, 12, "image%dc" % (i + 1), 8, italic=True, align="center",
                         when="!EMPTY(image%dc)" % (i + 1)))
    els.append(INDEX)
    return base({"height": y + 284, "elements": els}, True)


def format_aircraft(images):
    d = format_c(images, True)
    d["subDetails"] = [{"alias": "objectval", "key": "serialno", "childKey": "serialno",
                        "header": {"height": 30, "elements": [text(0, 6, 300, 15, "Value Adjustments", 10, True),
                                                              line(0, 22, W)]},
                        "detail": {"height": 15, "elements": [
                            field(0, 0, 90, 14, "type", 9, italic=True),
                            field(94, 0, 290, 14, "desc", 9, stretch=True),
                            field(W - 120, 0, 120, 14, "priceeach", 9, align="right", template="$999,999,999.99")]},
                        "footer": {"height": 6, "elements": []}}]
    return d


def inventory(images):
    # The condensed table: one line per object, a total at the end.
    pic = 54 if images else 0
    x = 58 + (pic + 6 if images else 0)
    desc_w = W - x - 170
    header = table_header([text(0, 74, 54, 14, "No.", 9, True), text(x, 74, desc_w, 14, "Description", 9, True),
                           text(W - 166, 74, 40, 14, "Qty", 9, True, align="right"),
                           field(W - 120, 74, 120, 14, "?_valtype", 9, True, align="right")])
    els = [field(0, 3, 54, 14, OBJECT_NO, 9, True), field(x, 3, desc_w, 14, NAME, 9, stretch=True),
           field(W - 166, 3, 40, 14, "quantity", 9, align="right", template="99,999"),
           field(W - 120, 3, 120, 14, "value", 9, align="right", template="$999,999,999.99"), INDEX]
    if images:
        els.append(picture(58, 2, pic, pic, "image1"))
    d = base({"height": (pic + 6) if images else 18, "elements": els}, False)
    d["pageHeader"] = header
    del d["title"]
    d["variables"] = [{"name": "total", "expression": "value", "kind": "sum"},
                      {"name": "objects", "kind": "count"}]
    d["summary"] = {"height": 40, "elements": [
        line(0, 4, W, 1), field(0, 10, 300, 15, "'Total of ' + LTRIM(STR(?objects)) + ' objects'", 10, True),
        field(W - 160, 10, 160, 15, "?total", 10, True, align="right", template="$999,999,999.99")]}
    return d


def main():
    made = {}
    for letter, fn in (("b", format_b), ("c", format_c), ("d", format_d), ("e", format_e), ("h", format_h)):
        for images in (True, False):
            for one in (True, False):
                made["%s-%s%s" % (letter, "one" if one else "cont", "-image" if images else "")] = fn(images, one)
    for images in (True, False):
        suffix = "-image" if images else ""
        made["f-one" + suffix] = format_f(images)
        made["g-one-chapter" + suffix] = format_g(images)
        made["aircraft" + suffix] = format_aircraft(images)
        made["inventory_list" + ("_image" if images else "")] = inventory(images)
    made["vehicle"] = format_vehicle()
    for name, layout in made.items():
        with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(layout, f, indent=1)
            f.write("\n")
    print("\n".join(sorted(made)))


if __name__ == "__main__":
    main()
