// The account-summary window of the newer edition: account set, year and end
// month at the top, every account's figures in the grid, exported through the
// account-summary template and stored for the report tools in the tool
// database's reconciliation table.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include "grid/grid_model.h"
#include "jet/connection.h"

namespace common {
struct AppContext;
class SummaryWindowFrame;
}  // namespace common

namespace durnak {

class DurnakChooser;

class DurnakAccountSummaryWindow : public QDialog {
 public:
  explicit DurnakAccountSummaryWindow(common::AppContext& context, QWidget* parent = nullptr);
  ~DurnakAccountSummaryWindow() override;

  grid::GridModel& grid() { return grid_; }

  void LoadDurnakAccountSummary();
  void SaveSummaryToReportTable();
  void ExportAccountSummaryToExcel();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Period {
    QString year, month;
  };
  // The year and end month the grid's figures belong to; the boxes may have
  // moved on since the load.
  Period figuresPeriod() const;

  common::AppContext& context_;
  grid::GridModel grid_;
  std::unique_ptr<common::SummaryWindowFrame> frame_;
  DurnakChooser* chooser_ = nullptr;
  jet::Connection toolDatabase_;  // 数据库连接2
  std::optional<Period> loaded_;
};

}  // namespace durnak
