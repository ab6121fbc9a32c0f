// Writing Access files: a whole new Jet 4 database from plain tables, and
// deleting rows in place in an existing Jet 3 or Jet 4 file.
#pragma once

#include <QString>
#include <QStringList>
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
// Refused while the package's lock file ("<name>.ldb", any letter case) is
// beside the file. Nothing is written when any location is not a row of
// `table`, when the table's row count or any of its indexes disagrees with
// its rows (a change torn by a crash; the message names the latest copy), or
// when an index is not in a form the deleter can keep correct.
// Before the first page changes, a complete copy of the file is flushed to
// disk in the folder "备份" beside it, as "<file name>.<yyyyMMdd-HHmmss>.bak"
// (with "-2", "-3", ... when that exists), where no year listing sees it: it
// is written under a hidden temporary name and takes its name only once it
// is whole, and an earlier copy is never overwritten. `backupPath` receives
// the copy's name. If writing fails halfway, the copy is put back whole,
// keeping the file's permissions; an attempt that changed nothing keeps no
// copy. Failures carry the system's reason.
bool DeleteRowsInPlace(const QString& path, const QString& table,
                       const std::vector<RowLocation>& rows, QString* error = nullptr,
                       QString* backupPath = nullptr);

// Where DeleteRowsInPlace keeps copies of `path`, and the copies there, oldest first.
QString BackupFolder(const QString& path);
QStringList BackupsOf(const QString& path);

// The package's lock file beside `path`, or "" when there is none.
QString LockFileOf(const QString& path);

}  // namespace jet
