// The older edition's appropriation window: appropriations of the chosen
// year by months, in detail or per paying bank, with the count and total in
// the status bar; printing of the list and of the seal-use register, and the
// advanced query by appropriation numbers.
#pragma once

#include <QDialog>
#include <QPointer>

#include "grid/grid_model.h"
#include "palvex/appropriation_list.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStatusBar;
class QTreeWidget;

namespace grid {
class GridView;
}
namespace common {
struct AppContext;
}

namespace palvex {

class PalvexChooser;
class AppropriationWindow;

class AppropriationQueryDialog : public QDialog {
 public:
  AppropriationQueryDialog(common::AppContext& context, AppropriationWindow& window);

 private:
  void Confirm();

  AppropriationWindow& window_;
  QLineEdit* firstNumber_ = nullptr;
  QLineEdit* lastNumber_ = nullptr;
  QComboBox* bankBox_ = nullptr;
  QRadioButton* detail_ = nullptr;
};

class AppropriationWindow : public QDialog {
 public:
  explicit AppropriationWindow(common::AppContext& context, QWidget* parent = nullptr);

  grid::GridModel& grid() { return grid_; }
  grid::GridModel& sealRegister() { return register_; }
  // Part `part` (from 0) of the status bar.
  QString statusText(int part) const;
  AppropriationQueryDialog* queryDialog() const { return dialog_; }

  AppropriationMode mode() const;
  void SetMode(AppropriationMode mode);
  void SetUpAppropriationGrid();
  void QueryAppropriations();
  void RunAdvancedAppropriationQuery(const QString& firstNumber, const QString& lastNumber,
                                     const QString& bankCode);
  void PrintGrid();
  void PrintSealRegister();
  void ShowChildWindow();
  // Puts the shared connection back on this window's year; false when none is open.
  bool EnsureOwnYear();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ShowTotals();
  void LayOutMaximised();

  common::AppContext& context_;
  grid::GridModel grid_;
  grid::GridModel register_;  // the seal-use register, 数据源1 / 表格2
  PalvexChooser* chooser_ = nullptr;
  QLabel* title_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QComboBox* yearBox_ = nullptr;
  QDateEdit* fromBox_ = nullptr;
  QDateEdit* toBox_ = nullptr;
  QRadioButton* detail_ = nullptr;
  QRadioButton* banks_ = nullptr;
  QCheckBox* onlyPosted_ = nullptr;
  grid::GridView* gridView_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QLabel* statusParts_[4] = {};
  QPointer<AppropriationQueryDialog> dialog_;
};

}  // namespace palvex
