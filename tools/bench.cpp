// bench: times the windows as the user waits for them. It generates books of
// both editions (five years, 3,000 accounts, N voucher lines a year) and a
// run directory whose settings point at them; then for every window it
// starts a fresh process of itself on the offscreen platform that opens the
// start window, clicks the button that opens the window, types and clicks
// what a user does there and waits until the grid is painted (cold); then
// asks a second query in the same window (warm: another account, keyword or
// range). Beside each window it times mdb-export dumping exactly the tables
// the cold run read, on the same processor.
//
//   bench [--lines N] [--runs K] [--csv FILE] [--only WORD] [--books DIR] [--units]
//   bench --dump DIR [--lines N] [--books DIR]   grids of every window, as text
//
// --books keeps the generated books in DIR and reuses them on the next run.
// --units adds rows timing each window's logic unit filling a bare grid.
// Without --lines the dump uses the demo books.
#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QProcess>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>
#include <algorithm>
#ifdef __linux__
#include <sched.h>
#endif
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <set>

#include "app/start_window.h"
#include "common/app_context.h"
#include "durnak/durnak_account_summary.h"
#include "durnak/durnak_cross_year_ledger.h"
#include "durnak/durnak_install.h"
#include "durnak/durnak_voucher_search.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "installs/demo_books.h"
#include "installs/tool_database.h"
#include "jet/connection.h"
#include "jet/engine_probe.h"
#include "jet/jet_store.h"
#include "palvex/appropriation_list.h"
#include "palvex/balance_sheet.h"
#include "palvex/detail_ledger.h"
#include "palvex/general_ledger.h"
#include "palvex/palvex_account_summary.h"
#include "palvex/palvex_cross_year_ledger.h"
#include "palvex/palvex_install.h"
#include "palvex/palvex_voucher_search.h"
#include "palvex/work_log.h"
#include "reports/cash_flow_report.h"
#include "reports/report_templates.h"
#include "reports/small_enterprise_fill.h"
#include "settings/install_dir_setting.h"
#include "ui/ui_services.h"
#include "workbook/sheet_document.h"
#include "workbook/sheet_view.h"

namespace {

const QString kPassword = QStringLiteral("QWZP");
const QString kSet = QStringLiteral("001");
constexpr int kYears = 5;
constexpr int kLastYear = 2013;

// Where the books lie: <root>/palvex, <root>/durnak, <root>/tool.mdb.
struct Books {
  QString root;
  QString set = kSet;
  int firstYear = kLastYear - kYears + 1;
  int lastYear = kLastYear;

