/*
 * Tests DurnakAccountSummary on fixture installs opened through jet::Connection. It loads one row
 * per account, with the account's side, opening balance, debit and credit to date, the end month's
 * sums and the closing balance, all including sub-accounts. Other checks cover side rules, blank
 * zeros, an unopened connection and agreement with per-account SQL sums. The last fixture tests
 * SaveSummaryToReportTable, which replaces the reconciliation table's rows with the grid's, as a
 * whole or not at all.
 */
#include "durnak/durnak_account_summary.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "support/fixtures.h"
#include "text/ledger_text.h"
#include "text/sql_text.h"

namespace durnak {
namespace {

using fixtures::DurnakInstall;

// The seven expected texts for grid columns 2 to 8, in grid order. An empty string means a blank
// cell.
struct Row {
  const char* code;
  const char* direction;
  const char* opening;
  const char* debitToDate;
  const char* creditToDate;
  const char* monthDebit;
  const char* monthCredit;
  const char* closing;
};

// The search starts below the header row. It returns -1 when the code is missing, which ExpectRows
// turns into a failed assertion.
int RowOf(const grid::GridModel& grid, const QString& code) {
  for (int r = 1; r < grid.rowCount(); ++r)
    if (grid.cellText(r, 0) == code) return r;
  return -1;
}

void ExpectRows(const grid::GridModel& grid, std::initializer_list<Row> rows) {
  for (const Row& want : rows) {
    SCOPED_TRACE(want.code);
    const int r = RowOf(grid, QString::fromUtf8(want.code));
    ASSERT_GT(r, 0);
    const char* cells[] = {want.direction,  want.opening,     want.debitToDate, want.creditToDate,
                           want.monthDebit, want.monthCredit, want.closing};
    for (int c = 2; c < 9; ++c)
      EXPECT_EQ(grid.cellText(r, c), QString::fromUtf8(cells[c - 2])) << c;
  }
}

class DurnakAccountSummaryTest : public ::testing::Test {
 protected:
  // Class 0 gives the debit word and class 2 the credit word. Rows without a voucher number count
  // as opening only when the summary is "期初数", so 10102 opens at 50 and its 999 counts nowhere.
  // Worked for 101 to March: opening is 1000 + 50 = 1050, credit to date is 80 + 700 = 780, and
  // closing is 1050 + 200 - 780 = 470.
  void SetUp() override {
    install.addAccountSet("001", "机关");
    install.addYear("001", 2013)
        .account("101", "现金")
        .account("10101", "备用金")
        .account("10102", "零用")
        .account("201", "应缴款")
        .account("301", "基金")
        .account("501", "支出")
        .account("601", "其他")
        .account("701", "未分类")
        .accountClass("1", 0)
        .accountClass("2", 2)
        .accountClass("3", 2)
        .accountClass("5", 0)
        .accountClass("6", 1)  // neither side: keeps the word of the row above
        .opening("10101", 1000)
        .opening("201", 0, 300)
        .row({.period = "01",
              .number = std::nullopt,
              .summary = "期初数",
              .account = "10102",
              .debit = 50})
        .row({.period = "02",
              .number = std::nullopt,
              .summary = "未记账",
              .account = "10102",
              .debit = 999})
        .voucher({.date = QDate(2013, 1, 5),
                  .summary = "取现",
                  .lines = {{"10101", 200}, {"201", 0, 200}}})
        .voucher({.date = QDate(2013, 3, 8),
                  .summary = "支付",
                  .lines = {{"501", 80}, {"10102", 0, 80}}})
        .voucher({.date = QDate(2013, 3, 9),
                  .summary = "退回",
                  .lines = {{"201", 700}, {"10101", 0, 700}}})
        .voucher({.date = QDate(2013, 4, 2),
                  .summary = "四月",
                  .lines = {{"501", 5000}, {"10101", 0, 5000}}})
        .voucher({.date = QDate(2013, 3, 20),
                  .summary = "其他",
                  .lines = {{"601", 12.5}, {"701", 0, 12.5}}});
    ASSERT_TRUE(install.write());
    ASSERT_TRUE(connection.open(install.root() + "/DBServer/Tz001/QMERP2013"));
  }

