// The quick export of a grid as an Excel 2003 XML workbook: one worksheet
// that keeps the grid's widths, heights, merges, fonts, colours, borders,
// alignment and number formats. Cells land one row and one column in from the
// sheet's edge, behind a narrow margin.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "grid/grid_model.h"

namespace workbook {

// The whole file: UTF-8, every line ending in CR LF.
QByteArray SpreadsheetXml(const grid::GridModel& grid, const QString& worksheetName);

// Told (done, total) as the export goes through the rows.
using Progress = std::function<void(int done, int total)>;

// Writes the file whole beside `path`, a row at a time, and renames it into
// place; false when the file cannot be written, in which case any file
// already at `path` is untouched.
bool WriteSpreadsheetXml(const grid::GridModel& grid, const QString& worksheetName,
                         const QString& path, const Progress& progress = {});

// Conversions the file is built from.
QString PointsText(int pixels);             // quoted whole or half points
QString FontPointsText(int size);           // quoted whole or half points
QString WebColorText(grid::Colour colour);  // quoted "#RRGGBB" on the web-safe levels
QString SnapColorComponent(int byte);       // two upper-case hex digits
// A leading digit or "-", then only digits and points. Loose on purpose: it
// decides the number format; whether the cell is written as a number is
// stricter (see the source).
bool IsPlainNumber(const QString& text);

}  // namespace workbook
