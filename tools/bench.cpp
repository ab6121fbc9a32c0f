// bench: times the windows as the user waits for them. It generates books of
// both editions (five years, 3,000 accounts, N voucher lines a year), then for
// every window starts a fresh process of itself that builds the window with
// its own logic unit and grid: once cold (nothing loaded yet), once warm (the
// same window on the opened year, another account or range). Beside each
// window it times mdb-export dumping exactly the tables that build read, on
// the same processor.
//
//   bench [--lines N] [--runs K] [--csv FILE] [--only WORD] [--books DIR]
//   bench --dump DIR [--lines N] [--books DIR]   grids of every window, as text
//
// --books keeps the generated books in DIR and reuses them on the next run.
// Without --lines the dump uses the demo books.
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#ifdef __linux__
#include <sched.h>
#endif
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "durnak/durnak_account_summary.h"
#include "durnak/durnak_cross_year_ledger.h"
#include "durnak/durnak_install.h"
#include "durnak/durnak_voucher_search.h"
#include "grid/grid_model.h"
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
#include "reports/small_enterprise_fill.h"
#include "workbook/sheet_document.h"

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

// The small-enterprise fills read items from a sheet and their formulas
// from the tool database: one item per top-level account.
const std::vector<std::pair<QString, QString>>& FillItems() {
  static const std::vector<std::pair<QString, QString>> items = {
      {"货币资金", "101,102"}, {"有价证券", "105"},     {"暂付款", "111"},
      {"与下级往来", "112"},   {"暂存款", "211"},       {"预算结余", "301"},
      {"一般预算收入", "401"}, {"基金预算收入", "405"}, {"一般预算支出", "501"},
      {"基金预算支出", "505"}, {"补助支出", "511"},     {"上解支出", "512"}};
  return items;
}

bool SmallEnterpriseFill(const Books& b, int variant, Shown& shown, bool balanceSheet) {
  jet::Connection year, tool;
  if (!year.open(b.durnakYear(b.lastYear)) || !tool.open(b.tool())) return false;
  workbook::Workbook book;
  auto& s = book.addSheet("Sheet1");
  int row = 6;
  for (const auto& [name, formula] : FillItems()) s.setText(1, row++, name);
  shown.sheet().setWorkbook(book);
  const reports::SmallEnterpriseFill fill{
      shown.sheet(), year, tool, QDate(b.lastYear, variant == 0 ? 12 : 11, 30), "性能测试"};
  if (balanceSheet)
    reports::FillSmallEnterpriseBalanceSheet(fill);
  else
    reports::FillSmallEnterpriseIncomeStatement(fill);
  return true;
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
         workbook::Workbook book;
         auto& sheet = book.addSheet("Sheet1");
         int row = 2;
         for (const char* code : {"10101", "10102", "10103", "10201", "111", "211", "401", "501"})
           for (const char* marker : {"期初", "借方", "贷方", "期末"}) {
             sheet.setText(1, row, code);
             sheet.setText(2, row++, marker);
           }
         s.sheet().setWorkbook(book);
         jet::RecordSet records(tool);
         reports::FillCashFlowSheet(s.sheet(), records, 1, 4);
         return true;
       },
       {}},
  };
  return windows;
}

// ---- Books -------------------------------------------------------------------

