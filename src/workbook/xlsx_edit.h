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
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "workbook/workbook.h"

namespace workbook {

// What a workbook was read from: the package's bytes and the model read from them.
struct XlsxOrigin {
  QByteArray package;
  Workbook read;
};

// Rows that go into one sheet's file without ever being cells of the model:
// an export of many rows makes them while the file is written, one at a time.
// They come after the model's rows above firstRow and before those below the
// last of them; no row of the model may lie among them.
struct StreamedRows {
  int sheet = 0;
  int firstRow = 0;  // from 0
  int count = 0;
  int columns = 0;               // the cells lie in columns 0 to columns - 1
  std::optional<double> height;  // points, for every row; the sheet's default when empty
  // Fills `cells` (column, value with a style index of the workbook) for row i
  // from 0; called once per row, in order.
  std::function<void(int i, std::vector<std::pair<int, Cell>>& cells)> row;
  // Called now and then while the package is compressed after the rows.
  std::function<void()> packing;
};

// The origin's package carrying the differences between origin.read and
// book, and the streamed rows. Empty when book differs in a way an edit does
// not carry (sheets added, removed or renamed, column formats, page setup),
// with why set.
std::optional<QByteArray> EditXlsxPackage(const XlsxOrigin& origin, const Workbook& book,
                                          QString* why = nullptr,
                                          const StreamedRows* streamed = nullptr);

// Saves book at path as an .xlsx file, written whole and renamed into place:
// the origin's package edited in place when there is an origin whose edit
// carries every change, else the whole workbook from the model. False with a
// message for the user when the file could not be written.
// With streamed rows, a workbook without an origin is written first as it
// stands and then edited as one that has.
bool SaveWorkbook(const Workbook& book, const QString& path, const XlsxOrigin* origin,
                  QString* error = nullptr, const StreamedRows* streamed = nullptr);

// Reads a workbook file and, when it is an .xlsx package, keeps its origin.
struct ReadWithOrigin {
  Workbook workbook;
  std::optional<XlsxOrigin> origin;
  QString error;  // for the user; empty on success
  bool ok() const { return error.isEmpty(); }
};
ReadWithOrigin ReadWorkbookKeepingOrigin(const QString& path);

}  // namespace workbook
