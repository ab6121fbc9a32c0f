/*
 * Finds the newer edition's account sets and year databases on disk and builds the path a year
 * database is opened by. The two listing functions read one folder through entries, which returns
 * nothing for an unset or missing folder, and the year of each file name decides whether that file
 * counts. installDir is joined to the folder names directly, so it has to end in a separator.
 */
#include "durnak/durnak_install.h"

#include <QDir>

#include "platform/paths.h"
#include "text/ledger_text.h"

namespace durnak {

namespace {

QStringList entries(const QString& dirText, QDir::Filters kind) {
  const QString dirPath = platform::resolve(dirText);
  // QDir of an empty path is the current directory, so the emptiness test keeps that directory's
  // entries out.
  if (dirPath.isEmpty() || !QDir(dirPath).exists()) return {};
  return QDir(dirPath).entryList(kind | QDir::NoDotAndDotDot | QDir::Hidden,
                                 QDir::Name | QDir::IgnoreCase);
}

bool isDigits(const QString& text) {
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  // Only ASCII digits pass, and an empty text is no number, so "" gives false.
  return !text.isEmpty();
}

}  // namespace

QStringList ListDurnakAccountSetFolders(const QString& installDir) {
  QStringList sets;
  for (const QString& name : entries(installDir + QStringLiteral("DBServer"), QDir::Dirs))
    if (name.startsWith(QStringLiteral("Tz"), Qt::CaseSensitive)) sets << name;
  return sets;
}

QString DurnakYearOfFileName(const QString& fileName) {
  if (!fileName.startsWith(QStringLiteral("QMERP"), Qt::CaseSensitive)) return {};
  if (fileName.endsWith(QStringLiteral("ldb"), Qt::CaseSensitive) ||
      fileName.endsWith(QStringLiteral("mdb"), Qt::CaseSensitive))
    return {};
  // Only a whole four-digit number is a year: a partly numeric text would
  // list a year whose database cannot be opened.
  const QString year = fileName.mid(5, 4);
  // On a short name mid(5, 4) returns fewer characters, so "QMERP20" gives "20" and is refused;
  // "0000" is refused by the test above zero.
  if (year.size() != 4 || !isDigits(year) || year.toInt() <= 0) return {};
  return year;
}

QStringList ListDurnakAccountSetYearTexts(const QString& installDir, const QString& set) {
  QStringList years;
  for (const QString& name : entries(installDir + QStringLiteral("DBServer/") + set, QDir::Files)) {
    const QString year = DurnakYearOfFileName(name);
    // A copy such as QMERP2013.bak must not list its year twice.
    if (!year.isEmpty() && !years.contains(year)) years << year;
  }
  return years;
}

int DurnakYearNumber(const QString& yearText) { return text::LeadingNumberText(yearText).toInt(); }

QString DurnakYearDatabasePath(const QString& installDir, const QString& set, int year) {
  return installDir + QStringLiteral("DBServer\\") + set + QStringLiteral("\\QMERP") +
         QString::number(year);
}

}  // namespace durnak
