"""Writes a small ledger-like workbook with openpyxl, so the C++ tests can read
an .xlsx made by another program."""
import sys

import openpyxl
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side


def make(path):
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = "总账"
    ws["A1"] = "明  细  帐"
    ws["A1"].font = Font(name="华文中宋", size=20, bold=True)
    ws["A1"].alignment = Alignment(horizontal="center", vertical="center")
    ws.merge_cells("A1:I1")
    ws.row_dimensions[1].height = 28.5
    thin = Side(style="thin", color="FF000000")
    ws["F6"] = 1234.5
    ws["F6"].number_format = "#,##0.00_ "
    ws["F6"].border = Border(left=thin, right=thin, top=thin, bottom=thin)
    ws["F6"].fill = PatternFill("solid", fgColor="FFECFFEC")
    ws["F6"].font = Font(name="宋体", size=12, italic=True, color="FFFF0000")
    ws["E6"] = "01"
    ws["G6"] = "=F6*2"
    ws["H6"] = True
    ws.column_dimensions["E"].width = 40.0  # stored width, padding included
    ws.column_dimensions["J"].hidden = True
    ws.print_title_rows = "1:5"
    ws.oddFooter.center.text = "第 &P 页，共 &N 页"
    ws.page_setup.orientation = "landscape"
    ws.page_setup.paperSize = 9
    ws.page_setup.scale = 80
    ws.page_margins.left = 0.45
    ws.print_options.horizontalCentered = True
    book.create_sheet("说明")["B2"] = "第二页"
    book.save(path)


if __name__ == "__main__":
    make(sys.argv[1])