  QString palvexDir() const { return root + "/palvex/"; }
  QString durnakDir() const { return root + "/durnak/"; }
  QString palvexYear(int year) const {
    return palvex::PalvexYearDatabasePath(palvexDir(), palvexFolder(), QString::number(year));
  }
  QString durnakYear(int year) const {
    return durnak::DurnakYearDatabasePath(durnakDir(), durnakSet(), year);
  }
  // How each edition's install names the set's folder.
  QString palvexFolder() const { return "TZ" + set; }
  QString durnakSet() const { return "Tz" + set; }
  QString tool() const { return root + "/tool.mdb"; }
  // The program's own directory: settings, tool database, templates.
  QString runDir() const { return root + "/run"; }
};

// What a window shows, for the dump: the grid or the filled sheet.
struct Shown {
  grid::GridModel grid;
  bool isSheet = false;
  // The cells a fill writes, made only for the fills.
  workbook::SheetDocument& sheet() {
    if (!document) document = std::make_unique<workbook::SheetDocument>();
    isSheet = true;
    return *document;
  }
  std::unique_ptr<workbook::SheetDocument> document;
};

// One build of a window. `variant` 0 is the first build; others are the
// rebuilds a user asks next (another account, keyword or range). `param`
// overrides the account or keyword where a window takes one (the dump).
using Build = std::function<bool(const Books&, int variant, const QString& param, Shown&)>;

struct Window {
  const char* name;
  Build build;
  std::vector<QString> dumpParams;  // the dump runs every one; empty: once
};

QString pick(int variant, const QString& param, const QString& first, const QString& second) {
  if (!param.isEmpty()) return param;
  return variant == 0 ? first : second;
}

const std::vector<QString> kLedgerAccounts = {"101", "10101", "111",   "201", "211",
                                              "301", "401",   "40101", "501", "50101",
                                              "505", "511",   "512",   "999"};

// The small-enterprise fills read the items of the program's own report
// templates and take each item's formula from the tool database: one
// formula for each item the generated chart has accounts for.
struct FillItem {
  const char* name;
  const char* formula;
  const char* report;
  const char* side;
};
const std::vector<FillItem>& FillItems() {
  static const std::vector<FillItem> items = {{"货币资金", "101,102", "资产负债表", "借方"},
                                              {"应收账款", "111", "资产负债表", "借方"},
                                              {"其他应收款", "112", "资产负债表", "借方"},
                                              {"预付账款", "121", "资产负债表", "借方"},
                                              {"短期借款", "222", "资产负债表", "贷方"},
                                              {"应付账款", "211", "资产负债表", "贷方"},
                                              {"其他应付款", "212", "资产负债表", "贷方"},
                                              {"实收资本（或股本）", "301", "资产负债表", "贷方"},
                                              {"资本公积", "307", "资产负债表", "贷方"},
                                              {"未分配利润", "305", "资产负债表", "贷方"},
                                              {"一、营业收入", "401", "利润表", "贷方"},
                                              {"减：营业成本", "501", "利润表", "借方"},
                                              {"税金及附加", "505", "利润表", "借方"},
                                              {"销售费用", "511", "利润表", "借方"},
                                              {"管理费用", "512", "利润表", "借方"},
                                              {"加：营业外收入", "405", "利润表", "贷方"},
                                              {"减：营业外支出", "411", "利润表", "借方"}};
  return items;
}

bool SmallEnterpriseFill(const Books& b, int variant, Shown& shown, bool balanceSheet) {
  jet::Connection year, tool;
  if (!year.open(b.durnakYear(b.lastYear)) || !tool.open(b.tool())) return false;
  const auto type =
      balanceSheet ? reports::ReportType::BalanceSheet : reports::ReportType::IncomeStatement;
  shown.sheet().setWorkbook(reports::BuildReportTemplate(type));
  const reports::SmallEnterpriseFill fill{
      shown.sheet(), year, tool, QDate(b.lastYear, variant == 0 ? 12 : 11, 30), "性能测试"};
  if (balanceSheet)
    reports::FillSmallEnterpriseBalanceSheet(fill);
  else
    reports::FillSmallEnterpriseIncomeStatement(fill);
  return true;
}

// The cash-flow template a user keeps beside the program: the program's own
// lines and four more for each of a few accounts of the generated chart.
workbook::Workbook CashFlowTemplate() {
  workbook::Workbook book = reports::BuildCashFlowTemplate();
  workbook::Sheet& sheet = book.sheet(0);
  int row = 7;
  for (const char* code : {"10101", "10102", "10103", "10201", "111", "211", "401", "501"})
    for (const char* marker : {"期初", "借方", "贷方", "期末"}) {
      sheet.setText(0, row, QStringLiteral("%1 %2").arg(code, marker));
      sheet.setText(1, row, code);
      sheet.setText(2, row++, marker);
    }
  return book;
}

const std::vector<Window>& Windows() {
  static const std::vector<Window> windows = {
      {"palvex general ledger",
       [](const Books& b, int v, const QString& p, Shown& s) {
         jet::Connection c;
         if (!c.open(b.palvexYear(b.lastYear), kPassword)) return false;
         palvex::GeneralLedger::SetUpLedgerGridHeader(s.grid);
         palvex::GeneralLedger(c).BuildGeneralLedger(pick(v, p, "501", "505"), s.grid);
         return true;
       },
       kLedgerAccounts},
      {"palvex detail ledger",
       [](const Books& b, int v, const QString& p, Shown& s) {
         jet::Connection c;
         if (!c.open(b.palvexYear(b.lastYear), kPassword)) return false;
         const QString year = QString::number(b.lastYear);
         palvex::DetailLedger::SetUpLedgerGridHeader(s.grid, year);
         palvex::DetailLedger(c).BuildDetailLedger(pick(v, p, "501", "505"), year, s.grid);
         return true;
       },
       kLedgerAccounts},
      {"palvex cross-year 1 year",
       [](const Books& b, int v, const QString& p, Shown& s) {
         jet::Connection c;
         palvex::PalvexCrossYearLedger::SetUpLedgerGrid(s.grid);
         palvex::PalvexCrossYearLedger(c, b.palvexDir(), kPassword)
             .BuildPalvexCrossYearLedger(b.palvexFolder(), b.lastYear, b.lastYear,
                                         pick(v, p, "501", "505"), s.grid);
         return true;
       },
       kLedgerAccounts},
      {"palvex cross-year 5 years",
       [](const Books& b, int v, const QString& p, Shown& s) {
         jet::Connection c;
         palvex::PalvexCrossYearLedger::SetUpLedgerGrid(s.grid);
         palvex::PalvexCrossYearLedger(c, b.palvexDir(), kPassword)
             .BuildPalvexCrossYearLedger(b.palvexFolder(), b.firstYear, b.lastYear,
                                         pick(v, p, "501", "505"), s.grid);
         return true;
       },
       kLedgerAccounts},
      {"palvex account summary",
       [](const Books& b, int v, const QString& p, Shown& s) {
         jet::Connection c;
         if (!c.open(b.palvexYear(b.lastYear), kPassword)) return false;
         palvex::PalvexAccountSummary::SetUpPalvexSummaryGrid(s.grid);
         palvex::PalvexAccountSummary(c).LoadPalvexAccountSummary(p.isEmpty() ? 12 - v : p.toInt(),
                                                                  s.grid);
         return true;
       },
       {"1", "6", "12"}},
      {"palvex balance sheet",
       [](const Books& b, int v, const QString& p, Shown& s) {
         jet::Connection c;
         if (!c.open(b.palvexYear(b.lastYear), kPassword)) return false;
         palvex::BalanceSheet::SetUpBalanceSheetGrid(s.grid);
         palvex::BalanceSheet(c).BuildBalanceSheet(p.isEmpty() ? 12 - v : p.toInt(), s.grid);
         return true;
       },
       {"1", "6", "12"}},
      {"palvex search keyword",
       [](const Books& b, int v, const QString& p, Shown& s) {
         jet::ExternalDatabase lines, names;
         const QString path = b.palvexYear(b.lastYear);
         if (!lines.open(path, kPassword) || !names.open(path, kPassword)) return false;
         const palvex::VoucherSearchRequest request{
             QStringLiteral("摘要"), pick(v, p, "教育", "卫生"), QDate(b.lastYear, 1, 1),
             QDate(b.lastYear, 12, 31)};
         palvex::PalvexVoucherSearch(lines, names).RunPalvexVoucherQuery(request, s.grid);
         return true;
       },
       {"教育", "卫生", "收入", "%", "_"}},
      {"palvex search whole year",
       [](const Books& b, int v, const QString&, Shown& s) {
         jet::ExternalDatabase lines, names;
         const QString path = b.palvexYear(b.lastYear);
         if (!lines.open(path, kPassword) || !names.open(path, kPassword)) return false;
         const palvex::VoucherSearchRequest request{QStringLiteral("摘要"), QString(),
                                                    QDate(b.lastYear, v == 0 ? 1 : 2, 1),
                                                    QDate(b.lastYear, 12, 31)};
         palvex::PalvexVoucherSearch(lines, names).RunPalvexVoucherQuery(request, s.grid);
         return true;
       },
       {}},
      {"palvex appropriations",
       [](const Books& b, int v, const QString&, Shown& s) {
         jet::Connection c;
         if (!c.open(b.palvexYear(b.lastYear), kPassword)) return false;
         using palvex::AppropriationMode;
         palvex::AppropriationList::SetUpAppropriationGrid(AppropriationMode::Detail, s.grid);
         palvex::AppropriationList(c).QueryAppropriations(
             AppropriationMode::Detail, QDate(b.lastYear, 1, 1),
             QDate(b.lastYear, v == 0 ? 12 : 11, 30), false, s.grid);
         return true;
       },
       {}},
      {"palvex appropriation banks",
       [](const Books& b, int v, const QString&, Shown& s) {
         jet::Connection c;
         if (!c.open(b.palvexYear(b.lastYear), kPassword)) return false;
         using palvex::AppropriationMode;
         palvex::AppropriationList::SetUpAppropriationGrid(AppropriationMode::BankSummary, s.grid);
         palvex::AppropriationList(c).QueryAppropriations(
             AppropriationMode::BankSummary, QDate(b.lastYear, 1, 1),
             QDate(b.lastYear, v == 0 ? 12 : 11, 30), false, s.grid);
         return true;
       },
       {}},
      {"palvex work log",
       [](const Books& b, int, const QString&, Shown& s) {
         jet::ExternalDatabase log;
         palvex::WorkLog::SetUpWorkLogGrid(s.grid);
         return palvex::WorkLog(log).LoadWorkLog(b.palvexYear(b.lastYear), kPassword, s.grid);
       },
       {}},
      {"durnak account summary",
       [](const Books& b, int v, const QString& p, Shown& s) {
         jet::Connection c;
         if (!c.open(b.durnakYear(b.lastYear))) return false;
         durnak::DurnakAccountSummary::SetUpDurnakSummaryGrid(s.grid);
         durnak::DurnakAccountSummary(c).LoadDurnakAccountSummary(p.isEmpty() ? 12 - v : p.toInt(),
                                                                  s.grid);
         return true;
       },
       {"1", "6", "12"}},
      {"durnak cross-year 1 year",
       [](const Books& b, int v, const QString& p, Shown& s) {
         jet::Connection c;
         durnak::DurnakCrossYearLedger::SetUpLedgerGrid(s.grid);
         durnak::DurnakCrossYearLedger(c, b.durnakDir())
             .BuildDurnakCrossYearLedger(b.durnakSet(), b.lastYear, b.lastYear,
                                         pick(v, p, "501", "505"), s.grid);
         return true;
       },
       kLedgerAccounts},
      {"durnak cross-year 5 years",
       [](const Books& b, int v, const QString& p, Shown& s) {
         jet::Connection c;
         durnak::DurnakCrossYearLedger::SetUpLedgerGrid(s.grid);
         durnak::DurnakCrossYearLedger(c, b.durnakDir())
             .BuildDurnakCrossYearLedger(b.durnakSet(), b.firstYear, b.lastYear,
                                         pick(v, p, "501", "505"), s.grid);
         return true;
       },
       kLedgerAccounts},
      {"durnak search keyword",
       [](const Books& b, int v, const QString& p, Shown& s) {
         jet::Connection c;
         if (!c.open(b.durnakYear(b.lastYear))) return false;
         durnak::DurnakVoucherSearch(c).RunDurnakVoucherQuery(
             {QStringLiteral("摘要"), pick(v, p, "教育", "卫生"), 1, 12}, s.grid);
         return true;
       },
       {"教育", "卫生", "收入", "%", "_"}},
      {"durnak search whole year",
       [](const Books& b, int v, const QString&, Shown& s) {
         jet::Connection c;
         if (!c.open(b.durnakYear(b.lastYear))) return false;
         durnak::DurnakVoucherSearch(c).RunDurnakVoucherQuery(
             {QStringLiteral("摘要"), QString(), v == 0 ? 1 : 2, 12}, s.grid);
         return true;
       },
       {}},
      {"durnak balance sheet fill",
       [](const Books& b, int v, const QString&, Shown& s) {
         return SmallEnterpriseFill(b, v, s, true);
       },
       {}},
      {"durnak income statement fill",
       [](const Books& b, int v, const QString&, Shown& s) {
         return SmallEnterpriseFill(b, v, s, false);
       },
       {}},
      {"cash flow fill",
       [](const Books& b, int, const QString&, Shown& s) {
         jet::Connection tool;
         if (!tool.open(b.tool())) return false;
         s.sheet().setWorkbook(CashFlowTemplate());
         jet::RecordSet records(tool);
         reports::FillCashFlowSheet(s.sheet(), records, 1, 7);
         return true;
       },
       {}},
  };
  return windows;
}

// ---- Books -------------------------------------------------------------------

bool WriteToolDatabase(const Books& b, const fixtures::Books* books, QString* error) {
  fixtures::ToolDatabase tool;
  for (const FillItem& item : FillItems())
    tool.formula({{"项目名称", QString::fromUtf8(item.name)},
                  {"公式", QString::fromUtf8(item.formula)},
                  {"报表名称", QString::fromUtf8(item.report)},
                  {"科目方向", QString::fromUtf8(item.side)}});
  // The reconciliation table the cash-flow fill reads: one row per account.
  int n = 0;
  if (books)
    for (const auto& a : books->chart)
      tool.reconciliation({{"科目编码", a.code},
                           {"科目名称", a.name},
                           {"截止月份", "12"},
                           {"期初余额", double(++n)},
                           {"本期借方", double(n * 2)},
                           {"本期贷方", double(n * 3)},
                           {"本月累计金额", double(n * 4)}});
  return tool.write(b.tool(), error);
}

// Generates the timing books once per directory and size.
bool MakeBooks(const Books& b, int lines, QString* error) {
  const QString stamp = b.root + "/books.txt";
  const QByteArray want = QByteArray::number(lines) + " lines, 4\n";
  {
    QFile f(stamp);
    if (f.open(QIODevice::ReadOnly) && f.readAll() == want) return true;
  }
  QDir(b.root).removeRecursively();
  QDir().mkpath(b.root);
  QElapsedTimer t;
  t.start();
  fixtures::BookOptions options;
  options.firstYear = b.firstYear;
  options.years = kYears;
  options.accounts = 3000;
  options.linesPerYear = lines;
  const fixtures::Books books = fixtures::GenerateBooks(options);
  {
    fixtures::PalvexInstall palvex(b.root + "/palvex");
    palvex.addAccountSet(b.set, "性能测试");
    for (const auto& y : books.years)
      fixtures::FillPalvexYear(palvex.addYear(b.set, y.year), books, y);
    if (!palvex.write(error)) return false;
  }
  {
    fixtures::DurnakInstall durnak(b.root + "/durnak");
    durnak.addAccountSet(b.set, "性能测试");
    for (const auto& y : books.years)
      fixtures::FillDurnakYear(durnak.addYear(b.set, y.year), books, y);
    if (!durnak.write(error)) return false;
  }
  if (!WriteToolDatabase(b, &books, error)) return false;
  QFile f(stamp);
  if (!f.open(QIODevice::WriteOnly) || f.write(want) != want.size()) return false;
  std::fprintf(stderr, "generated %zu accounts, %d years of %d lines per edition in %.1f s\n",
               books.chart.size(), kYears, lines, t.elapsed() / 1000.0);
  return true;
}

// ---- The real windows ----------------------------------------------------------

// What a user does in a window, one step at a time: keys go to the focused
// widget, clicks to the window's own controls.
struct Step {
  enum Kind {
    Type,         // click into the control, select what it holds, type the text
    Enter,        // Enter on the focused widget
    Click,        // a click on a button (or radio button)
    Choose,       // pick an item of a combo box
    Date,         // pick a date (yyyy-MM-dd) in a date box's calendar
    DoubleClick,  // a double-click on a tree's item
  };
  Kind kind;
  const char* control;
  QString text;
};

struct WindowRow {
  const char* name;
  int page;            // the start window's navigation label (1 older, 2 newer edition)
  const char* button;  // the start-window button that opens the window
  std::vector<Step> cold, warm;
};

const std::vector<WindowRow>& WindowRows() {
  using S = Step;
  const auto ledger = [](const QString& code) {
    return std::vector<Step>{{S::Type, "组合框1", code}, {S::Click, "按钮2", {}}};
  };
  const auto keyword = [](const QString& word) {
    return std::vector<Step>{{S::Type, "内容框", word}, {S::Click, "查找按钮1", {}}};
  };
  // A summary's end month chosen, then loaded.
  const auto toMonth = [](const QString& month) {
    return std::vector<Step>{{S::Choose, "组合框1", month}, {S::Click, "按钮3", {}}};
  };
  const auto oneYear = [&](const QString& code) {
    std::vector<Step> steps{{S::Choose, "起始年框", QString::number(kLastYear)}};
    for (const Step& s : ledger(code)) steps.push_back(s);
    return steps;
  };
  const auto fill = [](const QString& type, const QString& date) {
    return std::vector<Step>{{S::Choose, "组合框2", type},
                             {S::Date, "日期框1", date},
                             {S::DoubleClick, "树型框1", "001-性能测试"}};
  };
  const QString last = QString::number(kLastYear);
  static const std::vector<WindowRow> rows = {
      {"palvex general ledger",
       1,
       "余款计算3",
       {{S::Type, "科目编码框", "501"}, {S::Enter, nullptr, {}}},
       {{S::Type, "科目编码框", "505"}, {S::Enter, nullptr, {}}}},
      {"palvex detail ledger", 1, "流程核算勾稽表2", ledger("501"), ledger("505")},
      {"palvex cross-year 1 year", 1, "收汇水单4", oneYear("501"), ledger("505")},
      {"palvex cross-year 5 years", 1, "收汇水单4", ledger("501"), ledger("505")},
      {"palvex account summary", 1, "余款计算2", {{S::Click, "按钮3", {}}}, toMonth("11")},
      {"palvex balance sheet", 1, "报表设置2", {{S::Click, "按钮3", {}}}, toMonth("11")},
      {"palvex search keyword", 1, "收汇水单3", keyword("教育"), keyword("卫生")},
      {"palvex search whole year",
       1,
       "收汇水单3",
       {{S::Click, "查找按钮1", {}}},
       {{S::Date, "起始日期框", last + "-02-01"}, {S::Click, "查找按钮1", {}}}},
      {"palvex appropriations",
       1,
       "出纳支付1",
       {{S::Click, "按钮1", {}}},
       {{S::Date, "日期框2", last + "-11-30"}, {S::Click, "按钮1", {}}}},
      {"palvex appropriation banks",
       1,
       "出纳支付1",
       {{S::Click, "单选框2", {}}, {S::Click, "按钮1", {}}},
       {{S::Date, "日期框2", last + "-11-30"}, {S::Click, "按钮1", {}}}},
      // The log is listed as the window opens; the user picks the year again.
      {"palvex work log", 1, "现支汇总按钮1", {}, {{S::Choose, "组合框2", last}}},
      {"durnak account summary", 2, "余款计算4", {{S::Click, "按钮3", {}}}, toMonth("11")},
      {"durnak cross-year 1 year", 2, "收汇水单1", oneYear("501"), ledger("505")},
      {"durnak cross-year 5 years", 2, "收汇水单1", ledger("501"), ledger("505")},
      {"durnak search keyword", 2, "收汇水单5", keyword("教育"), keyword("卫生")},
      {"durnak search whole year",
       2,
       "收汇水单5",
       {{S::Click, "查找按钮1", {}}},
       {{S::Choose, "起始框", "02"}, {S::Click, "查找按钮1", {}}}},
      {"durnak balance sheet fill", 2, "现支汇总按钮4", fill("资产负债表", last + "-12-31"),
       fill("资产负债表", last + "-11-30")},
      {"durnak income statement fill", 2, "现支汇总按钮4", fill("利润表", last + "-12-31"),
       fill("利润表", last + "-11-30")},
      {"cash flow fill", 2, "购货合同1", {{S::Click, "按钮3", {}}}, {{S::Click, "按钮3", {}}}},
  };
  return rows;
}

// The run directory the program would have: its settings pointing at the
// books, the tool database and the report templates it finds beside itself.
bool WriteRunDirectory(const Books& b, QString* error) {
  const QString run = b.runDir();
  QDir().mkpath(run + "/Template");
  QFile::remove(run + "/Template/data.mdb");
  if (!QFile::copy(b.tool(), run + "/Template/data.mdb")) {
    *error = "cannot copy the tool database into " + run;
    return false;
  }
  if (!settings::WriteInstallDir(run, settings::palvexEdition(), b.root + "/palvex", error) ||
      !settings::WriteInstallDir(run, settings::durnakEdition(), b.root + "/durnak", error))
    return false;
  using reports::ReportType;
  for (ReportType type : {ReportType::BalanceSheet, ReportType::IncomeStatement})
    if (reports::ReportWorkbookPath(
            run, reports::ReportTemplateFileName(type),
            [type] { return reports::BuildReportTemplate(type); }, error)
            .isEmpty())
      return false;
  return !reports::ReportWorkbookPath(run, reports::CashFlowTemplateFileName(), CashFlowTemplate,
                                      error)
              .isEmpty();
}

QElapsedTimer gProcessClock;

double Now() { return gProcessClock.nsecsElapsed() / 1e6; }

// This thread's processor time: less disturbed than the wall clock by the
// other programs sharing the processor.
double CpuMs() {
#ifdef __linux__
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
#else
  return Now();
#endif
}

// The high-water mark of this process's own memory: getrusage would report
// the parent's, as the kernel carries it across fork and exec.
double StatusMb(const QByteArray& key) {
  QFile status("/proc/self/status");
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith(key))
        return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024;
  return 0;
}
double PeakMb() { return StatusMb("VmHWM:"); }