  DurnakInstall install;
  jet::Connection connection;
  grid::GridModel grid;
};

TEST_F(DurnakAccountSummaryTest, SumsEveryAccountWithItsSubAccounts) {
  DurnakAccountSummary(connection).LoadDurnakAccountSummary(3, grid);
  ASSERT_EQ(grid.rowCount(), 9);
  EXPECT_EQ(grid.cellText(0, 4), "本月止借方发生额");
  EXPECT_EQ(grid.cellText(1, 0), "101");
  EXPECT_EQ(grid.cellText(1, 1), "现金");
  // code, direction, opening, debit to date, credit to date, month debit,
  // month credit, closing. Lines without a voucher number and not marked
  // as an opening count nowhere; April lies after the end month.
  ExpectRows(grid, {
                       {"101", "借", "1,050.00", "200.00", "780.00", "", "780.00", "470.00"},
                       {"10101", "借", "1,000.00", "200.00", "700.00", "", "700.00", "500.00"},
                       {"10102", "借", "50.00", "", "80.00", "", "80.00", "-30.00"},
                       // A credit account with a debit balance shows it negative.
                       {"201", "贷", "300.00", "700.00", "200.00", "700.00", "", "-200.00"},
                       {"301", "贷", "", "", "", "", "", ""},
                       {"501", "借", "", "80.00", "", "80.00", "", "80.00"},
                       {"601", "借", "", "12.50", "", "12.50", "", "12.50"},
                       // No class row at all: as a class of neither side.
                       {"701", "借", "", "", "12.50", "", "12.50", "-12.50"},
                   });
  EXPECT_EQ(grid.cellAlignment(0, 3), grid::AlignCentre);
  EXPECT_EQ(grid.cellAlignment(8, 8), grid::AlignRight);

  // Another end month: month 1 alone, month 4 taking April.
  DurnakAccountSummary(connection).LoadDurnakAccountSummary(1, grid);
  ExpectRows(grid, {{"101", "借", "1,050.00", "200.00", "", "200.00", "", "1,250.00"}});
  // At month 4 the April 5,000 joins 101's credit to date, giving 5,780. The closing balance
  // becomes 1,050 + 200 - 5,780 = -4,530.
  DurnakAccountSummary(connection).LoadDurnakAccountSummary(4, grid);
  ExpectRows(grid, {{"101", "借", "1,050.00", "200.00", "5,780.00", "", "5,000.00", "-4,530.00"},
                    {"501", "借", "", "5,080.00", "", "5,000.00", "", "5,080.00"}});
}

TEST(DurnakAccountSummaryDirections, FirstAccountWithoutASideHasNoBalances) {
  DurnakInstall install;
  install.addAccountSet("001", "机关");
  // Class 7 gives neither side. The first row, 101, has no row above to inherit from, so its
  // direction, opening and closing stay blank while its movements still show.
  install.addYear("001", 2013)
      .account("101", "现金")
      .account("201", "应缴款")
      .account("301", "基金")
      .accountClass("1", 7)
      .accountClass("2", 2)
      .opening("101", 10)
      .voucher({.date = QDate(2013, 12, 1), .summary = "x", .lines = {{"101", 5}, {"201", 0, 5}}});
  ASSERT_TRUE(install.write());
  jet::Connection connection;
  ASSERT_TRUE(connection.open(install.root() + "/DBServer/Tz001/QMERP2013"));
  grid::GridModel grid;
  DurnakAccountSummary(connection).LoadDurnakAccountSummary(12, grid);
  // 301 has no class row and takes the credit word from 201 above it.
  ExpectRows(grid, {{"101", "", "", "5.00", "", "5.00", "", ""},
                    {"201", "贷", "", "", "5.00", "", "5.00", "5.00"},
                    {"301", "贷", "", "", "", "", "", ""}});
  // The first account without a class row has no side either.
  grid::GridModel first;
  // With 301 as the only row, nothing above it supplies a side, so its direction stays blank.
  first.setRowCount(2);
  first.setColumnCount(9);
  first.setCellText(1, 0, "301");
  DurnakAccountSummary(connection).ComputeAccountBalances(12, first);
  EXPECT_EQ(first.cellText(1, 2), "");
}

// Sums of hundreds of millions that are zero in cents only: blank, as every
// zero is, whatever order the lines were added in.
TEST(DurnakAccountSummaryZeros, ZeroInCentsIsBlank) {
  DurnakInstall install;
  install.addAccountSet("001", "机关");
  auto& year = install.addYear("001", 2013).account("101", "现金").account("501", "支出");
  // The four payments add up to 2,308,193,980.59 and are reversed in December. Their
  // floating-point difference is zero only to the cent, and each closing balance must still show
  // blank.
  const double paid[] = {496348069.67, 459592851.83, 621274378.18, 730978680.91};
  for (int m = 0; m < 4; ++m)
    year.voucher({.date = QDate(2013, m + 1, 5),
                  .summary = "支付",
                  .lines = {{"501", paid[m]}, {"101", 0, paid[m]}}});
  year.voucher({.date = QDate(2013, 12, 31),
                .summary = "结转",
                .lines = {{"501", 0, 2308193980.59}, {"101", 2308193980.59}}});
  ASSERT_TRUE(install.write());
  jet::Connection connection;
  ASSERT_TRUE(connection.open(install.root() + "/DBServer/Tz001/QMERP2013"));
  grid::GridModel grid;
  DurnakAccountSummary(connection).LoadDurnakAccountSummary(12, grid);
  const char* total = "2,308,193,980.59";
  ExpectRows(grid, {{"501", "借", "", total, total, "", total, ""},
                    {"101", "借", "", total, total, total, "", ""}});
}

TEST(DurnakAccountSummaryNoYear, ShowsNoAccounts) {
  jet::Connection closed;
  grid::GridModel grid;
  // An unopened connection leaves just the header row.
  DurnakAccountSummary(closed).LoadDurnakAccountSummary(12, grid);
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.cellText(0, 8), "期末余额");
}

// The grouped reads must agree with summing each account by its own
// statements, as the package does, on books of realistic shape.
TEST(DurnakAccountSummaryBooks, AgreesWithOneSumPerAccount) {
  fixtures::BookOptions options;
  options.firstYear = 2013;
  options.years = 1;
  options.vouchersPerMonth = 15;
  const fixtures::Books books = fixtures::GenerateBooks(options);
  DurnakInstall install;
  install.addAccountSet("001", "机关");
  auto& year = install.addYear("001", 2013);
  fixtures::FillDurnakYear(year, books, books.years.front());
  ASSERT_TRUE(install.write());
  jet::Connection connection;
  ASSERT_TRUE(connection.open(year.path()));

  const int endMonth = 7;
  grid::GridModel grid;
  DurnakAccountSummary(connection).LoadDurnakAccountSummary(endMonth, grid);
  ASSERT_GT(grid.rowCount(), 20);

  // Builds the month filter for months 1 to endMonth, for example " and (F_qj='<code 1>' or
  // F_qj='<code 2>')" when endMonth is 2.
  QString periods;
  for (int m = 1; m <= endMonth; ++m)
    periods += (m == 1 ? " and (F_qj='" : " or F_qj='") + text::MonthCode(m) + "'";
  periods += ")";
  jet::RecordSet rs(connection);
  auto sums = [&](const QString& sql) {
    EXPECT_TRUE(rs.open(sql)) << sql.toStdString();
    rs.first();
    return std::pair(rs.number(0), rs.number(1));
  };
  auto cell = [](double x) {
    return text::IsZeroAmount(x) ? QString() : text::GroupedAmountText(x);
  };
  int nonEmpty = 0;
  for (int r = 1; r < grid.rowCount(); ++r) {
    const QString code = grid.cellText(r, 0);
    // The code is escaped for LIKE and given a trailing %, so each account's sums include its
    // sub-accounts.
    const QString like = " and F_kmbm like '" + text::likeLiteral(code) + "%'";
    const auto opening = sums(
        "select sum(F_jfje),sum(F_dfje) from T_ZW_Pz where (F_hao=0 or "
        "F_Zy='期初数')" +
        like);
    const auto toDate =
        sums("select sum(F_jfje),sum(F_dfje) from T_ZW_Pz where F_hao>=1" + like + periods);
    const auto month = sums(
        "select sum(F_jfje),sum(F_dfje) from T_ZW_Pz where F_hao>=1 and "
        "F_qj='07'" +
        like);
    // Balances are signed by the row's direction. A credit row flips opening minus credit, so it
    // reads positive when the balance is on its own side.
    const double sign = grid.cellText(r, 2) == "借" ? 1 : -1;
    const double a = opening.first - opening.second;
    SCOPED_TRACE(code.toStdString());
    EXPECT_EQ(grid.cellText(r, 3), cell(sign * a));
    EXPECT_EQ(grid.cellText(r, 4), cell(toDate.first));
    EXPECT_EQ(grid.cellText(r, 5), cell(toDate.second));
    EXPECT_EQ(grid.cellText(r, 6), cell(month.first));
    EXPECT_EQ(grid.cellText(r, 7), cell(month.second));
    EXPECT_EQ(grid.cellText(r, 8), cell(sign * (a + toDate.first - toDate.second)));
    if (!grid.cellText(r, 7).isEmpty()) ++nonEmpty;
  }
  // Requiring more than five non-empty month credits keeps the comparison from passing on a nearly
  // empty grid.
  EXPECT_GT(nonEmpty, 5);
}

// ---- the save to the reconciliation table

class ReportTableSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.path() + "/data.mdb";
    // The table starts with one "old" row, so a replacement, or its absence after a failure, can
    // be seen.
    ASSERT_TRUE(fixtures::ToolDatabase()
                    .reconciliation({{"科目编码", "old"}, {"本月累计金额", 1.5}})
                    .write(path));
    DurnakAccountSummary::SetUpDurnakSummaryGrid(grid);
  }

  void AddRow(std::initializer_list<const char*> cells) {
    // Cells not given are left empty, so a short list makes a partial row.
    const int r = grid.rowCount();
    grid.setRowCount(r + 1);
    int c = 0;
    for (const char* cell : cells) grid.setCellText(r, c++, QString::fromUtf8(cell));
  }

  std::vector<QStringList> Stored() {
    auto table = fixtures::ExportTable(path, "科目对账表");
    EXPECT_TRUE(table);
    return table.value_or(std::vector<QStringList>{});
  }

  QTemporaryDir dir;
  QString path;
  grid::GridModel grid;
};

