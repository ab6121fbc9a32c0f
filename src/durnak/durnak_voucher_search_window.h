// The newer edition's voucher-search window: account set and year on the left
// and top, the lines found in the grid, the range of months, category and
// keyword below it. The year is read through the shared connection.
#pragma once

#include <QDialog>

#include "grid/grid_model.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace grid {
class GridView;
}
namespace common {
struct AppContext;
}

namespace durnak {

class DurnakChooser;

class DurnakVoucherSearchWindow : public QDialog {
 public:
  explicit DurnakVoucherSearchWindow(common::AppContext& context, QWidget* parent = nullptr);

  grid::GridModel& grid() { return grid_; }

  void RunDurnakVoucherQuery();
  void RunGridExport();
  void PrintGrid();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOutVoucherSearchWindow();
  void setSearching(bool searching);

  common::AppContext& context_;
  grid::GridModel grid_;
  DurnakChooser* chooser_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QComboBox* yearBox_ = nullptr;
  QGroupBox* topGroup_ = nullptr;
  QGroupBox* bottomGroup_ = nullptr;
  grid::GridView* gridView_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QComboBox* startMonth_ = nullptr;
  QComboBox* endMonth_ = nullptr;
  QComboBox* categoryBox_ = nullptr;
  QLineEdit* keywordBox_ = nullptr;
  QList<QPushButton*> buttons_;
};

}  // namespace durnak
