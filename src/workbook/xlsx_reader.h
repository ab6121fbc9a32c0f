// Reads an .xlsx package (zip of SpreadsheetML parts) into the model: values,
// formulas with cached values, styles, merges, column widths, row heights,
// page setup and print titles.
#pragma once

#include <QByteArray>

#include "workbook/read_workbook.h"

namespace workbook {

ReadResult ReadXlsx(const QByteArray& bytes);

}  // namespace workbook
