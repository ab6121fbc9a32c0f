// The treasury cash-flow monthly report window: shows the report template,
// fills it from the reconciliation table, opens the template for editing and
// saves the filled workbook.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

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

struct CashFlowColumns {
  QString code, month, priorYear;  // column letters
};

class CashFlowReportWindow : public QDialog {
 public:
  explicit CashFlowReportWindow(common::AppContext& context, QWidget* parent = nullptr);

  // Asks for the report's column letters; nothing when the user gives none.
  // Until the column-letter dialog is wired in, the defaults B, H and L.
  using ColumnSource = std::function<std::optional<CashFlowColumns>(QWidget* parent)>;
  void setColumnSource(ColumnSource source) { columnSource_ = std::move(source); }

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
  ColumnSource columnSource_;
  QRadioButton* reportType_ = nullptr;
  workbook::SheetView* sheet_ = nullptr;
};

}  // namespace reports
