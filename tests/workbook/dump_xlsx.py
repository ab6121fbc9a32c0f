"""Prints what openpyxl reads from an .xlsx file as JSON, so the C++ tests can
check our writer against an independent reader."""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils.datetime import to_excel


def colour(c):
    if c is None or c.type != "rgb" or not isinstance(c.rgb, str):
        return None
    return c.rgb[-6:].upper()


def dump(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                f = c.font
                b = c.border
                value = c.value
                if isinstance(value, (datetime.datetime, datetime.date, datetime.time,
                                      datetime.timedelta)):
                    value = to_excel(value)  # dates are numbers in the file
                if isinstance(value, bool):
                    kind = "bool"
                elif isinstance(value, (int, float)):
                    kind = "number"
                    value = float(value)
                elif value is None:
                    kind = "empty"
                elif isinstance(value, str) and value.startswith("="):
                    kind = "formula"
                else:
                    kind = "text"
                    value = str(value)
                cells[c.coordinate] = {
                    "kind": kind,
                    "value": value,
                    "font": [f.name, float(f.sz or 0), bool(f.b), bool(f.i), f.u or ""],
                    "fontColour": colour(f.color),
                    "h": c.alignment.horizontal or "",
                    "v": c.alignment.vertical or "",
                    "wrap": bool(c.alignment.wrap_text),
                    "border": [b.left.style or "", b.right.style or "", b.top.style or "",
                               b.bottom.style or ""],
                    "format": c.number_format,
                    "fill": colour(c.fill.fgColor) if c.fill.fill_type == "solid" else None,
                }
        ps = ws.page_setup
        pm = ws.page_margins
        sheets.append({
            "name": ws.title,
            "cells": cells,
            "merges": sorted(str(r) for r in ws.merged_cells.ranges),
            "widths": {k: v.width for k, v in ws.column_dimensions.items()
                       if v.customWidth},
            "heights": {str(k): v.height for k, v in ws.row_dimensions.items()
                        if v.height is not None},
            "hiddenColumns": sorted(k for k, v in ws.column_dimensions.items() if v.hidden),
            "printTitleRows": ws.print_title_rows or "",
            "printTitleCols": ws.print_title_cols or "",
            "footer": ws.oddFooter.center.text or "",
            "header": ws.oddHeader.center.text or "",
            "orientation": ps.orientation or "",
            "paper": int(ps.paperSize) if ps.paperSize is not None else 0,
            "scale": int(ps.scale) if ps.scale is not None else 100,
            "fitToPage": bool(ws.sheet_properties.pageSetUpPr is not None
                              and ws.sheet_properties.pageSetUpPr.fitToPage),
            "margins": [pm.left, pm.right, pm.top, pm.bottom, pm.header, pm.footer],
            "centre": [bool(ws.print_options.horizontalCentered),
                       bool(ws.print_options.verticalCentered)],
        })
    print(json.dumps({"sheets": sheets, "active": book.index(book.active)}, ensure_ascii=False))


if __name__ == "__main__":
    dump(sys.argv[1])
