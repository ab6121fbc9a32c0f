// The text a cell shows: its value laid out by its number format, as a
// spreadsheet program displays it ("1,234.50" for 1234.5 under "#,##0.00").
// Covers the format codes that bookkeeping workbooks use: General, digit
// placeholders with grouping and decimals, percent, scientific, sections for
// negatives and zero, colours, quoted and escaped literals, "@" and dates.
#pragma once

#include <QString>

#include "workbook/workbook.h"

namespace workbook {

QString CellText(const Cell& cell, const QString& numberFormat);
QString FormatNumber(double value, const QString& numberFormat);

}  // namespace workbook
