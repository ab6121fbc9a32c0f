"""A user's report template made with openpyxl, holding what users add to
templates (a comment, data validation, conditional formatting, frozen panes,
defined names and a print area, a picture, merges, formula totals), and a dump
of such a file for the C++ tests to compare before and after a fill.

    user_template.py make PATH
    user_template.py dump PATH    -> JSON on stdout
"""
import hashlib
import json
import re
import struct
import sys
import zipfile
import zlib
from xml.etree import ElementTree

import openpyxl
from openpyxl.comments import Comment
from openpyxl.drawing.image import Image
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Font, PatternFill
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation


def tiny_png():
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)
    pixels = zlib.compress(b"\x00\xff\x00\x00\xff\x00\x00" * 2)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) + chunk(b"IEND", b"")


class Png(Image):
    """A picture from bytes, without the imaging library openpyxl would ask for."""

    def __init__(self, data):
        self.ref = None
        self.data = data
        self.width, self.height = 2, 2
        self.format = "png"

    def _data(self):
        return self.data


def make(path):
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = "月报"
    ws["A1"] = "收入月报"
    ws["A1"].font = Font(name="宋体", size=16, bold=True)
    ws.merge_cells("A1:D1")
    ws["A1"].comment = Comment("本表由财务科填写", "会计")
    for row, (code, name) in enumerate(
            [("10101", "增值税"), ("10102", "营业税"), ("10103", "所得税"),
             ("10104", "个人所得税"), ("10105", "资源税")], start=2):
        ws.cell(row, 1, code)
        ws.cell(row, 2, name)
        ws.cell(row, 3, 0).number_format = "#,##0.00"
        ws.cell(row, 4, "=C%d*2" % row)
    ws["B7"] = "合计"
    ws["C7"] = "=SUM(C2:C6)"
    ws["D7"] = '=IF(C7>0,"有收入","无收入")'
    ws["C8"] = "=ROUND(C7/3,2)"
    ws.column_dimensions["B"].width = 20
    ws.row_dimensions[7].height = 22
    ws.freeze_panes = "A2"
    dv = DataValidation(type="decimal", operator="greaterThanOrEqual", formula1="0")
    dv.add("C2:C6")
    ws.add_data_validation(dv)
    ws.conditional_formatting.add(
        "C2:C7", CellIsRule(operator="lessThan", formula=["0"],
                            fill=PatternFill("solid", fgColor="FFFFC7CE")))
    ws.print_area = "A1:D8"
    ws.print_title_rows = "1:1"
    picture = Png(tiny_png())
    picture.anchor = "F2"
    ws.add_image(picture)
    book.defined_names.append(DefinedName("收入合计", attr_text="'月报'!$C$7"))
    other = book.create_sheet("附表")
    other["A1"] = "=月报!C7+1"
    other["B1"] = "不变"
    book.save(path)


def dump(path):
    out = {}
    book = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    for ws in book.worksheets:
        cached = values[ws.title]
        sheet = {
            "cells": {c.coordinate: [c.value if not hasattr(c.value, "isoformat") else str(c.value),
                                     cached[c.coordinate].value, c.number_format, c.font.b,
                                     c.font.sz]
                      for row in ws.iter_rows() for c in row if c.value is not None},
            "comments": {c.coordinate: [c.comment.text, c.comment.author]
                         for row in ws.iter_rows() for c in row if c.comment},
            "validations": [[str(v.sqref), v.type, v.operator, v.formula1]
                            for v in ws.data_validations.dataValidation],
            "conditional": [[str(r.sqref), [[x.type, x.operator, x.formula] for x in r.rules]]
                            for r in ws.conditional_formatting],
            "freeze": ws.freeze_panes,
            "merges": sorted(str(m) for m in ws.merged_cells.ranges),
            "print_area": ws.print_area,
            "print_titles": ws.print_title_rows,
            "images": [[type(i.anchor).__name__, i.anchor._from.col, i.anchor._from.row]
                       for i in ws._images],
            "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.width},
            "heights": {k: d.height for k, d in ws.row_dimensions.items() if d.height},
        }
        out[ws.title] = sheet
    out["names"] = {n.name: n.attr_text for n in book.defined_names.definedName}
    with zipfile.ZipFile(path) as z:
        out["parts"] = {n: hashlib.sha1(z.read(n)).hexdigest() for n in z.namelist()}
        # What each sheet part holds, in order: the picture and comment
        # anchors (drawing, legacyDrawing) live here, not in openpyxl's model.
        out["sheet_elements"] = {
            n: [e.tag.split("}")[-1] for e in ElementTree.fromstring(z.read(n))]
            for n in z.namelist() if n.startswith("xl/worksheets/sheet")}
        workbook = z.read("xl/workbook.xml").decode("utf-8")
        out["full_calc_on_load"] = 'fullCalcOnLoad="1"' in workbook
    return out


def strip(path, target):
    """A copy without the formulas' cached values, which a spreadsheet
    program must then calculate itself when it opens the copy."""
    cell = re.compile(r'<c ([^>]*)>(<f[^>]*/>|<f[^>]*>.*?</f>)<v>.*?</v></c>', re.S)

    def bare(m):
        return "<c %s>%s</c>" % (re.sub(r' t="[a-zA-Z]+"', "", m.group(1)), m.group(2))

    with zipfile.ZipFile(path) as z, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
        for name in z.namelist():
            data = z.read(name)
            if name.startswith("xl/worksheets/sheet"):
                data = cell.sub(bare, data.decode("utf-8")).encode("utf-8")
            out.writestr(name, data)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "strip":
        strip(sys.argv[2], sys.argv[3])
    else:
        print(json.dumps(dump(sys.argv[2]), ensure_ascii=False))