// Runs every event that is waiting, the queued relayouts among them.
void DrainEvents() {
  for (int pass = 0; pass < 1000; ++pass) {
    QCoreApplication::sendPostedEvents();
    if (!QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) break;
  }
}

// The widgets painted since it was last emptied: waiting for a grid to be
// painted then adds no paint of its own.
class PaintWatch : public QObject {
 public:
  std::vector<QPointer<QObject>> painted;  // widgets closed since are null

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && (painted.empty() || painted.back() != watched))
      painted.emplace_back(watched);
    return false;
  }
  // Whether the widget or one inside it was painted.
  bool paintedWithin(const QWidget* widget) const {
    for (const QPointer<QObject>& o : painted)
      for (const QObject* p = o.data(); p; p = p->parent())
        if (p == widget) return true;
    return false;
  }
};

PaintWatch& Paints() {
  static PaintWatch* watch = [] {
    auto* w = new PaintWatch;
    QCoreApplication::instance()->installEventFilter(w);
    return w;
  }();
  return *watch;
}

// Waits until what the window shows is painted: the events a fill left
// behind have run (the window's own repaint among them), a sheet's totals
// are evaluated, and every shown grid is painted with its final layout. A
// grid the window did not paint since the step began (Paints() emptied) is
// painted here.
// Returns the rows the largest shown grid holds.
int PaintShown(QWidget& window) {
  DrainEvents();
  bool recalculated = false;
  for (workbook::SheetView* sheet : window.findChildren<workbook::SheetView*>())
    if (sheet->isVisible()) {
      sheet->recalculate();
      recalculated = true;
    }
  if (recalculated) Paints().painted.clear();
  DrainEvents();
  int rows = 0;
  for (grid::GridView* view : window.findChildren<grid::GridView*>())
    if (view->isVisible()) {
      if (!Paints().paintedWithin(view->viewport())) {
        if (qEnvironmentVariableIsSet("BENCH_TRACE"))
          std::fprintf(stderr, "grid %s painted by the bench\n", qPrintable(view->objectName()));
        view->viewport()->repaint();
      }
      rows = std::max(rows, view->model().rowCount());
    }
  for (workbook::SheetView* sheet : window.findChildren<workbook::SheetView*>())
    if (sheet->isVisible()) {
      if (!Paints().paintedWithin(sheet)) sheet->repaint();
      rows = std::max(rows, sheet->rowCount());
    }
  return rows;
}

