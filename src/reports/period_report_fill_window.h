// Shows the fiscal monthly or ten-day report, fills it from the imported
// ledger figures and saves it as a new workbook.
#pragma once

#include <QDialog>

#include "jet/connection.h"
#include "reports/period_report_fill.h"

class QRadioButton;

namespace common {
struct AppContext;
}
namespace workbook {
class SheetView;
}

namespace reports {

class PeriodReportFillWindow : public QDialog {
 public:
  explicit PeriodReportFillWindow(common::AppContext& context, QWidget* parent = nullptr);

  workbook::SheetView& sheet() { return *sheet_; }
  QRadioButton* monthlyButton() const { return monthly_; }
  QRadioButton* tenDayButton() const { return tenDay_; }

  void LoadPeriodReportTemplate();
  void RunPeriodFills();
  void FillSection(PeriodSection section);
  void SaveReportWorkbook();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  common::AppContext& context_;
  jet::Connection connection_;  // 数据库连接1
  jet::RecordSet records_;      // 记录集1
  workbook::SheetView* sheet_;
  QRadioButton* monthly_;
  QRadioButton* tenDay_;
};

}  // namespace reports
