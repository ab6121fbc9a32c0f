"""A user's report template made with openpyxl, holding what users add to
templates (a comment, data validation, conditional formatting, frozen panes,
defined names and a print area, a picture, merges, formula totals), and a dump
of such a file for the C++ tests to compare before and after a fill.

    user_template.py make PATH
    user_template.py decorate PATH
    user_template.py make-with-chain PATH
    user_template.py strip PATH COPY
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


def decorate(path):
    """What a user adds to the program's own template in a spreadsheet program."""
    book = openpyxl.load_workbook(path)
    ws = book.worksheets[0]
    ws["A3"].comment = Comment("科目由程序填写", "会计")
    dv = DataValidation(type="list", formula1='"借,贷,平"')
    dv.add("H6:H200")
    ws.add_data_validation(dv)
    ws.conditional_formatting.add(
        "I6:I200", CellIsRule(operator="lessThan", formula=["0"],
                              fill=PatternFill("solid", fgColor="FFFFC7CE")))
    ws.freeze_panes = "A6"
    book.defined_names.append(DefinedName("账页", attr_text="Sheet1!$A$1:$I$5"))
    picture = Png(tiny_png())
    picture.anchor = "K1"
    ws.add_image(picture)
    book.save(path)


def make_with_chain(path):
    """A small workbook laid out as Excel saves one: shared strings, a shared
    formula group and a calculation chain, which openpyxl does not write."""
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
    ct = "application/vnd.openxmlformats-officedocument.spreadsheetml"
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="%s.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="%s.worksheet+xml"/>'
            '<Override PartName="/xl/styles.xml" ContentType="%s.styles+xml"/>'
            '<Override PartName="/xl/sharedStrings.xml" ContentType="%s.sharedStrings+xml"/>'
            '<Override PartName="/xl/calcChain.xml" ContentType="%s.calcChain+xml"/>'
            '</Types>' % (ct, ct, ct, ct, ct),
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
            'Target="xl/workbook.xml"/></Relationships>' % (pkg, rel),
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/>'
            '</sheets><calcPr calcId="191029"/></workbook>' % (main, rel),
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<Relationships xmlns="%s">'
            '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="%s/styles" Target="styles.xml"/>'
            '<Relationship Id="rId3" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
            '<Relationship Id="rId4" Type="%s/calcChain" Target="calcChain.xml"/>'
            '</Relationships>' % (pkg, rel, rel, rel, rel),
        "xl/styles.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<styleSheet xmlns="%s"><fonts count="1"><font><sz val="11"/><name val="宋体"/></font></fonts>'
            '<fills count="2"><fill><patternFill patternType="none"/></fill>'
            '<fill><patternFill patternType="gray125"/></fill></fills>'
            '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            '<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>'
            '</styleSheet>' % main,
        "xl/sharedStrings.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<sst xmlns="%s" count="1" uniqueCount="1"><si><t>合计</t></si></sst>' % main,
        "xl/calcChain.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<calcChain xmlns="%s"><c r="B1" i="1"/><c r="B2"/><c r="B3"/><c r="C4"/></calcChain>' % main,
        "xl/worksheets/sheet1.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<worksheet xmlns="%s"><dimension ref="A1:C4"/><sheetData>'
            '<row r="1" spans="1:2"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*10</f><v>10</v></c></row>'
            '<row r="2" spans="1:2"><c r="A2"><v>2</v></c><c r="B2"><f t="shared" si="0"/><v>20</v></c></row>'
            '<row r="3" spans="1:2"><c r="A3"><v>3</v></c><c r="B3"><f t="shared" si="0"/><v>30</v></c></row>'
            '<row r="4" spans="1:3"><c r="B4" t="s"><v>0</v></c><c r="C4"><f>SUM(B1:B3)</f><v>60</v></c></row>'
            '</sheetData></worksheet>' % main,
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text.encode("utf-8"))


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
    elif sys.argv[1] == "decorate":
        decorate(sys.argv[2])
    elif sys.argv[1] == "make-with-chain":
        make_with_chain(sys.argv[2])
    elif sys.argv[1] == "strip":
        strip(sys.argv[2], sys.argv[3])
    else:
        print(json.dumps(dump(sys.argv[2]), ensure_ascii=False))
