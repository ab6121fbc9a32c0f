// The quick export of a result grid as an XML workbook, with its dialog and
// its two messages.
#pragma once

#include <QString>

#include "grid/grid_model.h"

class QWidget;

namespace ui {
class UiServices;
}

namespace common {

// Asks for a file name (".xls" is added when the name lacks it), writes the
// grid there and tells the user the outcome. Returns the path written, or ""
// when the user cancelled or the file could not be written; the caller decides
// whether to open it.
QString ExportGridAsSpreadsheetXml(ui::UiServices& ui, const grid::GridModel& grid,
                                   const QString& worksheetName, QWidget* parent = nullptr);

}  // namespace common
