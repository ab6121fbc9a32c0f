/*
 * Locates the older edition's books on disk. Set folders and year files are found by name prefix
 * under the install directory. A set folder is turned into a set number or into tree item text,
 * and that text is turned back into the folder. Database paths are built from pieces and then
 * passed through platform::resolve.
 */
#include "palvex/palvex_install.h"

#include <QDir>
#include <QFileInfo>

#include "jet/connection.h"
#include "palvex/sql_values.h"
#include "platform/paths.h"

namespace palvex {

namespace {

QString resolvePath(const QString& windowsPath) { return platform::resolve(windowsPath); }

// Returns an empty list when the directory does not resolve. Hidden entries are included, the sort
// ignores case, but the prefix match is case-sensitive.
QStringList entriesBeginning(const QString& dirText, QDir::Filters kind, const QString& start) {
  const QString dirPath = resolvePath(dirText);
  if (dirPath.isEmpty()) return {};
  QDir dir(dirPath);
  QStringList names;
  for (const QString& name :
       dir.entryList(kind | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase)) {
    if (name.startsWith(start, Qt::CaseSensitive)) names << name;
  }
  return names;
}

}  // namespace

QStringList ListPalvexAccountSetFolders(const QString& installDir) {
  return entriesBeginning(installDir, QDir::Dirs, QStringLiteral("TZ"));
}

QStringList ListPalvexAccountSetYearTexts(const QString& installDir, const QString& folder) {
  QStringList years;
  // The year is the four characters after the two-letter prefix: "ZW2019.mdb" gives "2019", while
  // a name shorter than six characters gives fewer.
  for (const QString& name :
       entriesBeginning(installDir + folder, QDir::Files, QStringLiteral("ZW")))
    years << name.mid(2, 4);
  return years;
}

// "TZ001" gives "001".
QString PalvexSetNumber(const QString& folder) { return folder.right(3); }

QString LookupPalvexSetName(jet::Connection& publicDatabase, const QString& setNumber) {
  jet::RecordSet records(publicDatabase);
  if (!records.open("select * from T_TZ where F_TZH=" + Quoted(setNumber) + "  order by F_TZH"))
    return {};
  if (records.recordCount() < 1) return {};
  records.first();
  const QString name = records.text(QStringLiteral("F_TZM"));
  records.close();
  return name;
}

QString PalvexSetItemText(const QString& folder, const QString& name) {
  return folder + QLatin1Char('[') + name + QLatin1Char(']');
}

// "TZ001[name]" gives "TZ001"; text with no bracket gives "".
QString FolderOfSetItem(const QString& itemText) {
  const int bracket = itemText.indexOf(QLatin1Char('['));
  return bracket < 0 ? QString() : itemText.left(bracket);
}

QString PalvexPublicDatabasePath(const QString& installDir) {
  return resolvePath(installDir + QStringLiteral("PUBLIC\\PUBLIC.mdb"));
}

QString PalvexYearDatabasePath(const QString& installDir, const QString& folder,
                               const QString& year) {
  // The pieces mix separators and use a lower-case "zw", unlike the "ZW" that listing matches;
  // resolving is what makes both forms reach the file.
  return resolvePath(installDir + folder + QStringLiteral("/zw") + year + QStringLiteral(".mdb"));
}

}  // namespace palvex
