// The general-ledger window of the older edition: account set, year and
// account chosen on the left and top, the ledger in the grid; a double-click
// on the grid opens the detail ledger of the same account.
#pragma once

#include <QDialog>

#include "grid/grid_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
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

class GeneralLedgerWindow : public QDialog {
 public:
  explicit GeneralLedgerWindow(common::AppContext& context, QWidget* parent = nullptr);

  grid::GridModel& grid() { return grid_; }

  void QueryGeneralLedger();
  void QueryChosenAccount();
  void BuildGeneralLedger();
  void OpenAccountPicker();
  void OpenDetailLedger();
  void RunTemplateExport();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fillAccountList();
  void LayOutMaximised();

  common::AppContext& context_;
  grid::GridModel grid_;
  PalvexChooser* chooser_ = nullptr;
  QLabel* title_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QComboBox* yearBox_ = nullptr;
  QLineEdit* codeBox_ = nullptr;
  AccountCombo* accountBox_ = nullptr;
  grid::GridView* gridView_ = nullptr;
  QFrame* toolbar_ = nullptr;
};

}  // namespace palvex
