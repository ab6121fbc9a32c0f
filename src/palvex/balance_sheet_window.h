// The balance-sheet window of the older edition: account set, year and end
// month chosen at the top, the sheet in the grid, exported through the
// balance-sheet template.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include "grid/grid_model.h"

namespace common {
struct AppContext;
class SummaryWindowFrame;
}  // namespace common

namespace palvex {

class PalvexChooser;

class BalanceSheetWindow : public QDialog {
 public:
  explicit BalanceSheetWindow(common::AppContext& context, QWidget* parent = nullptr);
  ~BalanceSheetWindow() override;

  grid::GridModel& grid() { return grid_; }

  void LoadBalanceSheet();
  void ExportBalanceSheetToExcel();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void cutToHeader();

  common::AppContext& context_;
  grid::GridModel grid_;
  std::unique_ptr<common::SummaryWindowFrame> frame_;
  PalvexChooser* chooser_ = nullptr;
  // The year and end month the grid's figures belong to; the boxes may have
  // moved on since the load.
  struct Period {
    QString year, month;
  };
  std::optional<Period> loaded_;
};

}  // namespace palvex
