// Where each edition of the package is installed: its INI file beside the
// program, the stored directory, and the search for the edition's executable.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace settings {

struct InstallDirEdition {
  QString iniFileName;
  QString section;
  QString executable;    // looked for by the search, any letter case
  QString browseFilter;  // file-dialog filter, "" for none
  QString title;
  QString label;
  QSize size;
};

const InstallDirEdition& palvexEdition();
const InstallDirEdition& durnakEdition();

inline const QString kInstallDirKey = QStringLiteral("安装目录");

// The stored directory, or nullopt when the INI file is missing or has no
// section named exactly as the edition's (a missing key reads as "").
std::optional<QString> ReadInstallDir(const QString& runDirectory,
                                      const InstallDirEdition& edition);
// A typed directory as it is stored: blanks trimmed, one trailing separator
// removed (a second one stays).
QString StoredInstallDir(const QString& typed);
// The program-wide variable for a stored directory: it ends in a separator.
QString InstallDirVariable(const QString& stored);
// Writes the key into the edition's section, keeping whatever else the file
// holds; the old file stays in place until the new one is complete.
// `error`, when given, receives the reason for a failure.
bool WriteInstallDir(const QString& runDirectory, const InstallDirEdition& edition,
                     const QString& stored, QString* error = nullptr);

// The folders the search walks: drives c: to i: on Windows; elsewhere the
// places where Windows disks and copied package folders live.
QStringList SearchRoots();
// Searches folder and every folder below it (entries beginning with "." are
// skipped) for the executable; returns the last folder where it was found,
// with a trailing separator, or "". pump runs once per folder visited.
QString SearchInstallDirIn(const QString& folder, const QString& executable,
                           const std::function<void()>& pump = {});

}  // namespace settings
