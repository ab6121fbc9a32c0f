// Reads an .xlsx package (zip of SpreadsheetML parts) into the model: values,
// formulas with cached values, styles, merges, column widths, row heights,
// page setup and print titles.
#pragma once

#include <QByteArray>
#include <QString>

#include "workbook/read_workbook.h"

namespace workbook {

ReadResult ReadXlsx(const QByteArray& bytes);

// A relationship's target as a part name: targets are relative to the folder
// of the part that holds the relationship, unless they start with "/".
QString ResolveTarget(const QString& base, const QString& target);
// The relationships part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
QString RelsName(const QString& part);

}  // namespace workbook