TEST_F(ReportTableSaveTest, ReplacesTheTableWithTheGridRows) {
  AddRow({"101", "现金", "借", "1,050.00", "200.00", "780.00", "", "780.00", "470.00"});
  // The apostrophe in the name has to be stored intact.
  AddRow({"201", "O'Brien 款", "贷", "300.00", "700.00", "200.00", "700.00", "", "-200.00"});
  AddRow({"301", "基金", "贷"});
  AddRow({"", "", "", "", "", "", "1,000.25", "", ""});
  jet::Connection tool;
  ASSERT_TRUE(tool.openToolDatabase(path));
  const ReportTableSave saved =
      SaveSummaryToReportTable(tool, grid, ReportPeriodText("2013", "03"));
  EXPECT_TRUE(saved.saved);
  EXPECT_TRUE(saved.error.isEmpty());

  const auto table = Stored();
  // Stored returns one list more than there are rows, as the empty-grid case's single list shows.
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(fixtures::ExportColumn(table, "科目编码"), QStringList({"101", "201", "301", ""}));
  EXPECT_EQ(fixtures::ExportColumn(table, "科目名称"),
            QStringList({"现金", "O'Brien 款", "基金", ""}));
  auto numbers = [&](const char* column) {
    QStringList out;
    for (const QString& v : fixtures::ExportColumn(table, column))
      out << (v.isEmpty() ? QString() : QString::number(v.toDouble(), 'f', 2));
    return out;
  };
  EXPECT_EQ(numbers("期初余额"), QStringList({"1050.00", "300.00", "0.00", "0.00"}));
  EXPECT_EQ(numbers("本期借方"), QStringList({"200.00", "700.00", "0.00", "0.00"}));
  EXPECT_EQ(numbers("本期贷方"), QStringList({"780.00", "200.00", "0.00", "0.00"}));
  // The month's net in the normal sense; no direction gives 0.
  EXPECT_EQ(numbers("本月金额"), QStringList({"-780.00", "-700.00", "0.00", "0.00"}));
  EXPECT_EQ(numbers("本月累计金额"), QStringList({"470.00", "-200.00", "0.00", "0.00"}));
  // Debit-side opening is left empty, not zero, for every row.
  EXPECT_EQ(numbers("期初余额借方"), QStringList({"", "", "", ""}));
  EXPECT_EQ(fixtures::ExportColumn(table, "截止月份"),
            QStringList({"2013年03月份", "2013年03月份", "2013年03月份", "2013年03月份"}));
}

