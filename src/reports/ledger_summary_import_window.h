// Shows a general-ledger summary workbook from the fiscal authority's system
// and imports it into the tool database for the report fills.
#pragma once

#include <QDialog>

#include "jet/connection.h"

namespace common {
struct AppContext;
}
namespace workbook {
class SheetView;
}

namespace reports {

class LedgerSummaryImportWindow : public QDialog {
 public:
  explicit LedgerSummaryImportWindow(common::AppContext& context, QWidget* parent = nullptr);

  workbook::SheetView& sheet() { return *sheet_; }
  void ChooseLedgerSummaryWorkbook();
  void ImportLedgerSummary();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool OpenToolDatabase();

  common::AppContext& context_;
  jet::Connection connection_;  // 数据库连接1
  workbook::SheetView* sheet_;
  bool loaded_ = false;
};

}  // namespace reports