// A click where a user clicks: on the control's own face (an editable
// combo box's text field, a button's middle).
void ClickOn(QWidget* w) {
  QWidget* target = w;
  const QPoint centre = w->rect().center();
  if (QWidget* child = w->childAt(centre)) target = child;
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(w, centre));
}

// Digits and letters arrive as key presses; Chinese text as the input
// method's committed string, as a user's typing of it does.
void TypeText(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(w, c.toLatin1());
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QString(c));
      QCoreApplication::sendEvent(w, &commit);
    }
  }
}

QWidget* FocusedOr(QWidget* fallback) {
  QWidget* focus = QApplication::focusWidget();
  return focus ? focus : fallback;
}

bool RunStep(QWidget& window, const Step& step, QString* error) {
  const QString name = step.control ? QString::fromUtf8(step.control) : QString();
  QWidget* control = name.isEmpty() ? nullptr : window.findChild<QWidget*>(name);
  if (!name.isEmpty() && !control) {
    *error = "no control " + name;
    return false;
  }
  switch (step.kind) {
    case Step::Type:
      ClickOn(control);
      QTest::keyClick(FocusedOr(control), Qt::Key_A, Qt::ControlModifier);
      TypeText(FocusedOr(control), step.text);
      return true;
    case Step::Enter:
      QTest::keyClick(FocusedOr(&window), Qt::Key_Return);
      return true;
    case Step::Click:
      if (!qobject_cast<QAbstractButton*>(control)) break;
      QTest::mouseClick(control, Qt::LeftButton);
      return true;
    case Step::Choose: {
      auto* box = qobject_cast<QComboBox*>(control);
      const int index = box ? box->findText(step.text) : -1;
      if (index < 0) break;
      box->setCurrentIndex(index);
      emit box->activated(index);
      return true;
    }
    case Step::Date: {
      auto* box = qobject_cast<QDateEdit*>(control);
      if (!box) break;
      box->setDate(QDate::fromString(step.text, Qt::ISODate));
      return true;
    }
    case Step::DoubleClick: {
      auto* tree = qobject_cast<QTreeWidget*>(control);
      const auto items = tree ? tree->findItems(step.text, Qt::MatchExactly | Qt::MatchRecursive)
                              : QList<QTreeWidgetItem*>();
      if (items.isEmpty()) break;
      DrainEvents();
      tree->scrollToItem(items.first());
      const QPoint at = tree->visualItemRect(items.first()).center();
      // A double-click's first press and release, then its second press.
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
      return true;
    }
  }
  *error = QString("cannot do step %1 on %2 (%3)").arg(int(step.kind)).arg(name, step.text);
  return false;
}

