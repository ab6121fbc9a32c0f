// Writing Access files: a whole new Jet 4 database from plain tables, and
// deleting rows in place in an existing Jet 3 or Jet 4 file.
#pragma once

#include <QString>
#include <vector>

#include "jet/table_data.h"

namespace jet {

// Writes a complete new Jet 4 database holding `tables` (in that order) to
// `path`. The file is written whole to a temporary file beside the target
// and renamed into place, so a failure leaves any earlier file untouched.
// Values are converted to the column's type; an invalid QVariant is NULL.
// Autonumber columns take the given value, or the next number when NULL.
// Table and column names may be any text Access accepts (Chinese included).
bool WriteDatabase(const QString& path, const std::vector<TableData>& tables,
                   QString* error = nullptr);

// Deletes the given rows of `table` in the existing Jet 3 or Jet 4 file at
// `path`, as the engine does: each row is flagged deleted and its bytes leave
// the page, the page's free space and the table's row count follow, its
// long values are freed and its entries leave every index of the table. A
// location is a page and row slot as the reader reports them (for a row that
// grew, either its pointer row or the place it moved to). Rows already
// deleted are skipped; with nothing left to delete nothing is written.
//
// Before the first byte changes, a copy of the file is kept beside it as
// "<path>.bak"; when that exists, "<path>.bak2", "<path>.bak3", ... so an
// earlier copy is never overwritten. `backupPath` receives the copy's name.
// Nothing is written when any location is not a row of `table`; if writing
// fails halfway, the copy is put back.
bool DeleteRowsInPlace(const QString& path, const QString& table,
                       const std::vector<RowLocation>& rows, QString* error = nullptr,
                       QString* backupPath = nullptr);

// The name DeleteRowsInPlace would give the copy of `path` now.
QString NextBackupPath(const QString& path);

}  // namespace jet
