#!/usr/bin/env python3
"""Writes the object-detail layouts of report formats B to H, vehicle, aircraft
and the condensed table into src/store/layouts/ (format A is drawn by hand).

The layouts are data: edit this script and run it again, or edit a JSON file
directly (an installation's own copy in its reports folder always wins).
"""
import json
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "src", "store", "layouts")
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


# ---- the layouts built into the program (src/reportengine/builtin/, compiled in)

BUILTIN = os.path.join(os.path.dirname(__file__), "..", "src", "reportengine", "builtin")
BW = 540  # 7.5 inches


def arial(size=10, bold=False, italic=False):
    return {"family": "Arial", "size": size, "bold": bold, "italic": italic}


def afield(x, y, w, h, expr, size=10, bold=False, italic=False, align="left", stretch=False, when=None, template=None):
    e = field(x, y, w, h, expr, size, bold, italic, align, stretch, when, template)
    e["font"] = arial(size, bold, italic)
    return e


def atext(x, y, w, h, t, size=10, bold=False, italic=False, align="left"):
    e = text(x, y, w, h, t, size, bold, italic, align)
    e["font"] = arial(size, bold, italic)
    return e


def ruled_title(title_expr, size, extra=(), height=None):
    """Two thin rules, the bold title, the print date in italics, two more rules."""
    els = [line(0, 0, BW, 0.5), line(0, 3, BW, 0.5),
           afield(0, 8, BW - 140, size + 6, title_expr, size, True),
           afield(BW - 140, 10, 140, 14, "DTOC(DATE())", 9, italic=True, align="right")]
    y = 8 + size + 10
    for e in extra:
        e = dict(e)
        e["y"] = y
        els.append(e)
        y += e["height"]
    els += [line(0, y + 2, BW, 0.5), line(0, y + 5, BW, 0.5)]
    return {"height": height or (y + 10), "elements": els}


def page_no_footer():
    return {"height": 18, "elements": [afield(0, 4, 200, 14, "'Page ' + LTRIM(STR(?_pageno))", 9, italic=True)]}


def builtin_page(font_family="Arial"):
    return {"page": {"size": "Letter", "orientation": "portrait", "margins": [36, 36, 36, 36]},
            "font": {"family": font_family, "size": 10}}


def verify_layout():
    d = builtin_page()
    d["title"] = ruled_title("'Appraisal Verification Report'", 16, [
        afield(0, 0, BW, 16, "'For ' + ?_folder + ' Appraisal'", 11),
        afield(0, 0, BW, 16, "'This report lists all objects that may have a potential of missing data that could "
                             "affect the appraisal report.'", 9, italic=True, stretch=True)])
    d["pageHeader"] = {"height": 24, "elements": [
        line(0, 0, BW, 0.5), atext(0, 5, 100, 14, "Object ID", 10, True),
        atext(110, 5, 430, 14, "Verification Message", 10, True), line(0, 21, BW, 0.5)]}
    d["detail"] = {"height": 16, "elements": [
        afield(0, 1, 100, 14, "IIF(?_usenumber, ALLTRIM(id_own), LTRIM(STR(id)))"),
        afield(110, 1, 430, 14, "error", stretch=True)]}
    d["pageFooter"] = page_no_footer()
    return d


def todo_layout():
    d = builtin_page()
    d["title"] = ruled_title("'TO DO REPORT'", 14)
    rows = [("Name:", "todoname"), ("Owner:", "owner"), ("Due Date:", "date"), ("Status:", "status")]
    els, y = [], 4
    for cap, f in rows:
        els += [atext(0, y, 80, 14, cap, 10, True, align="right"), afield(86, y, 454, 14, f)]
        y += 16
    els += [atext(0, y, 80, 14, "Todo:", 10, True, align="right"), afield(86, y, 454, 14, "todo", stretch=True),
            line(0, y + 20, BW, 0.5)]
    d["detail"] = {"height": y + 24, "elements": els}
    d["pageFooter"] = page_no_footer()
    return d