// What the person at the screen answers: the tool window runs its script,
// the column-letter dialog takes its letters as they stand, and any message
// means the run went wrong.
class BenchUi : public ui::UiServices {
 public:
  std::function<void(QDialog&)> toolWindow;
  QStringList messages;

  void message(const QString& text, QWidget*, const QString&) override { messages << text; }
  bool question(const QString& text, QWidget*, const QString&) override {
    messages << "question: " + text;
    return false;
  }
  QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return {};
  }
  QString chooseSaveFileName(QWidget*, const QString&, const QString&, const QString&,
                             const QString&) override {
    return {};
  }
  QString directory(QWidget*, const QString&, const QString&) override { return {}; }
  bool openDocument(const QString&) override { return false; }
  bool openUrl(const QString&) override { return false; }
  int runModal(QDialog& dialog) override {
    if (toolWindow) {
      auto run = std::move(toolWindow);
      toolWindow = nullptr;
      run(dialog);
      return QDialog::Rejected;
    }
    if (auto* ok = dialog.findChild<QAbstractButton*>(QStringLiteral("超级按钮1"))) {
      dialog.show();
      QTest::mouseClick(ok, Qt::LeftButton);
      return dialog.result();
    }
    messages << "unexpected dialog " + dialog.objectName();
    return QDialog::Rejected;
  }
};

