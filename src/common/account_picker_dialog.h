// The modal chart-of-accounts list that the ledger windows open from their
// "选科目" button. The caller names the edition and itself in the AppContext
// before opening it; a confirmed pick goes into the caller's account combo and
// code box, and nothing else happens until the caller queries.
#pragma once

#include <QDialog>

#include "grid/grid_model.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QTimer;

namespace grid {
class GridView;
}

namespace common {

struct AppContext;

class AccountPickerDialog : public QDialog {
 public:
  explicit AccountPickerDialog(AppContext& context, QWidget* parent = nullptr);

  grid::GridModel& grid() { return grid_; }

  void LoadPickerAccounts();
  void FindAccount();
  void FindNextAccount();
  void ConfirmAccount();
  void ReloadPickerAccounts();

 private:
  void loadEditionAccounts();
  QWidget* receivingWindow() const;

  AppContext& context_;
  grid::GridModel grid_;
  QComboBox* searchField_ = nullptr;
  QLineEdit* searchText_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTimer* timer_ = nullptr;
  grid::GridView* gridView_ = nullptr;
};

}  // namespace common