TEST_F(ReportTableSaveTest, EmptyGridEmptiesTheTable) {
  jet::Connection tool;
  ASSERT_TRUE(tool.openToolDatabase(path));
  EXPECT_TRUE(SaveSummaryToReportTable(tool, grid, ReportPeriodText("", "12")).saved);
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(ReportTableSaveTest, FailedSaveKeepsTheOldRows) {
  AddRow({"101", "现金", "借", "1.00"});
  // Longer than the code column holds: the row cannot be stored.
  const QString tooLong(51, '1');
  AddRow({"", "长", "借", "2.00"});
  grid.setCellText(2, 0, tooLong);
  jet::Connection tool;
  ASSERT_TRUE(tool.openToolDatabase(path));
  const ReportTableSave saved =
      SaveSummaryToReportTable(tool, grid, ReportPeriodText("2013", "12"));
  EXPECT_FALSE(saved.saved);
  EXPECT_TRUE(saved.error.contains(tooLong)) << saved.error.toStdString();
  auto table = Stored();
  EXPECT_EQ(fixtures::ExportColumn(table, "科目编码"), QStringList({"old"}));
  // Nor does the connection's own view move on: a later read sees the old row.
  jet::RecordSet rs(tool);
  ASSERT_TRUE(rs.open("select 科目编码 from 科目对账表"));
  EXPECT_EQ(rs.recordCount(), 1);
  EXPECT_EQ(rs.text(0), "old");
}

TEST_F(ReportTableSaveTest, MissingTableEndsQuietly) {
  fixtures::DurnakInstall install(dir.path() + "/d");
  install.addAccountSet("001", "x");
  install.addYear("001", 2013).account("101", "现金");
  ASSERT_TRUE(install.write());
  jet::Connection tool;
  // A year database opened as the tool database has no reconciliation table. The save then reports
  // failure with no error text.
  ASSERT_TRUE(tool.open(install.root() + "/DBServer/Tz001/QMERP2013"));
  AddRow({"101", "现金", "借", "1.00"});
  const ReportTableSave saved = SaveSummaryToReportTable(tool, grid, "x");
  EXPECT_FALSE(saved.saved);
  EXPECT_TRUE(saved.error.isEmpty());
}

}  // namespace
}  // namespace durnak