// One window in this process: the start window opens it as a user would,
// the cold steps run, then the warm ones in the same window.
int RunRealWindow(int index, const Books& b) {
  const WindowRow& row = WindowRows()[size_t(index)];
  BenchUi ui;
  common::AppContext context(ui);
  context.runDirectory = b.runDir() + "/";
  app::StartWindow start(context);
  start.show();
  DrainEvents();
  if (!ui.messages.isEmpty()) {
    std::fprintf(stderr, "%s: the start window said %s\n", row.name,
                 qPrintable(ui.messages.join(" / ")));
    return 1;
  }

  bool cold = true;
  std::set<std::pair<QString, QString>> loaded;
  double slowest = 0;
  // BENCH_TRACE=ms lists every statement that took longer, for finding the slow ones.
  const double trace = qEnvironmentVariable("BENCH_TRACE", "-1").toDouble();
  jet::Probe().tableLoaded = [&](const QString& path, const QString& table, qint64 ns) {
    if (cold) loaded.insert({path, table});
    if (trace >= 0 && ns / 1e6 >= trace)
      std::fprintf(stderr, "%8.1f ms  load %s\n", ns / 1e6, qPrintable(table));
  };
  jet::Probe().statementRun = [&](const QString& sql, qint64 ns) {
    slowest = std::max(slowest, ns / 1e6);
    if (trace >= 0 && ns / 1e6 >= trace)
      std::fprintf(stderr, "%8.1f ms  %s %s\n", ns / 1e6, cold ? "cold" : "warm", qPrintable(sql));
  };

  double clicked = 0, shown = 0, painted = 0, warmMs = 0;
  int rows = 0;
  QString failure;
  ui.toolWindow = [&](QDialog& window) {
    Paints().painted.clear();
    window.show();
    window.activateWindow();
    DrainEvents();
    shown = Now();
    for (const Step& step : row.cold)
      if (failure.isEmpty() && !RunStep(window, step, &failure)) break;
    rows = PaintShown(window);
    painted = Now();
    cold = false;
    if (trace >= 0)
      std::fprintf(stderr,
                   "%8.1f ms  shown, %.1f ms  cold painted; stores hold %.1f MB, peak %.1f MB\n",
                   shown - clicked, painted - clicked, jet::JetStore::cacheMemoryUse() / 1048576.0,
                   PeakMb());
    const double warmStart = Now();
    Paints().painted.clear();
    for (const Step& step : row.warm)
      if (failure.isEmpty() && !RunStep(window, step, &failure)) break;
    const int warmRows = PaintShown(window);
    warmMs = Now() - warmStart;
    if (trace >= 0)
      std::fprintf(
          stderr,
          "%8.1f ms  warm painted, %d rows; stores hold %.1f MB, peak %.1f MB, now %.1f MB\n",
          warmMs, warmRows, jet::JetStore::cacheMemoryUse() / 1048576.0, PeakMb(),
          StatusMb("VmRSS:"));
    // BENCH_REPEAT=n runs the warm steps n more times, for a profiler; the
    // trace gives the fastest of them, the least disturbed by other work.
    double fastest = warmMs, fastestCpu = 1e300;
    for (int n = qEnvironmentVariableIntValue("BENCH_REPEAT"); n > 0; --n) {
      const double start = Now();
      const double startCpu = CpuMs();
      Paints().painted.clear();
      for (const Step& step : row.warm)
        if (failure.isEmpty() && !RunStep(window, step, &failure)) break;
      PaintShown(window);
      fastest = std::min(fastest, Now() - start);
      fastestCpu = std::min(fastestCpu, CpuMs() - startCpu);
    }
    if (trace >= 0 && fastestCpu < 1e300)
      std::fprintf(stderr, "%8.1f ms  fastest warm (%.1f ms processor time)\n", fastest,
                   fastestCpu);
    window.reject();
  };
  auto* label = start.findChild<QWidget*>(QString("透明标签%1").arg(row.page + 1));
  auto* button = start.findChild<QAbstractButton*>(QString::fromUtf8(row.button));
  if (!label || !button) {
    std::fprintf(stderr, "%s: no start-window button %s\n", row.name, row.button);
    return 1;
  }
  QTest::mouseClick(label, Qt::LeftButton);
  DrainEvents();
  clicked = Now();
  QTest::mouseClick(button, Qt::LeftButton);
  if (ui.toolWindow) failure = "the start window opened no window";
  if (!failure.isEmpty() || !ui.messages.isEmpty()) {
    std::fprintf(
        stderr, "%s: %s\n", row.name,
        qPrintable(failure.isEmpty() ? "the window said " + ui.messages.join(" / ") : failure));
    return 1;
  }
  for (const auto& [path, table] : loaded)
    std::printf("T\t%s\t%s\n", qPrintable(path), qPrintable(table));
  // Cold counts from the shown window's first step; a window that lists as
  // it opens has none, and counts from the click that opens it.
  const double coldStart = row.cold.empty() ? clicked : shown;
  std::printf("R\t%.3f\t%.3f\t%.3f\t%.1f\t%.3f\t%d\n", painted - coldStart, warmMs, slowest,
              PeakMb(), painted, rows);
  return 0;
}

// ---- Logic units: a window's own logic filling a bare grid, cold then warm ----------

int RunUnit(int index, const Books& b) {
  const Window& w = Windows()[size_t(index)];
  std::set<std::pair<QString, QString>> loaded;
  double slowest = 0;
  bool cold = true;
  jet::Probe().tableLoaded = [&](const QString& path, const QString& table, qint64) {
    if (cold) loaded.insert({path, table});
  };
  jet::Probe().statementRun = [&](const QString&, qint64 ns) {
    slowest = std::max(slowest, ns / 1e6);
  };
  auto first = std::make_unique<Shown>();
  if (!w.build(b, 0, {}, *first)) {
    std::fprintf(stderr, "%s: cannot open the books\n", w.name);
    return 1;
  }
  const double coldMs = Now();
  cold = false;
  // A window shows one result at a time: its rebuild replaces what it showed,
  // so the first result goes before the second is built, or the peak would
  // count two windows' grids where a user has one.
  first.reset();
  const double warmStart = Now();
  Shown warm;
  w.build(b, 1, {}, warm);
  const double warmMs = Now() - warmStart;
  for (const auto& [path, table] : loaded)
    std::printf("T\t%s\t%s\n", qPrintable(path), qPrintable(table));
  std::printf("R\t%.3f\t%.3f\t%.3f\t%.1f\t%.3f\t0\n", coldMs, warmMs, slowest, PeakMb(), coldMs);
  return 0;
}

