// The older edition's voucher-search window: account set and year on the left
// and top, the lines found in the grid, the date range, category and keyword
// below it. The year is opened on two database objects of the window's own.
#pragma once

#include <QDialog>

#include "grid/grid_model.h"
#include "jet/connection.h"

class QComboBox;
class QDateEdit;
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

namespace palvex {

class PalvexChooser;

class PalvexVoucherSearchWindow : public QDialog {
 public:
  explicit PalvexVoucherSearchWindow(common::AppContext& context, QWidget* parent = nullptr);

  grid::GridModel& grid() { return grid_; }

  void RunPalvexVoucherQuery();
  void RunGridExport();
  void PrintGrid();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void openYear(const QString& folder, const QString& year);
  void LayOutVoucherSearchWindow();
  void setSearching(bool searching);

  common::AppContext& context_;
  grid::GridModel grid_;
  jet::ExternalDatabase lineDatabase_;  // 外部数据库1
  jet::ExternalDatabase nameDatabase_;  // 外部数据库2
  PalvexChooser* chooser_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QComboBox* yearBox_ = nullptr;
  QGroupBox* topGroup_ = nullptr;
  QGroupBox* bottomGroup_ = nullptr;
  grid::GridView* gridView_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QDateEdit* startDate_ = nullptr;
  QDateEdit* endDate_ = nullptr;
  QComboBox* categoryBox_ = nullptr;
  QLineEdit* keywordBox_ = nullptr;
  QList<QPushButton*> buttons_;
};

}  // namespace palvex
