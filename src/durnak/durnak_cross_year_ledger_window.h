// The newer edition's cross-year detail ledger window: one account over a
// range of years of one account set, with an account search list, the
// template export and the quick spreadsheet export.
#pragma once

#include <QDialog>

#include "grid/grid_model.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace common {
class AccountCombo;
struct AppContext;
}  // namespace common
namespace grid {
class GridView;
}

namespace durnak {

class DurnakChooser;

class DurnakCrossYearLedgerWindow : public QDialog {
 public:
  explicit DurnakCrossYearLedgerWindow(common::AppContext& context, QWidget* parent = nullptr);

  grid::GridModel& grid() { return grid_; }
  grid::GridModel& searchGrid() { return searchGrid_; }

  void FillAccountCombo();
  void QueryChosenAccount();
  // "查 询": builds the ledger of the code box's account, or says none is chosen.
  void QueryLedger();
  void BuildDurnakCrossYearLedger();
  void SearchDurnakAccounts();
  void PickSearchHit();
  void OpenAccountPicker();
  void RunTemplateExport();
  void QuickExportGrid();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void SetUpDurnakCrossYearWindow();
  void LayOutFullScreen();

  common::AppContext& context_;
  grid::GridModel grid_;
  grid::GridModel searchGrid_;
  DurnakChooser* chooser_ = nullptr;
  QFrame* toolbar_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* queryButton_ = nullptr;
  QLabel* progressText_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QComboBox* startYearBox_ = nullptr;
  QComboBox* endYearBox_ = nullptr;
  QLineEdit* codeBox_ = nullptr;
  common::AccountCombo* accountBox_ = nullptr;
  grid::GridView* gridView_ = nullptr;
  grid::GridView* searchView_ = nullptr;
};

}  // namespace durnak