// ---- Parent ---------------------------------------------------------------

struct Row {
  double cold = 0, warm = 0, exportMs = 0, ratio = 0, slowest = 0, peak = 0, process = 0;
  int rows = 0;  // the cold grid's, to see that the window showed what it should
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// (max - min) / median, in per cent.
double Spread(const std::vector<double>& v) {
  const double m = Median(v);
  if (v.empty() || m <= 0) return 0;
  return (*std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end())) / m * 100;
}

// A window's process and its export run on one processor, the one the bench
// is on when the pair starts: on a virtual machine whose processors differ
// in speed (some shared with other guests run at two thirds of the others),
// the two halves of a ratio must be timed at the same speed.
void RunOnProcessor(QProcess& p, int cpu) {
#ifdef __linux__
  if (cpu < 0) return;
  p.setChildProcessModifier([cpu] {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
  });
#else
  (void)p;
  (void)cpu;
#endif
}

int CurrentProcessor() {
#ifdef __linux__
  return sched_getcpu();
#else
  return -1;
#endif
}

double TimeExport(const std::set<std::pair<QString, QString>>& tables, int cpu) {
  QElapsedTimer t;
  t.start();
  for (const auto& [path, table] : tables) {
    QProcess p;
    RunOnProcessor(p, cpu);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start("mdb-export", {path, table});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
      std::fprintf(stderr, "mdb-export %s %s failed\n", qPrintable(path), qPrintable(table));
  }
  return t.nsecsElapsed() / 1e6;
}

// One run of a window (`mode` "--window") or of a logic unit ("--unit") in a
// fresh process of this program, then mdb-export of the tables it read.
std::optional<Row> MeasureOnce(const QString& self, const QString& mode, int index,
                               const QString& name, const Books& b) {
  const int cpu = CurrentProcessor();
  QProcess child;
  RunOnProcessor(child, cpu);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(env);
  child.start(self, {mode, QString::number(index), b.root});
  child.waitForFinished(-1);
  const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
  std::set<std::pair<QString, QString>> tables;
  std::optional<Row> row;
  for (const QString& line : lines) {
    const QStringList f = line.split('\t');
    if (f.size() == 3 && f[0] == "T") tables.insert({f[1], f[2]});
    if (f.size() == 7 && f[0] == "R") {
      row = Row{};
      row->cold = f[1].toDouble();
      row->warm = f[2].toDouble();
      row->slowest = f[3].toDouble();
      row->peak = f[4].toDouble();
      row->process = f[5].toDouble();
      row->rows = f[6].toInt();
    }
  }
  if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !row) {
    std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(name),
                 child.readAllStandardError().constData());
    return std::nullopt;
  }
  row->exportMs = TimeExport(tables, cpu);
  row->ratio = row->exportMs > 0 ? row->cold / row->exportMs : 0;
  return row;
}

int RunBench(const QString& self, const Books& b, int lines, int runs, const QString& csvPath,
             const QString& only, bool units) {
  QString csv = "window,lines,cold_ms,warm_ms,export_ms,ratio,slowest_ms,peak_mb,process_ms\n";
  std::printf(
      "%d voucher lines a year, 3,000 accounts, medians of %d run(s); spread = (max - min) / "
      "median, of the cold time and of the warm time\n\n",
      lines, runs);
  std::printf("%-30s %8s %8s %8s %6s %8s %7s %8s %6s %6s %7s\n", "window", "cold ms", "warm ms",
              "export", "ratio", "slowest", "peak MB", "process", "spread", "warm", "rows");
  struct Job {
    QString name, mode;
    int index;
  };
  std::vector<Job> jobs;
  for (int i = 0; i < int(WindowRows().size()); ++i)
    jobs.push_back({WindowRows()[size_t(i)].name, "--window", i});
  if (units)
    for (int i = 0; i < int(Windows().size()); ++i)
      jobs.push_back({QString("unit: ") + Windows()[size_t(i)].name, "--unit", i});
  int failures = 0;
  for (const Job& job : jobs) {
    if (!only.isEmpty() && !job.name.contains(only)) continue;
    std::vector<double> cold, warm, exportMs, ratio, slowest, peak, process;
    int rows = 0;
    for (int r = 0; r < runs; ++r) {
      const auto row = MeasureOnce(self, job.mode, job.index, job.name, b);
      if (!row) continue;
      cold.push_back(row->cold);
      warm.push_back(row->warm);
      exportMs.push_back(row->exportMs);
      ratio.push_back(row->ratio);
      slowest.push_back(row->slowest);
      peak.push_back(row->peak);
      process.push_back(row->process);
      rows = row->rows;
    }
    if (cold.empty()) {
      ++failures;
      continue;
    }
    std::printf("%-30s %8.0f %8.0f %8.0f %6.2f %8.1f %7.0f %8.0f %5.0f%% %5.0f%% %7d\n",
                qPrintable(job.name), Median(cold), Median(warm), Median(exportMs), Median(ratio),
                Median(slowest), Median(peak), Median(process), Spread(cold), Spread(warm), rows);
    std::fflush(stdout);
    csv += QString("%1,%2,%3,%4,%5,%6,%7,%8,%9\n")
               .arg(job.name)
               .arg(lines)
               .arg(Median(cold), 0, 'f', 1)
               .arg(Median(warm), 0, 'f', 1)
               .arg(Median(exportMs), 0, 'f', 1)
               .arg(Median(ratio), 0, 'f', 3)
               .arg(Median(slowest), 0, 'f', 1)
               .arg(Median(peak), 0, 'f', 0)
               .arg(Median(process), 0, 'f', 1);
  }
  std::printf(
      "\ncold = in a fresh process, from the window shown (opened by a click on the start "
      "window's button) to the grid painted after the user's query; for a window that lists "
      "as it opens, from that click; warm = a second query "
      "in the same window (another account, keyword or range) until painted; export = "
      "mdb-export of every table the cold run read; ratio = cold / export; slowest = the "
      "slowest single statement, cold and warm; peak = the process's peak resident memory; "
      "process = from the process's start to the cold grid painted; rows = the cold grid's rows. "
      "Rows marked \"unit\" time "
      "a window's logic filling a bare grid.\n");
  if (!csvPath.isEmpty()) {
    QSaveFile f(csvPath);
    const QByteArray bytes = csv.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(csvPath));
      return 1;
    }
  }
  return failures ? 1 : 0;
}

