// Deleting rows in place in an existing Jet 3 or Jet 4 file.
#include <QFile>

#include "jet/jet_writer.h"

namespace jet {

QString NextBackupPath(const QString& path) {
  QString candidate = path + ".bak";
  for (int n = 2; QFile::exists(candidate); ++n) candidate = path + ".bak" + QString::number(n);
  return candidate;
}

bool DeleteRowsInPlace(const QString& path, const QString& table,
                       const std::vector<RowLocation>& rows, QString* error, QString* backupPath) {
  Q_UNUSED(path)
  Q_UNUSED(table)
  Q_UNUSED(rows)
  Q_UNUSED(backupPath)
  if (error) *error = "not yet";
  return false;
}

}  // namespace jet