bool WriteToolDatabase(const Books& b, const fixtures::Books* books, QString* error) {
  fixtures::ToolDatabase tool;
  for (const auto& [name, formula] : FillItems()) {
    const bool income = formula.startsWith('4');
    const bool expense = formula.startsWith('5');
    tool.formula({{"项目名称", name},
                  {"公式", formula},
                  {"报表名称", income || expense ? "利润表" : "资产负债表"},
                  {"科目方向", income ? "贷方" : "借方"}});
  }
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
  const QByteArray want = QByteArray::number(lines) + " lines, 2\n";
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

// ---- Child: one window, cold then warm ----------------------------------------

QElapsedTimer gProcessClock;

int RunWindow(int index, const Books& b) {
  const Window& w = Windows()[size_t(index)];
  std::set<std::pair<QString, QString>> loaded;
  double slowest = 0;
  // BENCH_TRACE=ms lists every statement that took longer, for finding the slow ones.
  const double trace = qEnvironmentVariable("BENCH_TRACE", "-1").toDouble();
  jet::Probe().tableLoaded = [&](const QString& path, const QString& table, qint64 ns) {
    loaded.insert({path, table});
    if (trace >= 0 && ns / 1e6 >= trace)
      std::fprintf(stderr, "%8.1f ms  load %s\n", ns / 1e6, qPrintable(table));
  };
  if (trace >= 0)
    jet::Probe().statementRun = [trace](const QString& sql, qint64 ns) {
      if (ns / 1e6 >= trace) std::fprintf(stderr, "%8.1f ms  %s\n", ns / 1e6, qPrintable(sql));
    };
  if (trace >= 0)
    std::fprintf(stderr, "%8.1f ms  process ready\n", gProcessClock.nsecsElapsed() / 1e6);
  auto cold = std::make_unique<Shown>();
  if (!w.build(b, 0, {}, *cold)) {
    std::fprintf(stderr, "%s: cannot open the books\n", w.name);
    return 1;
  }
  const double coldMs = gProcessClock.nsecsElapsed() / 1e6;
  // A window shows one result at a time: its rebuild replaces what it showed,
  // so the first result goes before the second is built, or the peak would
  // count two windows' grids where a user has one.
  cold.reset();
  jet::Probe().statementRun = [&](const QString& sql, qint64 ns) {
    slowest = std::max(slowest, ns / 1e6);
    if (trace >= 0 && ns / 1e6 >= trace)
      std::fprintf(stderr, "%8.1f ms  warm  %s\n", ns / 1e6, qPrintable(sql));
  };
  QElapsedTimer t;
  t.start();
  Shown warm;
  w.build(b, 1, {}, warm);
  const double warmMs = t.nsecsElapsed() / 1e6;
  // BENCH_REPEAT=n builds the warm case n more times, for a profiler.
  for (int n = qEnvironmentVariableIntValue("BENCH_REPEAT"); n > 0; --n) {
    Shown again;
    w.build(b, 1, {}, again);
  }
  // The high-water mark of this process's own memory: getrusage would report
  // the parent's, as the kernel carries it across fork and exec.
  double peakMb = 0;
  QFile status("/proc/self/status");
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmHWM:"))
        peakMb = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
  if (trace >= 0)
    std::fprintf(stderr, "stores hold %.1f MB\n", jet::JetStore::cacheMemoryUse() / 1048576.0);
  for (const auto& [path, table] : loaded)
    std::printf("T\t%s\t%s\n", qPrintable(path), qPrintable(table));
  std::printf("R\t%.3f\t%.3f\t%.3f\t%.1f\n", coldMs, warmMs, slowest, peakMb);
  return 0;
}

// ---- Parent ---------------------------------------------------------------

struct Row {
  double cold = 0, warm = 0, exportMs = 0, ratio = 0, slowest = 0, peak = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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

std::optional<Row> MeasureOnce(const QString& self, int index, const Books& b) {
  const int cpu = CurrentProcessor();
  QProcess child;
  RunOnProcessor(child, cpu);
  child.start(self, {"--run", QString::number(index), b.root});
  child.waitForFinished(-1);
  const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
  std::set<std::pair<QString, QString>> tables;
  std::optional<Row> row;
  for (const QString& line : lines) {
    const QStringList f = line.split('\t');
    if (f.size() == 3 && f[0] == "T") tables.insert({f[1], f[2]});
    if (f.size() == 5 && f[0] == "R") {
      row = Row{};
      row->cold = f[1].toDouble();
      row->warm = f[2].toDouble();
      row->slowest = f[3].toDouble();
      row->peak = f[4].toDouble();
    }
  }
  if (child.exitCode() != 0 || !row) {
    std::fprintf(stderr, "%s failed:\n%s\n", Windows()[size_t(index)].name,
                 child.readAllStandardError().constData());
    return std::nullopt;
  }
  row->exportMs = TimeExport(tables, cpu);
  row->ratio = row->exportMs > 0 ? row->cold / row->exportMs : 0;
  return row;
}

int RunBench(const QString& self, const Books& b, int lines, int runs, const QString& csvPath,
             const QString& only) {
  QString csv = "window,lines,cold_ms,warm_ms,export_ms,ratio,slowest_ms,peak_mb\n";
  std::printf(
      "%d voucher lines a year, 3,000 accounts, medians of %d run(s); spread = (max - "
      "min) / median of the cold time\n\n",
      lines, runs);
  std::printf("%-30s %9s %9s %9s %6s %8s %8s %7s\n", "window", "cold ms", "warm ms", "export",
              "ratio", "slowest", "peak MB", "spread");
  int failures = 0;
  for (int i = 0; i < int(Windows().size()); ++i) {
    const Window& w = Windows()[size_t(i)];
    if (!only.isEmpty() && !QString(w.name).contains(only)) continue;
    std::vector<double> cold, warm, exportMs, ratio, slowest, peak;
    for (int r = 0; r < runs; ++r) {
      const auto row = MeasureOnce(self, i, b);
      if (!row) continue;
      cold.push_back(row->cold);
      warm.push_back(row->warm);
      exportMs.push_back(row->exportMs);
      ratio.push_back(row->ratio);
      slowest.push_back(row->slowest);
      peak.push_back(row->peak);
    }
    if (cold.empty()) {
      ++failures;
      continue;
    }
    const double c = Median(cold);
    const double spread = c > 0 ? (*std::max_element(cold.begin(), cold.end()) -
                                   *std::min_element(cold.begin(), cold.end())) /
                                      c * 100
                                : 0;
    std::printf("%-30s %9.0f %9.0f %9.0f %6.2f %8.1f %8.0f %6.0f%%\n", w.name, c, Median(warm),
                Median(exportMs), Median(ratio), Median(slowest), Median(peak), spread);
    std::fflush(stdout);
    csv += QString("%1,%2,%3,%4,%5,%6,%7,%8\n")
               .arg(w.name)
               .arg(lines)
               .arg(c, 0, 'f', 1)
               .arg(Median(warm), 0, 'f', 1)
               .arg(Median(exportMs), 0, 'f', 1)
               .arg(Median(ratio), 0, 'f', 3)
               .arg(Median(slowest), 0, 'f', 1)
               .arg(Median(peak), 0, 'f', 0);
  }
  std::printf(
      "\ncold = a fresh process opening the books and building the window; warm = the same "
      "window rebuilt on the opened year (another account, keyword or range); export = "
      "mdb-export of every table the build read; ratio = cold / export; slowest = the slowest "
      "single statement of the warm build; peak = the process's peak resident memory.\n");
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
  if (argc == 4 && std::strcmp(argv[1], "--run") == 0) {
    // A window's build needs no GUI: its logic fills a grid model or a
    // sheet's cells.
    const int index = std::atoi(argv[2]);
    if (index < 0 || index >= int(Windows().size())) return 2;
    QCoreApplication app(argc, argv);
    Books b;
    b.root = QString::fromLocal8Bit(argv[3]);
    return RunWindow(index, b);
  }
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  int lines = 0, runs = 1;
  QString csv, only, booksDir, dumpDir;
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
    else {
      std::fprintf(stderr,
                   "usage: bench [--lines N] [--runs K] [--csv FILE] [--only WORD] [--books DIR]\n"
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
  return RunBench(app.applicationFilePath(), b, lines ? lines : 50000, runs, csv, only);
}
