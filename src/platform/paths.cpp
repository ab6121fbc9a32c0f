// Case-insensitive resolution walks the path one name at a time, so only the
// folders actually on the way are listed, and an exact name always wins.
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace platform {
namespace {

// The entry of `dir` whose name equals `name` ignoring case; the first in
// sorted order when several differ only in case, so the choice is stable.
QString findIgnoringCase(const QString& dir, const QString& name) {
  QDir d(dir.isEmpty() ? QStringLiteral(".") : dir);
  const QStringList entries = d.entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& entry : entries) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
  }
  return {};
}

}  // namespace

QString resolve(const QString& windowsPath) {
  QString path = windowsPath;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const bool absolute = path.startsWith(QLatin1Char('/'));
  const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (names.isEmpty()) return absolute ? QStringLiteral("/") : QString();
  const bool trailing = path.endsWith(QLatin1Char('/'));

  QString current = absolute ? QStringLiteral("/") : QString();
  bool exists = true;  // once a name is missing, later folders cannot be listed
  for (const QString& name : names) {
    QString next = name;
    if (exists && name != QLatin1String(".") && name != QLatin1String("..") &&
        !QFileInfo::exists(current + name)) {
      const QString match = findIgnoringCase(current, name);
      if (match.isEmpty())
        exists = false;
      else
        next = match;
    }
    current += next;
    current += QLatin1Char('/');
  }
  if (!trailing) current.chop(1);
  return current;
}

QString programDirectory() {
  QString dir =
      QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

QString programFile(const QString& relative) { return resolve(programDirectory() + relative); }

}  // namespace platform
