// The older edition's cross-year detail ledger window: one account over a
// range of years of one account set, with an account search list, the
// template export and the quick spreadsheet export.
#pragma once

#include <QDialog>

#include "grid/grid_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QFrame;

namespace grid {
class GridView;
}
namespace common {
struct AppContext;
}

namespace palvex {

class AccountCombo;
class PalvexChooser;

class PalvexCrossYearLedgerWindow : public QDialog {
 public:
  explicit PalvexCrossYearLedgerWindow(common::AppContext& context, QWidget* parent = nullptr);

  grid::GridModel& grid() { return grid_; }
  grid::GridModel& searchGrid() { return searchGrid_; }

  void QueryLedger();
  void QueryChosenAccount();
  void BuildPalvexCrossYearLedger();
  void SearchPalvexAccounts();
  void PickSearchHit();
  void OpenAccountPicker();
  void RunTemplateExport();
  void QuickExportGrid();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fillAccountList();
  void LayOutFullScreen();

  common::AppContext& context_;
  grid::GridModel grid_;
  grid::GridModel searchGrid_;
  PalvexChooser* chooser_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* queryButton_ = nullptr;
  QLabel* progressText_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QComboBox* startYearBox_ = nullptr;
  QComboBox* endYearBox_ = nullptr;
  QLineEdit* codeBox_ = nullptr;
  AccountCombo* accountBox_ = nullptr;
  grid::GridView* gridView_ = nullptr;
  grid::GridView* searchView_ = nullptr;
  QFrame* toolbar_ = nullptr;
};

}  // namespace palvex
