// The payee units' bank accounts of an older-edition year: the chooser on the
// left, the list in the grid, a toolbar to list all, search, export and print.
#pragma once

#include <QDialog>

#include "grid/grid_model.h"

class QComboBox;
class QFrame;
class QLabel;
class QTreeWidget;

namespace grid {
class GridView;
}
namespace common {
struct AppContext;
}

namespace palvex {

class PalvexChooser;

class PayeeAccountWindow : public QDialog {
 public:
  explicit PayeeAccountWindow(common::AppContext& context, QWidget* parent = nullptr);

  grid::GridModel& grid() { return grid_; }

  void ShowAllPayeeAccounts();
  void SearchPayeeAccounts(const QString& item, const QString& text);
  void OpenSearchDialog();
  void ExportPayeeAccounts();
  void PrintGrid();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void LayOutMaximised();

  common::AppContext& context_;
  grid::GridModel grid_;
  PalvexChooser* chooser_ = nullptr;
  QLabel* title_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  grid::GridView* gridView_ = nullptr;
  QFrame* toolbar_ = nullptr;
};

}  // namespace palvex
