/*
 * Tests the receivables and payables analysis: a fixture year goes into an in-memory connection,
 * the analyser reclassifies each code's balance by side, and the results are checked in both the
 * returned totals and the work grids. The analyser's static sign split is tested on a hand-built
 * grid. The panel tests check the eight labels and the reset on a closed connection. They also
 * check that the window entry point keeps one panel per window.
 */
#include "reports/receivables_payables.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "grid/grid_view.h"
#include "jet/connection.h"
#include "reports/receivables_payables_panel.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"

namespace reports {
namespace {

using fixtures::DurnakInstall;

// Appended to each query as the end-date filter; rows with no date also pass, and the posting of
// 2013-08-01 does not.
const QString EndJune = " and (F_Date <=#2013-06-30# or F_Date is null)";

// A year with every case of the reclassification: own-side and other-side
// balances, a code that nets to zero and a posting after the end date.
DurnakInstall::Year FixtureYear() {
  // Openings are given as debit then credit, so a single number is a debit balance.
  DurnakInstall::Year year("", 2013);
  year.opening("112201", 300)     // receivable, debit
      .opening("112202", 200)     // receivable, debit
      .opening("220301", 0, 100)  // advance received, credit
      .opening("220201", 70)      // payable in debit: an advance paid
      .opening("112301", 30)      // advance paid, debit
      .voucher({.date = QDate(2013, 3, 5),
                .summary = "收回",
                .lines = {{"100201", 340}, {"112201", 0, 340}}})  // 112201 closes at -40
      .voucher({.date = QDate(2013, 4, 8),
                .summary = "退款",
                .lines = {{"220301", 160}, {"100201", 0, 160}}})  // 220301 closes at -60
      .voucher({.date = QDate(2013, 5, 2),
                .summary = "往来",
                .lines = {{"112203", 50}, {"112203", 0, 50}}})  // nets to zero
      .voucher({.date = QDate(2013, 8, 1),
                .summary = "期后",
                .lines = {{"112202", 1000}, {"100201", 0, 1000}}});
  return year;
}

TEST(ReceivablesPayablesTest, SortsEachCodesBalanceBySideAndCombinesThePairs) {
  jet::Connection connection;
  ASSERT_TRUE(connection.openTables(FixtureYear().tables()));
  ReceivablesPayablesAnalyser analysis;
  QStringList failures;
  const ReclassifiedItems r =
      analysis.run(connection, EndJune, [&](const QString& m) { failures << m; });
  EXPECT_TRUE(failures.isEmpty());

  EXPECT_DOUBLE_EQ(r.receivables.opening, 500);
  EXPECT_DOUBLE_EQ(r.advancesReceived.opening, -100);
  // 112202 (200) plus the 220301 code in debit (60); 112201 in credit (-40).
  EXPECT_DOUBLE_EQ(r.receivables.closing, 260);
  EXPECT_DOUBLE_EQ(r.advancesReceived.closing, -40);
  EXPECT_DOUBLE_EQ(r.payables.opening, 0);
  // Payables start at 0 because 220201's only balance is in debit and is moved to the
  // advances-paid side.
  EXPECT_DOUBLE_EQ(r.advancesPaid.opening, -100);
  EXPECT_DOUBLE_EQ(r.advancesPaid.closing, -100);
}

TEST(ReceivablesPayablesTest, WorkGridsListCodesTotalsAndItemRows) {
  jet::Connection connection;
  ASSERT_TRUE(connection.openTables(FixtureYear().tables()));
  ReceivablesPayablesAnalyser analysis;
  // No callback here: the grids are checked, not the failures.
  analysis.run(connection, EndJune);
  // The last passes: payables in the first grid, advances paid in the second.
  const grid::GridModel& payables = analysis.firstGrid();
  // The five rows are the heading, one posted code, the code total, then one row per side of the
  // pair, shown with two decimals.
  ASSERT_EQ(payables.rowCount(), 5);
  const QStringList expected[] = {{"科目编码", "年初数", "年末数"},
                                  {"220201", "-70", "-70"},
                                  {"", "-70", "-70"},
                                  {"应付账款", "0.00", "0.00"},
                                  {"预付账款", "-70.00", "-70.00"}};
  for (int row = 0; row < 5; ++row)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(payables.cellText(row, c), expected[row][c]) << row << "," << c;
  EXPECT_EQ(analysis.secondGrid().cellText(3, 0), "应付账款");
  EXPECT_EQ(analysis.secondGrid().cellText(4, 1), "30.00");
}

TEST(ReceivablesPayablesTest, ZeroBalanceCountsInNeitherSum) {
  grid::GridModel grid;
  grid.setColumnCount(3);
  grid.setRowCount(6);
  // Rows 1 and 2 hold balances; the text "1,000.5" shows that a thousands separator is read.
  const char* balances[][2] = {{"0", "1,000.5"}, {"-2", "0"}};
  for (int r = 0; r < 2; ++r) {
    grid.setCellText(r + 1, 1, balances[r][0]);
    grid.setCellText(r + 1, 2, balances[r][1]);
  }
  // With the last argument false, a negative balance goes to the first label's row 4 and a
  // positive one to row 5, as the expectations below show; a zero is added to neither row.
  ReceivablesPayablesAnalyser::SplitBalancesBySign(grid, "应收账款", "预收账款", false);
  EXPECT_EQ(grid.cellText(4, 0), "应收账款");
  EXPECT_EQ(grid.cellText(4, 1), "-2.00");
  EXPECT_EQ(grid.cellText(5, 1), "0.00");
  EXPECT_EQ(grid.cellText(4, 2), "0.00");
  EXPECT_EQ(grid.cellText(5, 2), "1000.50");
}

TEST(ReceivablesPayablesTest, NoPostedCodesGiveFourRowGridsAndZeros) {
  jet::Connection connection;
  ASSERT_TRUE(connection.openTables(DurnakInstall::Year("", 2013).tables()));
  ReceivablesPayablesAnalyser analysis;
  const ReclassifiedItems r = analysis.run(connection, EndJune);
  // With no posted codes only the heading, total and two side rows remain.
  EXPECT_EQ(analysis.firstGrid().rowCount(), 4);
  EXPECT_EQ(analysis.firstGrid().cellText(2, 1), "0.00");
  EXPECT_EQ(analysis.secondGrid().cellText(3, 2), "0.00");
  EXPECT_EQ(r.receivables.closing, 0);
  EXPECT_EQ(r.advancesPaid.opening, 0);
}

TEST(ReceivablesPayablesPanelTest, SetsTheEightLabelsAndReportsAClosedDatabase) {
  testsupport::ScriptedUi ui;
  ReceivablesPayablesPanel panel;
  jet::Connection connection;
  ASSERT_TRUE(connection.openTables(FixtureYear().tables()));
  panel.AnalyseReceivablesPayables(connection, EndJune, ui);
  EXPECT_TRUE(ui.messages.isEmpty());
  // The labels show whole numbers without the grids' two decimals, and the analysis leaves every
  // label hidden.
  const std::pair<const char*, const char*> labels[] = {
      {"应收账款标签", "500"},  {"应收账款标签1", "260"}, {"预收账款标签", "-100"},
      {"预收账款标签1", "-40"}, {"应付账款标签", "0"},    {"应付账款标签1", "0"},
      {"预付账款标签", "-100"}, {"预付账款标签1", "-100"}};
  for (const auto& [name, text] : labels) {
    auto* label = panel.findChild<QLabel*>(QString::fromUtf8(name));
    ASSERT_TRUE(label) << name;
    EXPECT_EQ(label->text(), QString::fromUtf8(text)) << name;
    EXPECT_TRUE(label->isHidden()) << name;
  }
  EXPECT_TRUE(panel.firstGrid().isHidden());
  EXPECT_EQ(panel.firstGrid().model().cellText(1, 0), "220201");

  jet::Connection closed;
  // Each failed query reports once, giving two messages for the closed connection; the results and
  // labels then return to zero.
  panel.AnalyseReceivablesPayables(closed, EndJune, ui);
  EXPECT_EQ(ui.messages, (QStringList{"连接失败", "连接失败"}));
  EXPECT_EQ(panel.results().receivables.opening, 0);
  EXPECT_EQ(panel.findChild<QLabel*>("应收账款标签")->text(), "0");
}

TEST(ReceivablesPayablesPanelTest, TheWindowEntryKeepsOnePanelOnTheWindow) {
  testsupport::ScriptedUi ui;
  QWidget window;
  jet::Connection connection;
  ASSERT_TRUE(connection.openTables(FixtureYear().tables()));
  EXPECT_DOUBLE_EQ(
      AnalyseReceivablesPayablesIn(window, connection, EndJune, ui).receivables.opening, 500);
  // A second call on the same window reuses the panel and does not add another, as the count below
  // requires.
  const ReclassifiedItems again = AnalyseReceivablesPayablesIn(window, connection, EndJune, ui);
  EXPECT_DOUBLE_EQ(again.advancesPaid.closing, -100);
  EXPECT_EQ(window.findChildren<ReceivablesPayablesPanel*>().size(), 1);
  EXPECT_TRUE(window.findChild<QLabel*>("预收账款标签1")->isHidden());
}

}  // namespace
}  // namespace reports
