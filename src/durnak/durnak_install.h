// Where the newer edition keeps its books under its install directory: the
// account-set folders under DBServer, the extension-less year databases in
// them, and the path a year is opened by.
#pragma once

#include <QString>
#include <QStringList>

namespace durnak {

// Folders directly under DBServer whose names begin with "Tz" (exact case),
// in name order. Empty when the folder is missing or the directory unset.
QStringList ListDurnakAccountSetFolders(const QString& installDir);

// The year a file of a set folder holds, as its four-character text, or ""
// when the file is no year database: the name must begin with "QMERP" (exact
// case), must not end in "ldb" (the engine's lock file) or "mdb", and its
// characters 6 to 9 must be a year above 0.
QString DurnakYearOfFileName(const QString& fileName);
// The years of a set, each once, in name order.
QStringList ListDurnakAccountSetYearTexts(const QString& installDir, const QString& set);

// A year box's text as the year number: its leading number, 0 when it has none.
int DurnakYearNumber(const QString& yearText);
// installDir + "DBServer\" + set + "\QMERP" + year: the path a year database is
// opened by and the one a failed open names to the user. The connection
// resolves the separators and letter case on this file system.
QString DurnakYearDatabasePath(const QString& installDir, const QString& set, int year);

}  // namespace durnak
