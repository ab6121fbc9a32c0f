// Reads a workbook file into the model, choosing the reader by the file's
// first bytes (zip: .xlsx; OLE2 compound file: .xls) and never by its name.
#pragma once

#include <QByteArray>
#include <QString>

#include "workbook/workbook.h"

namespace workbook {

struct ReadResult {
  Workbook workbook;
  QString error;  // for the user; empty on success
  bool ok() const { return error.isEmpty(); }
};

ReadResult ReadWorkbook(const QString& path);
ReadResult ReadWorkbookBytes(const QByteArray& bytes);

}  // namespace workbook
