/*
 * Exercises PayeeAccounts directly on a year database opened through a jet::Connection, with no
 * window involved. SetUp inserts three payees out of number order, one with a quote in its name,
 * then sets up the grid headers that listing and searching fill in. The tests cover listing sorted
 * by number, substring search on a chosen field, the grid left by a closed connection, and writing
 * the grid to an xlsx workbook.
 */
#include "palvex/payee_accounts.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "palvex/palvex_install.h"
#include "support/fixtures.h"
#include "support/xlsx_dump.h"

using namespace Qt::Literals::StringLiterals;

namespace palvex {
namespace {

using fixtures::PalvexInstall;
using fixtures::Payee;

class PayeeAccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关");
    // Inserted as 003, 001, 002, so the listed order must come from sorting, not insertion.
    install.addYear("001", 2013)
        .payee({"003", "城建局", "农业银行城南支行", "6228480012345678901"})
        .payee({"001", "财政局", "工商银行人民路支行", "0012345678901234567"})
        .payee({"002", "王'记商店", "建设银行", "4400123"});
    ASSERT_TRUE(install.write());
    ASSERT_TRUE(connection.open(PalvexYearDatabasePath(install.installDir(), "TZ001", "2013")));
    // The headers are set once here; listing and search only fill the rows below them.
    PayeeAccounts::SetUpPayeeGrid(grid);
  }

  QStringList column(int c) const {
    QStringList cells;
    for (int row = 1; row < grid.rowCount(); ++row) cells << grid.cellText(row, c);
    return cells;
  }

  PalvexInstall install;
  jet::Connection connection;
  grid::GridModel grid;
};

TEST_F(PayeeAccountsTest, ShowsEveryUnitByNumber) {
  PayeeAccounts(connection).ShowAllPayeeAccounts(grid);
  // Header plus three payees.
  ASSERT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(grid.cellText(0, 2), "开户行");
  EXPECT_EQ(column(0), QStringList({"001", "002", "003"}));
  EXPECT_EQ(grid.cellText(1, 1), "财政局");
  EXPECT_EQ(grid.cellText(1, 2), "工商银行人民路支行");
  EXPECT_EQ(grid.cellText(1, 3), "0012345678901234567");
  EXPECT_EQ(grid.cellAlignment(3, 0), grid::AlignNone);
  EXPECT_EQ(grid.cellAlignment(3, 3), grid::AlignLeft);
  EXPECT_EQ(grid.printTitle(), "往来单位银行账户情况表");
}

TEST_F(PayeeAccountsTest, SearchesTheChosenFieldForTheTextAnywhere) {
  const struct {
    const char* item;
    const char* text;
    QStringList numbers;
  } cases[] = {
      {"单位名称", "局", {"001", "003"}},
      {"开户银行", "支行", {"001", "003"}},
      {"银行账号", "123", {"001", "002", "003"}},
      {"银行账号", "00123456", {"001", "003"}},
      {"单位名称", "", {"001", "002", "003"}},
      {"单位名称", "'", {"002"}},  // a quote is searched for, not a broken statement
      {"单位名称", "%", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.text);
    // Seven stale rows before each search show that a search replaces the rows rather than
    // appending to them.
    grid.setRowCount(7);
    PayeeAccounts(connection)
        .SearchPayeeAccounts(QString::fromUtf8(c.item), QString::fromUtf8(c.text), grid);
    EXPECT_EQ(column(0), c.numbers);
  }
}

TEST_F(PayeeAccountsTest, NothingIsListedWithoutAnOpenYear) {
  PayeeAccounts(connection).ShowAllPayeeAccounts(grid);
  connection.close();
  PayeeAccounts(connection).ShowAllPayeeAccounts(grid);
  // After the connection closes, the earlier listing is cut back to its header.
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.cellText(0, 0), "单位编号");
}

TEST_F(PayeeAccountsTest, WorkbookKeepsEveryDigitAsText) {
  PayeeAccounts(connection).ShowAllPayeeAccounts(grid);
  QTemporaryDir dir;
  const QString path = dir.filePath("账户.xlsx");
  int rows = 0;
  // No error string is requested; the callback runs once per data row.
  ASSERT_TRUE(PayeeAccounts::WritePayeeWorkbook(grid, path, nullptr, [&] { ++rows; }));
  EXPECT_EQ(rows, 3);
  const QJsonObject cells = testsupport::DumpXlsx(path)[u"sheets"_s][0][u"cells"_s].toObject();
  // The workbook's headers differ from the grid's, e.g. 编号 where the grid shows 单位编号.
  EXPECT_EQ(cells[u"A1"_s][u"v"_s].toString(), "编号");
  EXPECT_EQ(cells[u"C1"_s][u"v"_s].toString(), "开户银行");
  EXPECT_EQ(cells[u"A2"_s][u"v"_s].toString(), "001");
  EXPECT_EQ(cells[u"D2"_s][u"v"_s].toString(), "0012345678901234567");
  EXPECT_EQ(cells[u"D3"_s][u"v"_s].toString(), "4400123");
  // "@" is the text format, keeping leading zeros and long account numbers as written.
  EXPECT_EQ(cells[u"D3"_s][u"fmt"_s].toString(), "@");
  // Header plus three rows end at row 4.
  EXPECT_FALSE(cells.contains(u"A5"_s));

  // A place that cannot be written is a failure with its reason.
  QString error;
  EXPECT_FALSE(PayeeAccounts::WritePayeeWorkbook(grid, dir.filePath("无此目录/账户.xlsx"), &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace palvex
