#include "palvex/palvex_voucher_search.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "palvex/palvex_install.h"
#include "support/fixtures.h"
#include "support/test_data.h"

namespace palvex {
namespace {

using fixtures::PalvexInstall;
using fixtures::Voucher;
using Status = VoucherSearchOutcome::Status;

class PalvexVoucherSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关");
    year =
        &install.addYear("001", 2013)
             .account("101", "现金")
             .account("501", "支出")
             .account("50101", "工资支出")
             .account("5011", "其他支出")
             .voucher(
                 Voucher{QDate(2013, 1, 1), "发放工资", {{"50101", 1234.5}, {"101", 0, 1234.5}}})
             .voucher(Voucher{.date = QDate(2013, 3, 5),
                              .summary = "购办公用品",
                              .lines = {{"501", 65.5}, {"101", 0, 65.5}},
                              .number = 12})
             .voucher(Voucher{QDate(2013, 3, 5), "王'五报销", {{"5011", 10}, {"999", 0, 10}}})
             .voucher(Voucher{QDate(2013, 12, 31), "补发工资", {{"50101", 100}, {"101", 0, 100}}});
  }

  void open() {
    ASSERT_TRUE(install.write());
    const QString path = PalvexYearDatabasePath(install.installDir(), "TZ001", "2013");
    ASSERT_TRUE(lines.open(path, "QWZP"));
    ASSERT_TRUE(names.open(path, "QWZP"));
  }

  VoucherSearchOutcome run(const QString& category, const QString& keyword,
                           QDate start = QDate(2013, 1, 1), QDate end = QDate(2013, 12, 31)) {
    return PalvexVoucherSearch(lines, names)
        .RunPalvexVoucherQuery({category, keyword, start, end}, grid);
  }

  // Column `column` of every line row (header and totals left out).
  QStringList column(int column) const {
    QStringList cells;
    for (int row = 1; row + 1 < grid.rowCount(); ++row) cells << grid.cellText(row, column);
    return cells;
  }

  PalvexInstall install;
  PalvexInstall::Year* year = nullptr;
  jet::ExternalDatabase lines;
  jet::ExternalDatabase names;
  grid::GridModel grid;
};

TEST_F(PalvexVoucherSearchTest, ListsTheLinesOfTheRangeWithNamesNumbersAndTotals) {
  open();
  int lastListed = 0;
  const auto outcome =
      PalvexVoucherSearch(lines, names)
          .RunPalvexVoucherQuery({"摘要", "", QDate(2013, 1, 1), QDate(2013, 12, 31)}, grid,
                                 [&](int listed) { lastListed = listed; });
  EXPECT_EQ(outcome.status, Status::Listed);
  EXPECT_EQ(outcome.lineCount, 8);
  EXPECT_EQ(lastListed, 8);
  EXPECT_FALSE(outcome.namesFailed);
  ASSERT_EQ(grid.rowCount(), 10);  // header, eight lines, totals
  // Both ends of the range are in; date, voucher and line order.
  EXPECT_EQ(column(1), QStringList({"2013-01-01", "2013-01-01", "2013-03-05", "2013-03-05",
                                    "2013-03-05", "2013-03-05", "2013-12-31", "2013-12-31"}));
  EXPECT_EQ(column(7).mid(2, 4),
            QStringList({"2013.3：0012#", "2013.3：0012#", "2013.3：0013#", "2013.3：0013#"}));
  EXPECT_EQ(column(8).mid(2, 4), QStringList({"1", "2", "1", "2"}));
  EXPECT_EQ(column(4).mid(0, 2), QStringList({"工资支出", "现金"}));
  EXPECT_EQ(grid.cellText(5, 4), "其他支出");
  EXPECT_EQ(grid.cellText(6, 3), "999");
  EXPECT_EQ(grid.cellText(6, 4), "");  // a code the chart lacks has no name, not the one above
  EXPECT_EQ(grid.cellText(1, 5), "1,234.50");
  EXPECT_EQ(grid.cellText(1, 6), "");
  EXPECT_EQ(grid.cellText(1, 0), "");
  EXPECT_EQ(grid.cellAlignment(1, 2), grid::AlignLeft);
  EXPECT_EQ(grid.cellAlignment(1, 5), grid::AlignRight);
  EXPECT_EQ(grid.cellText(9, 1), "合      计");
  EXPECT_EQ(grid.cellText(9, 5), "1,410.00");
  EXPECT_EQ(grid.cellText(9, 6), "1,410.00");
}

