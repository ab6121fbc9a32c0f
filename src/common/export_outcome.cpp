#include "common/export_outcome.h"

namespace common {

QString WorkbookFileName(const QString& chosen) {
  if (chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) return chosen;
  if (chosen.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
    return chosen.left(chosen.size() - 4) + QStringLiteral(".xlsx");
  return chosen + QStringLiteral(".xlsx");
}

QString WorkbookFileFilter() { return QStringLiteral("EXCEL文件 (*.xlsx)"); }

}  // namespace common