def stats_layout():
    d = builtin_page()
    d["title"] = {"height": 34, "elements": [
        afield(0, 4, BW - 140, 18, "'Counts by Appraiser - ' + ?_folder", 13, True),
        afield(BW - 140, 6, 140, 14, "DTOC(DATE())", 9, italic=True, align="right")]}
    d["pageHeader"] = {"height": 24, "elements": [
        atext(0, 4, 260, 14, "Appraiser", 10, True), atext(270, 4, 130, 14, "# of Objects Assigned", 10, True, align="right"),
        atext(410, 4, 130, 14, "# of Objects Complete", 10, True, align="right"), line(0, 21, BW, 0.5)]}
    d["detail"] = {"height": 20, "elements": [
        afield(0, 2, 260, 16, "IIF(EMPTY(appraiser), 'Not Assigned', appraiser)", 12, True),
        afield(270, 2, 130, 16, "count", align="right", template="99999999"),
        afield(410, 2, 130, 16, "complete", align="right", template="999999")]}
    d["variables"] = [{"name": "counts", "expression": "count", "kind": "sum"},
                      {"name": "completes", "expression": "complete", "kind": "sum"}]
    d["summary"] = {"height": 28, "elements": [
        line(0, 2, BW, 0.5), atext(0, 8, 260, 16, "Totals:", 12, True),
        afield(270, 8, 130, 16, "?counts", align="right", template="99999999"),
        afield(410, 8, 130, 16, "?completes", align="right", template="999999")]}
    d["pageFooter"] = page_no_footer()
    return d


def images_header():
    return {"height": 112, "elements": [
        picture(0, 0, BW, 44, "?_banner"),
        field(0, 46, BW, 20, "?_imagestitle", 16, True),
        field(0, 66, BW, 14, "'Prepared for ' + ?_client", 9, italic=True, when="?_prepared"),
        field(0, 80, BW, 14, "?_appraisalid", 9, italic=True, when="?_showappid"),
        field(0, 94, BW, 14, "'Report Date: ' + ?_alt_date", 9),
        line(0, 109, BW, 1)]}


def images_alone(nine):
    d = builtin_page("Times New Roman")
    d["pageHeader"] = images_header()
    if nine:
        d["columns"] = 3
        d["detail"] = {"height": 196, "elements": [
            field(0, 4, 176, 13, "IIF(?_usenumber, IIF(?_useitems, 'Image of Item #:', 'Image of Object ID #:') + "
                                 "ALLTRIM(obj_link_o), IIF(NVL(obj_link, 0) > 0, 'Image of Object ID #: ' + "
                                 "LTRIM(STR(obj_link)), ''))", 8, True, align="center"),
            field(0, 18, 176, 24, "LEFT(caption, 50)", 8, italic=True, align="center", stretch=True),
            picture(16, 44, 144, 144, "image_loc")]}
    else:
        d["detail"] = {"height": 300, "elements": [
            picture(0, 8, 180, 280, "image_loc"),
            field(196, 8, BW - 196, 16, "IIF(NVL(obj_link, 0) > 0, 'Image of # ' + IIF(?_usenumber, ALLTRIM(obj_link_o), "
                                        "LTRIM(STR(obj_link))), '')", 11, True),
            field(196, 26, BW - 196, 14, "caption", 8, italic=True, stretch=True)]}
    d["pageFooter"] = {"height": 18, "elements": [field(0, 4, 200, 14, "'Page ' + LTRIM(STR(?_pageno))", 9, italic=True)]}
    return d


