// The treasury cash-flow monthly report window: shows the report template,
// fills it from the reconciliation table, opens the template for editing and
// saves the filled workbook.
#pragma once

#include <QDialog>

#include "jet/connection.h"

class QPushButton;
class QRadioButton;

namespace common {
struct AppContext;
}
namespace workbook {
class SheetView;
}

namespace reports {

class CashFlowReportWindow : public QDialog {
 public:
  explicit CashFlowReportWindow(common::AppContext& context, QWidget* parent = nullptr);

  workbook::SheetView& sheet() { return *sheet_; }
  QString templatePath() const { return templatePath_; }

  void FillCashFlowReport();
  void OpenCashFlowTemplate();
  void SaveReportWorkbook();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  common::AppContext& context_;
  jet::Connection connection_;  // 数据库连接1
  jet::RecordSet records_;      // 记录集1
  QString templatePath_;
  QRadioButton* reportType_ = nullptr;
  workbook::SheetView* sheet_ = nullptr;
};

}  // namespace reports
