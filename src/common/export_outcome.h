// How an export that asks the user for a file name ended.
#pragma once

#include <QString>

class QWidget;

namespace ui {
class UiServices;
}

namespace common {

enum class ExportOutcome { Cancelled, Failed, Done };

// The file an export writes for the name chosen in its dialog: workbooks are
// written as .xlsx, so ".xlsx" is added unless the name already ends in it,
// and a trailing ".xls" becomes ".xlsx".
QString WorkbookFileName(const QString& chosen);
// The save dialog's filter for such a name: it offers what is written.
QString WorkbookFileFilter();
// Asks for the workbook to write, under its final name (WorkbookFileName) and
// asking before an existing file is replaced; "" when the user cancelled.
QString ChooseWorkbookFile(ui::UiServices& ui, QWidget* parent, const QString& caption);

}  // namespace common
