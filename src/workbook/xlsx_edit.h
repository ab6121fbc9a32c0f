// Saving a workbook that was read from an .xlsx file by editing that file's
// package instead of writing the workbook anew. A user's template holds more
// than the model carries (comments, data validation, conditional formats,
// frozen panes, defined names, pictures, ...); an edit in place changes only
// the cells that were written, the formulas recalculated from them, row
// heights and merges, and adds the shared strings and cell formats their
// values need. Every other part is copied unchanged.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "workbook/workbook.h"

namespace workbook {

// What a workbook was read from: the package's bytes and the model read from them.
struct XlsxOrigin {
  QByteArray package;
  Workbook read;
};

// The origin's package carrying the differences between origin.read and
// book. Empty when book differs in a way an edit does not carry (sheets
// added, removed or renamed, column formats, page setup), with why set.
std::optional<QByteArray> EditXlsxPackage(const XlsxOrigin& origin, const Workbook& book,
                                          QString* why = nullptr);

// Saves book at path as an .xlsx file, written whole and renamed into place:
// the origin's package edited in place when there is an origin whose edit
// carries every change, else the whole workbook from the model. False with a
// message for the user when the file could not be written.
bool SaveWorkbook(const Workbook& book, const QString& path, const XlsxOrigin* origin,
                  QString* error = nullptr);

// Reads a workbook file and, when it is an .xlsx package, keeps its origin.
struct ReadWithOrigin {
  Workbook workbook;
  std::optional<XlsxOrigin> origin;
  QString error;  // for the user; empty on success
  bool ok() const { return error.isEmpty(); }
};
ReadWithOrigin ReadWorkbookKeepingOrigin(const QString& path);

}  // namespace workbook
