// Where the older edition keeps its books under its install directory, how
// account sets and year databases are recognised, and the paths they open by.
#pragma once

#include <QString>
#include <QStringList>

namespace jet {
class Connection;
}

namespace palvex {

// Folders directly under the install directory whose names begin with "TZ"
// (exact case), in name order.
QStringList ListPalvexAccountSetFolders(const QString& installDir);
// Years of a set: characters 3 to 6 of every file whose name begins with "ZW"
// (exact case), whatever its extension, in name order.
QStringList ListPalvexAccountSetYearTexts(const QString& installDir, const QString& folder);

// The set number: the last three characters of the folder name.
QString PalvexSetNumber(const QString& folder);
// The set's name from T_TZ of the public database open on the connection;
// "" when it has no row.
QString LookupPalvexSetName(jet::Connection& publicDatabase, const QString& setNumber);
// "TZ001[name]"; the folder comes back as the text before the first "[".
QString PalvexSetItemText(const QString& folder, const QString& name);
QString FolderOfSetItem(const QString& itemText);

// File paths, resolved on this file system: both separators are accepted and
// a name is matched regardless of case when the exact name is missing.
QString PalvexPublicDatabasePath(const QString& installDir);
QString PalvexYearDatabasePath(const QString& installDir, const QString& folder,
                               const QString& year);

}  // namespace palvex
