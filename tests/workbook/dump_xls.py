"""Prints what xlrd reads from an .xls file as JSON (values, merges, fonts,
number formats, borders, column widths, row heights), so the C++ tests can
check our reader against an independent one."""
import json
import sys

import xlrd

ERRORS = {0x00: "#NULL!", 0x07: "#DIV/0!", 0x0F: "#VALUE!", 0x17: "#REF!",
          0x1D: "#NAME?", 0x24: "#NUM!", 0x2A: "#N/A"}
KINDS = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "number",
         xlrd.XL_CELL_BOOLEAN: "bool", xlrd.XL_CELL_ERROR: "error"}


def dump(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sh in book.sheets():
        cells = []
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                kind = KINDS.get(cell.ctype)
                value = cell.value
                if kind == "text" and value == "":
                    kind = None
                if kind == "error":
                    value = ERRORS.get(value, "#N/A")
                if kind == "bool":
                    value = float(value)
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                b = xf.border
                cells.append({
                    "r": r, "c": c, "kind": kind or "empty", "value": value if kind else None,
                    # Excel draws bold from the weight; xlrd's flag reads an unused bit.
                    "font": [font.name, font.height / 20.0, font.weight >= 700, bool(font.italic)],
                    "format": book.format_map[xf.format_key].format_str,
                    "h": xf.alignment.hor_align, "wrap": bool(xf.alignment.text_wrapped),
                    "border": [b.left_line_style, b.right_line_style, b.top_line_style,
                               b.bottom_line_style],
                })
        sheets.append({
            "name": sh.name,
            "cells": cells,
            "merges": sorted([r0, r1 - 1, c0, c1 - 1] for r0, r1, c0, c1 in sh.merged_cells),
            "widths": {str(k): v.width for k, v in sh.colinfo_map.items()},
            "hidden": sorted(k for k, v in sh.colinfo_map.items() if v.hidden),
            "showGridLines": bool(sh.show_grid_lines),
            "defaultRowHeight": (sh.default_row_height / 20.0
                                 if sh.default_row_height is not None else None),
            "heights": {str(k): v.height / 20.0 for k, v in sh.rowinfo_map.items()
                        if v.height_mismatch and not v.has_default_height},
        })
    print(json.dumps({"sheets": sheets}, ensure_ascii=False))


if __name__ == "__main__":
    dump(sys.argv[1])
