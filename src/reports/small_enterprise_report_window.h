// The small-enterprise report tool: a newer-edition account set's balance
// sheet or income statement as of an end date, filled into its template by
// the formulas of `公式`, shown, printed and saved. It keeps three
// connections of its own: the tool database, the newer edition's system
// database and the chosen year database.
#pragma once

#include <QDate>
#include <QDialog>
#include <QPointer>

#include "jet/connection.h"
#include "reports/report_formulas.h"
#include "reports/small_enterprise_fill.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QFrame;
class QTreeWidget;
class QTreeWidgetItem;

namespace common {
struct AppContext;
}
namespace workbook {
class SheetView;
}

namespace reports {

class FormulaEditorWindow;

class SmallEnterpriseReportWindow : public QDialog {
 public:
  // Without an analysis the window runs its own receivables analysis.
  explicit SmallEnterpriseReportWindow(common::AppContext& context, QWidget* parent = nullptr,
                                       ReceivablesPayablesAnalysis analysis = {});
  ~SmallEnterpriseReportWindow() override;

  void InitSmallEnterpriseReportWindow();
  void LoadDurnakSystemAccountSets();
  bool LoadReportTemplateByType();
  void GenerateSmallEnterpriseReport(QTreeWidgetItem* item);
  void PrintReportSheet();
  void SaveReportAsExcel();
  void ShowDurnakInstallDir();
  FormulaEditorWindow* ShowFormulaEditor();

  ReportType reportType() const;
  workbook::SheetView& sheet() { return *sheet_; }
  jet::Connection& toolConnection() { return tool_; }
  jet::Connection& yearConnection() { return year_; }
  const QString& chosenSetName() const { return chosenSetName_; }
  const QString& endDateClause() const { return endDateClause_; }

 private:
  void LayOut();

  common::AppContext& context_;
  QString installDir_;      // the directory when the window opened
  jet::Connection tool_;    // 数据库连接1
  jet::Connection system_;  // 数据库连接2
  jet::Connection year_;    // 数据库连接
  QString chosenSetName_, setNumber_, endDateClause_;
  ReceivablesPayablesAnalysis analyse_;

  QComboBox* modeBox_;          // 组合框1
  QComboBox* typeBox_;          // 组合框2
  QDateEdit* dateBox_;          // 日期框1
  QTreeWidget* tree_;           // 树型框1
  workbook::SheetView* sheet_;  // 表格1
  QGroupBox* group_;
  QFrame* modeFrame_;
  QPointer<FormulaEditorWindow> editor_;
};

}  // namespace reports
