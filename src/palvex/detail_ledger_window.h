// The detail-ledger window of the older edition. Opened from the general
// ledger it shows that ledger's account at once, in that ledger's account set
// and year.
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

// What the general ledger hands over: its set (as the tree shows it), year
// and account code.
struct DetailLedgerHandOver {
  QString setItemText;
  QString year;
  QString code;
};

class DetailLedgerWindow : public QDialog {
 public:
  DetailLedgerWindow(common::AppContext& context, QWidget* parent = nullptr,
                     const DetailLedgerHandOver* handOver = nullptr);

  grid::GridModel& grid() { return grid_; }

  void QueryDetailLedger();
  void QueryChosenAccount();
  void BuildDetailLedger();
  void OpenAccountPicker();
  void OpenCrossYearLedger();
  void RunTemplateExport();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fillAccountList();
  void lookUpAndBuild();
  void takeHandOver(const DetailLedgerHandOver& handOver);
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
