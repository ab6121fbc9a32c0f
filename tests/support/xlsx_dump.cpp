/*
 * Describes an xlsx workbook as JSON for tests to compare. An embedded Python script loads it with
 * openpyxl and prints, per sheet, cell values, types, fonts, formats, alignments and borders, plus
 * column widths and styles, row heights, merges and page setup, and then the active sheet index.
 * DumpXlsx runs the script and parses its output.
 */
#include "support/xlsx_dump.h"

#include <QJsonDocument>
#include <QProcess>

namespace testsupport {

namespace {

// Non-anchor merged cells report only borders, and non-scalar values such as dates are turned into
// strings. A column dimension spanning a range is expanded per letter but stops at column 40. Only
// rows with an explicit height appear, and '$' is stripped from print title rows.
const char* kScript = R"PY(
import json, sys, openpyxl
from openpyxl.utils import get_column_letter
wb = openpyxl.load_workbook(sys.argv[1])
def look(x):
    f = x.font
    return {"font": [f.name, f.sz, bool(f.b)], "fmt": x.number_format,
            "h": x.alignment.horizontal, "vert": x.alignment.vertical}
out = {"sheets": []}
for ws in wb.worksheets:
    s = {"name": ws.title, "state": ws.sheet_state, "cells": {}, "widths": {}, "heights": {}, "colstyle": {},
         "merges": sorted(str(r) for r in ws.merged_cells.ranges)}
    for row in ws.iter_rows():
        for c in row:
            b = c.border
            if type(c).__name__ == "MergedCell":
                s["cells"][c.coordinate] = {"border": [b.left.style, b.right.style, b.top.style, b.bottom.style]}
                continue
            d = look(c)
            if c.value is not None:
                d["v"] = c.value if isinstance(c.value, (int, float, str, bool)) else str(c.value)
            d["t"] = c.data_type
            d["border"] = [b.left.style, b.right.style, b.top.style, b.bottom.style]
            s["cells"][c.coordinate] = d
    for key, dim in ws.column_dimensions.items():
        for i in range(dim.min or 1, min(dim.max or dim.min or 1, 40) + 1):
            s["widths"][get_column_letter(i)] = dim.width
            s["colstyle"][get_column_letter(i)] = look(dim)
    for key, dim in ws.row_dimensions.items():
        if dim.height is not None:
            s["heights"][str(key)] = dim.height
    ps, pm = ws.page_setup, ws.page_margins
    s["page"] = {"orientation": ps.orientation, "paper": ps.paperSize, "scale": ps.scale,
                 "left": pm.left, "right": pm.right, "top": pm.top, "bottom": pm.bottom,
                 "footer": ws.oddFooter.center.text, "titles": (ws.print_title_rows or "").replace("$", ""),
                 "printGrid": bool(ws.print_options.gridLines)}
    out["sheets"].append(s)
out["active"] = wb.index(wb.active)
print(json.dumps(out, ensure_ascii=False))
)PY";

}  // namespace

QJsonObject DumpXlsx(const QString& path) {
  QProcess python;
  // The script runs inline through -c, with the workbook path as its sys.argv[1].
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
  // On timeout or a non-zero exit the result is an object with only an error key holding stderr,
  // which a test can tell apart from a dump with sheets.
  if (!python.waitForFinished(60000) || python.exitCode() != 0)
    return {{QStringLiteral("error"), QString::fromUtf8(python.readAllStandardError())}};
  // Output that is not a JSON object yields an empty object.
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

}  // namespace testsupport