def single_object():
    d = builtin_page("Times New Roman")
    d["pageHeader"] = {"height": 122, "elements": [
        picture(0, 0, BW, 44, "?_banner"),
        field(0, 46, BW - 150, 18, "?_reporttitle", 14),
        field(BW - 150, 48, 150, 14, "DTOC(DATE())", 9, italic=True, align="right"),
        field(0, 66, BW, 13, "'Prepared for ' + ?_client", 9, when="?_prepared"),
        field(0, 79, BW, 13, "?_appraisalid", 9, when="?_showappid"),
        line(0, 95, BW, 2),
        field(0, 101, BW, 17, "IIF(?_useitems, 'Item #: ', 'Object ID: ') + IIF(?_usenumber, ALLTRIM(id_own), LTRIM(STR(id)))",
              12, True, when=".NOT. ?_usealt")]}
    cap_w, val_x, val_w = 94, 100, 440
    els, y = [], 2

    def row(caption_expr, expr, when, size=10, bold=False, template=None):
        nonlocal y
        els.append(field(0, y, cap_w, 14, caption_expr, size, True, align="right", when=when))
        els.append(field(val_x, y, val_w, 15, expr, size, bold, stretch=True, when=when, template=template))
        y += 16

    # The values, bold.
    row("?_valtype + ':'", "value", "?_values", 11, True, "999,999,999.99")
    for i in range(1, 5):
        row("?_val%dcaption + ':'" % i, "val%d" % i, "?_values .AND. ?_use_val%d" % i, 11, True,
            "999,999,999.99" if i < 3 else "$99,999,999.99")
    row("?_grp_cat + ':'", "category", "!EMPTY(category)")
    els.append(field(300, y - 16, 240, 15, "'Weight in ' + ALLTRIM(wmeas) + ': ' + LTRIM(STR(weight, 9, 2))", 10,
                     when="useweight .AND. !EMPTY(category)"))
    row("?_grp_scat + ':'", "subcat", "?_usesub .AND. !EMPTY(subcat)")
    els.append(field(300, y - 16, 240, 15, "'Quantity: ' + LTRIM(STR(quantity))", 10, when="?_qty .AND. ?_usesub .AND. !EMPTY(subcat)"))
    row("?_grp_chap + ':'", "chapter", "?_usechap .AND. !EMPTY(chapter)")
    for f in FIELDS:
        row("?_lbl_%s" % f, f, "!EMPTY(%s)" % f)
    any_image = "!EMPTY(image1) .OR. !EMPTY(image2) .OR. !EMPTY(image3)"
    els.append(field(0, y + 6, BW, 16, "'Images for ' + IIF(?_useitems, 'Item # ', 'Object ID ') + "
                                       "IIF(?_usenumber, ALLTRIM(id_own), LTRIM(STR(id)))", 10, True, stretch=True, when=any_image))
    y += 24
    for i in range(3):
        x = i * 180
        els.append(field(x, y, 170, 12, "image%dc" % (i + 1), 8, italic=True, align="center",
                         when="!EMPTY(image%dc)" % (i + 1)))
        els.append(picture(x, y + 14, 170, 150, "image%d" % (i + 1)))
    y += 170
    for i in range(1, 5):
        row("?_lbl_flex%d" % i, "flex%d" % i, "!EMPTY(flex%d)" % i, 9)
    d["detail"] = {"height": y + 4, "elements": els}
    d["groups"] = [{"expression": "STR(serialno)", "newPage": True}]
    d["pageFooter"] = {"height": 18, "elements": [field(0, 4, 200, 14, "'Page ' + LTRIM(STR(?_pageno))", 9, italic=True)]}
    return d


def chain_end():
    d = builtin_page("Times New Roman")
    d["pageHeader"] = {"height": 0, "elements": []}
    d["detail"] = {"height": 0, "elements": []}
    d["pageFooter"] = {"height": 0, "elements": []}
    return d


def builtins():
    made = {"verify": verify_layout(), "todo": todo_layout(), "stats2": stats_layout(),
            "imagesummaryalone": images_alone(False), "imagesummary1alone": images_alone(True),
            "singleobject": single_object(), "AppraisalReport": chain_end()}
    os.makedirs(BUILTIN, exist_ok=True)
    for name, layout in made.items():
        with open(os.path.join(BUILTIN, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(layout, f, indent=1)
            f.write("\n")
    with open(os.path.join(BUILTIN, "builtin.qrc"), "w", encoding="utf-8") as f:
        f.write("<RCC>\n  <qresource prefix=\"/builtin\">\n")
        for name in sorted(made):
            f.write("    <file>%s.json</file>\n" % name)
        f.write("  </qresource>\n</RCC>\n")


builtins()
