// The formula editor: the `公式` rows of the owner's current report in a grid,
// edited in place, saved back as a whole.
#pragma once

#include <QDialog>
#include <functional>

#include "reports/report_formulas.h"

class QLineEdit;

namespace grid {
class GridView;
class GridModel;
}  // namespace grid
namespace jet {
class Connection;
}
namespace ui {
class UiServices;
}

namespace reports {

class FormulaEditorWindow : public QDialog {
 public:
  // `reportType` is asked when the editor opens and again at every save, so
  // the save follows the owner's type box.
  FormulaEditorWindow(ui::UiServices& ui, jet::Connection& tool,
                      std::function<ReportType()> reportType, QWidget* owner);

  grid::GridModel& grid();

  void LoadReportFormulas();
  void InsertFormulaRow();
  bool SaveReportFormulas();
  // Puts an editor over the cell; Enter or leaving it stores the text.
  void EditCell(int row, int column);

 private:
  void CommitEdit();

  ui::UiServices& ui_;
  jet::Connection& tool_;
  std::function<ReportType()> reportType_;
  grid::GridView* view_;
  QLineEdit* editor_;
  int editRow_ = -1, editColumn_ = -1;
};

}  // namespace reports