// ---- Dump: what every window shows, to compare before and after a change --------

QString DumpGrid(const grid::GridModel& g) {
  QString out;
  QTextStream s(&out);
  s << "rows " << g.rowCount() << " columns " << g.columnCount() << " fixed " << g.fixedRows()
    << "," << g.fixedColumns() << " stripes " << g.stripeMode() << " title " << g.printTitle()
    << "\nwidths";
  for (int c = 0; c < g.columnCount(); ++c) s << ' ' << g.columnWidth(c) << ':' << g.columnType(c);
  s << "\nmerges";
  for (const grid::Block& m : g.merges())
    s << ' ' << m.firstRow << ',' << m.firstColumn << '-' << m.lastRow << ',' << m.lastColumn;
  s << '\n';
  for (int r = 0; r < g.rowCount(); ++r) {
    for (int c = 0; c < g.columnCount(); ++c) {
      if (c) s << '\t';
      s << g.cellText(r, c);
      const int align = g.cellAlignment(r, c);
      const int style = g.cellFontStyle(r, c);
      const grid::Colour colour = g.cellTextColour(r, c);
      const grid::Colour back = g.cellBackground(r, c);
      if (align || style || colour != grid::Black || back != grid::White)
        s << " {" << align << ' ' << style << ' ' << Qt::hex << colour << ' ' << back << Qt::dec
          << '}';
    }
    s << '\n';
  }
  return out;
}

QString DumpSheet(const workbook::SheetDocument& v) {
  QString out;
  for (int r = 0; r <= v.rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < 10; ++c) cells << v.readCell(c, r);
    out += cells.join('\t') + '\n';
  }
  return out;
}

int Dump(const QString& dir, const std::vector<Books>& sets) {
  QDir().mkpath(dir);
  int failures = 0;
  for (const Books& b : sets) {
    for (const Window& w : Windows()) {
      std::vector<QString> params = w.dumpParams;
      if (params.empty()) params.push_back({});
      QString out;
      for (const QString& p : params) {
        for (int variant = 0; variant < 2; ++variant) {
          Shown shown;
          const bool ok = w.build(b, variant, p, shown);
          out += QString("==== %1 %2 variant %3: %4\n")
                     .arg(w.name, p)
                     .arg(variant)
                     .arg(ok ? "built" : "failed");
          if (!ok) ++failures;
          out += shown.isSheet ? DumpSheet(shown.sheet()) : DumpGrid(shown.grid);
          if (!p.isEmpty()) break;  // a given parameter stands for both variants
        }
      }
      QFile f(QDir(dir).filePath(
          QString("%1 %2.txt").arg(QFileInfo(b.root).fileName() + "-" + b.set, w.name)));
      if (!f.open(QIODevice::WriteOnly)) return 1;
      f.write(out.toUtf8());
    }
  }
  std::printf("grids written under %s\n", qPrintable(dir));
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  gProcessClock.start();
  if (argc == 4 && (std::strcmp(argv[1], "--window") == 0 || std::strcmp(argv[1], "--unit") == 0)) {
    const bool window = std::strcmp(argv[1], "--window") == 0;
    const int index = std::atoi(argv[2]);
    if (index < 0 || index >= int(window ? WindowRows().size() : Windows().size())) return 2;
    Books b;
    b.root = QString::fromLocal8Bit(argv[3]);
    if (window) {
      QApplication app(argc, argv);
      return RunRealWindow(index, b);
    }
    // A logic unit needs no GUI: it fills a grid model or a sheet's cells.
    QCoreApplication app(argc, argv);
    return RunUnit(index, b);
  }
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  int lines = 0, runs = 1;
  QString csv, only, booksDir, dumpDir;
  bool units = false;
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    const QString value = i + 1 < args.size() ? args[i + 1] : QString();
    if (a == "--lines")
      lines = value.toInt(), ++i;
    else if (a == "--runs")
      runs = std::max(1, value.toInt()), ++i;
    else if (a == "--csv")
      csv = value, ++i;
    else if (a == "--only")
      only = value, ++i;
    else if (a == "--books")
      booksDir = value, ++i;
    else if (a == "--dump")
      dumpDir = value, ++i;
    else if (a == "--units")
      units = true;
    else {
      std::fprintf(stderr,
                   "usage: bench [--lines N] [--runs K] [--csv FILE] [--only WORD] [--books DIR] "
                   "[--units]\n"
                   "       bench --dump DIR [--lines N] [--books DIR]\n");
      return 2;
    }
  }
  QTemporaryDir temp;
  const QString root = booksDir.isEmpty() ? temp.path() : QDir(booksDir).absolutePath();
  QString error;

  if (!dumpDir.isEmpty() && lines == 0) {
    // The demo books: both sets, their last four years.
    Books demo;
    demo.root = root + "/demo";
    QDir().mkpath(demo.root);
    if (!fixtures::WriteDemoPalvex(demo.root + "/palvex", &error) ||
        !fixtures::WriteDemoDurnak(demo.root + "/durnak", &error) ||
        !WriteToolDatabase(demo, nullptr, &error)) {
      std::fprintf(stderr, "bench: %s\n", qPrintable(error));
      return 1;
    }
    std::vector<Books> sets;
    for (const char* set : {"001", "002"}) {
      Books b = demo;
      b.set = set;
      b.firstYear = 2010;
      sets.push_back(b);
    }
    return Dump(dumpDir, sets);
  }

  Books b;
  b.root = root + QString("/books-%1").arg(lines ? lines : 50000);
  if (!MakeBooks(b, lines ? lines : 50000, &error)) {
    std::fprintf(stderr, "bench: %s\n", qPrintable(error));
    return 1;
  }
  if (!dumpDir.isEmpty()) return Dump(dumpDir, {b});
  if (!WriteRunDirectory(b, &error)) {
    std::fprintf(stderr, "bench: %s\n", qPrintable(error));
    return 1;
  }
  return RunBench(app.applicationFilePath(), b, lines ? lines : 50000, runs, csv, only, units);
}
