/*
 * Maps a chosen save name onto the .xlsx name that exports write, and asks for that name through
 * the save dialog of the UI services.
 */
#include "common/export_outcome.h"

#include "ui/ui_services.h"

namespace common {

// Example: "a.XLS" loses its last four characters and becomes "a.xlsx"; "a" becomes "a.xlsx".
QString WorkbookFileName(const QString& chosen) {
  if (chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) return chosen;
  if (chosen.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
    return chosen.left(chosen.size() - 4) + QStringLiteral(".xlsx");
  return chosen + QStringLiteral(".xlsx");
}

QString WorkbookFileFilter() { return QStringLiteral("EXCEL文件 (*.xlsx)"); }

QString ChooseWorkbookFile(ui::UiServices& ui, QWidget* parent, const QString& caption) {
  return ui.saveFileName(parent, caption, QString(), WorkbookFileFilter(), QStringLiteral("xlsx"),
                         WorkbookFileName);
}

}  // namespace common