TEST_F(PalvexVoucherSearchTest, KeywordsAndRanges) {
  open();
  const struct {
    const char* category;
    const char* keyword;
    QDate start, end;
    QStringList summaries;
  } cases[] = {
      // A summary keyword matches anywhere, lines ordered by date.
      {"摘要",
       "工资",
       QDate(2013, 1, 1),
       QDate(2013, 12, 31),
       {"发放工资", "发放工资", "补发工资", "补发工资"}},
      // A code keyword takes the account and all codes beginning with it.
      {"科目号",
       "501",
       QDate(2013, 1, 1),
       QDate(2013, 12, 31),
       {"发放工资", "购办公用品", "王'五报销", "补发工资"}},
      {"科目号",
       "",
       QDate(2013, 1, 2),
       QDate(2013, 12, 30),
       {"购办公用品", "购办公用品", "王'五报销", "王'五报销"}},
      // Quotes and like wildcards in a keyword match themselves.
      {"摘要", "'", QDate(2013, 1, 1), QDate(2013, 12, 31), {"王'五报销", "王'五报销"}},
      {"科目号", "5_1", QDate(2013, 1, 1), QDate(2013, 12, 31), {}},
      // Blanks alone are a keyword: cut to nothing, every line with a summary.
      {"摘要",
       "  ",
       QDate(2013, 3, 1),
       QDate(2013, 3, 31),
       {"购办公用品", "购办公用品", "王'五报销", "王'五报销"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.category) + " " + c.keyword);
    const auto outcome =
        run(QString::fromUtf8(c.category), QString::fromUtf8(c.keyword), c.start, c.end);
    EXPECT_EQ(outcome.status, Status::Listed);
    EXPECT_EQ(grid.rowCount(), c.summaries.size() + 2);
    // Only the date orders these lines; within a day they come in the file's order.
    const QStringList dates = column(1);
    EXPECT_TRUE(std::is_sorted(dates.begin(), dates.end()));
    QStringList summaries = column(2);
    QStringList expected = c.summaries;
    summaries.sort();
    expected.sort();
    EXPECT_EQ(summaries, expected);
  }
}

TEST_F(PalvexVoucherSearchTest, BlanksAloneAreAKeywordThatSkipsLinesWithoutSummary) {
  year->voucher(Voucher{QDate(2013, 6, 1), "无摘要", {{"101", 1}}});
  year->edit([](std::vector<jet::TableData>& tables) {
    for (jet::TableData& t : tables)
      if (t.name == "T_GAPD1")
        for (auto& row : t.rows)
          if (row[4].toString() == "无摘要") row[4] = QVariant();
  });
  open();
  const QDate june(2013, 6, 1);
  EXPECT_EQ(run("摘要", "", june, june).lineCount, 1);
  EXPECT_EQ(run("摘要", " ", june, june).lineCount, 0);
  EXPECT_EQ(run("科目号", " ", june, june).lineCount, 1);
}

// Each line's account name is what the engine's look-up by code gives:
// letters of every script without regard to case, width as written.
TEST_F(PalvexVoucherSearchTest, AccountNamesFollowTheEnginesLetterCase) {
  year->account("1É1", "大写")
      .account("AB1", "半角")
      .account("1σ", "西格玛")
      .voucher(Voucher{QDate(2013, 7, 1),
                       "字母",
                       {{"1é1", 1}, {"ＡＢ1", 2}, {"1Σ", 3}, {"ab1", 4}, {"1É1", 0, 10}}});
  open();
  const QDate july(2013, 7, 1);
  ASSERT_EQ(run("摘要", "", july, july).lineCount, 5);
  for (int row = 1; row <= 5; ++row) {
    const QString code = grid.cellText(row, 3);
    const int handle = names.query("select F_KMM from t_gakm where F_KMH='" + code + "'");
    ASSERT_NE(handle, 0);
    names.first(handle);
    const QString engine = names.atEnd(handle) ? QString() : names.read(handle, "F_KMM");
    names.close(handle);
    EXPECT_EQ(grid.cellText(row, 4), engine) << code.toStdString();
  }
  EXPECT_EQ(column(4), QStringList({"大写", "", "西格玛", "半角", "大写"}));
}

// A summary of zero length is a summary, not a NULL: blanks as keyword keep
// its line. The file was written by another program.
TEST_F(PalvexVoucherSearchTest, AZeroLengthSummaryIsASummary) {
  SKIP_WITHOUT_TEST_DATA("access-corpus/year-zero-length-texts.mdb");
  const QString path = testsupport::TestDataPath("access-corpus/year-zero-length-texts.mdb");
  ASSERT_TRUE(lines.open(path, "QWZP"));
  ASSERT_TRUE(names.open(path, "QWZP"));
  const QDate day(2013, 6, 15);
  const int all = run("摘要", "", day, day).lineCount;
  EXPECT_EQ(run("摘要", " ", day, day).lineCount, all);
  EXPECT_EQ(column(3).count("10101"), 2);
  EXPECT_EQ(column(2).count(""), 1);
}

TEST_F(PalvexVoucherSearchTest, FailuresListNothingOfAnotherFile) {
  open();
  ASSERT_EQ(run("摘要", "").lineCount, 8);

  // No category, or one the box does not offer: the header alone.
  for (const char* category : {"", "凭证号"}) {
    EXPECT_EQ(run(QString::fromUtf8(category), "工资").status, Status::NoCategory);
    EXPECT_EQ(grid.rowCount(), 1);
  }

  // A year that did not open: no line, zero totals.
  lines.close();
  const auto failed = run("摘要", "");
  EXPECT_EQ(failed.status, Status::QueryFailed);
  ASSERT_EQ(grid.rowCount(), 2);
  EXPECT_EQ(grid.cellText(1, 5), "0.00");
  EXPECT_EQ(grid.cellText(1, 6), "0.00");
}

TEST_F(PalvexVoucherSearchTest, AChartThatCannotBeReadLeavesNamesBlank) {
  year->edit([](std::vector<jet::TableData>& tables) {
    std::erase_if(tables, [](const jet::TableData& t) { return t.name == "t_gakm"; });
  });
  open();
  const auto outcome = run("科目号", "101");
  EXPECT_EQ(outcome.status, Status::Listed);
  EXPECT_TRUE(outcome.namesFailed);
  EXPECT_EQ(outcome.lineCount, 3);
  EXPECT_EQ(column(4), QStringList({"", "", ""}));
}

}  // namespace
}  // namespace palvex
