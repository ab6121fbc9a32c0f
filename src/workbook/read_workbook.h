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

// Beyond this many cells in one sheet a file is refused rather than allowed
// to exhaust memory (far above any report or ledger).
constexpr std::size_t MaxCellsPerSheet = 8'000'000;
QString TooLargeMessage();
// Each merge is checked against the others; real sheets have a few hundred.
constexpr std::size_t MaxMergesPerSheet = 20'000;

// The user's workbook of the name `fileName` ("yb.xls", "tl_zz.XLT") in
// `folder`: that file, else the .xlsx of its base name, either matched without
// regard to letter case. "" when the user has neither, and only then may the
// program put its own there.
QString FindUserWorkbook(const QString& folder, const QString& fileName);

ReadResult ReadWorkbook(const QString& path);
ReadResult ReadWorkbookBytes(const QByteArray& bytes);

}  // namespace workbook
