// The fixture trees as an independent reader sees them, and the demo books'
// bookkeeping invariants.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <set>

#include "support/fixtures.h"

// Lets gtest print QString values readably in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace fixtures {
namespace {

// A failed export is recorded as a non-fatal failure, and an empty table is returned so the test
// goes on. Row 0 is the header, so a table with one data row has size 2.
std::vector<QStringList> Export(const QString& path, const QString& table) {
  auto rows = ExportTable(path, table);
  EXPECT_TRUE(rows.has_value()) << qPrintable(path) << " " << qPrintable(table);
  return rows.value_or(std::vector<QStringList>{});
}

// The exported row whose `column` holds `value`.
QStringList RowWhere(const std::vector<QStringList>& t, const QString& column,
                     const QString& value) {
  // Finds the column in the header row. If the table is empty or the column is missing, c is -1,
  // no row matches, and an empty list comes back. Only the first matching data row is returned.
  const int c = t.empty() ? -1 : int(t.front().indexOf(column));
  for (size_t i = 1; i < t.size(); ++i)
    if (c >= 0 && t[i].value(c) == value) return t[i];
  return {};
}

QString Field(const std::vector<QStringList>& t, const QStringList& row, const QString& column) {
  // QStringList::value gives an empty string when the column is missing or the row is empty; t
  // must not be empty, because front() is called on it.
  return row.value(int(t.front().indexOf(column)));
}

TEST(InstallFixtures, PalvexTreeReadsBackWithDerivedTotals) {
  // One older-edition install with a single account set and year is written to disk and then read
  // back through ExportTable.
  PalvexInstall install;
  install.addAccountSet("002", "市本级");
  install.addYear("002", 2013)
      .account("101", "国库存款")
      .account("10101", "工商银行", {}, 1000.0)
      .account("10102", "农业银行", {}, 500.0)
      .account("211", "暂存款", {}, -20.0)  // a credit account holding a debit balance
      .account("401", "一般预算收入")
      .category("01", "收")
      .category("09", "停用", false)
      .voucher({.date = QDate(2013, 3, 5),
                .summary = "收到增值税",
                .lines = {{"10101", 300}, {"401", 0, 300}}})
      .voucher({.date = QDate(2013, 3, 31),
                .summary = "转存",
                .lines = {{"10102", 50}, {"10101", 0, 50, "转出"}}})
      .monthTotals("401", 12, 7, 8)
      .workLog({"张丽华", "记账", "CWK-01", QDateTime(QDate(2013, 1, 2), QTime(9, 5, 7)),
                QDateTime(QDate(2013, 1, 2), QTime(10, 0))});
  QString error;
  ASSERT_TRUE(install.write(&error)) << qPrintable(error);

  // The header plus the one account set that was added.
  const auto sets = Export(install.root() + "/PUBLIC/PUBLIC.mdb", "T_TZ");
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[1], (QStringList{"002", "市本级"}));
  const QString year = install.root() + "/TZ002/ZW2013.MDB";
  ASSERT_TRUE(QFileInfo::exists(year));

  const auto chart = Export(year, "t_gakm");
  // Chart rows come back in the order they were added, with level 1 for the three-digit codes and
  // level 2 for the five-digit ones.
  EXPECT_EQ(ExportColumn(chart, "F_KMH"), (QStringList{"101", "10101", "10102", "211", "401"}));
  EXPECT_EQ(ExportColumn(chart, "F_KMJS"), (QStringList{"1", "2", "2", "1", "1"}));

  const auto totals = Export(year, "T_KMHZ");
  const QStringList bank = RowWhere(totals, "F_KMH", "101");
  // Account 101 was given no direction or balance. 借 here and 1500 (1000 + 500 from 10101 and
  // 10102) are derived by the builder.
  EXPECT_EQ(Field(totals, bank, "F_NCFH"), "借");
  EXPECT_DOUBLE_EQ(Field(totals, bank, "F_NCY").toDouble(), 1500);
  EXPECT_DOUBLE_EQ(Field(totals, bank, "F_JHJ3").toDouble(), 350);  // 300 + 50 within 101
  EXPECT_DOUBLE_EQ(Field(totals, bank, "F_DHJ3").toDouble(), 50);
  EXPECT_DOUBLE_EQ(Field(totals, bank, "F_JHJ4").toDouble(), 0);
  const QStringList income = RowWhere(totals, "F_KMH", "401");
  EXPECT_EQ(Field(totals, income, "F_NCFH"), "贷");
  EXPECT_DOUBLE_EQ(Field(totals, income, "F_DHJ3").toDouble(), 300);
  // monthTotals sets month 12's debit and credit for 401 directly, without any voucher.
  EXPECT_DOUBLE_EQ(Field(totals, income, "F_JHJ12").toDouble(), 7);
  EXPECT_DOUBLE_EQ(Field(totals, income, "F_DHJ12").toDouble(), 8);
  // A credit-side account keeps its negative opening of -20 as given.
  EXPECT_DOUBLE_EQ(Field(totals, RowWhere(totals, "F_KMH", "211"), "F_NCY").toDouble(), -20);

  const auto lines = Export(year, "T_GAPD1");
  // The header plus four lines, two from each voucher.
  ASSERT_EQ(lines.size(), 5u);
  const QStringList moved = RowWhere(lines, "f_zy", "转出");
  // The second voucher dated in 2013-03 is numbered 2013030002. Its second line has F_XH 2 and
  // keeps its own summary "转出", which is how RowWhere finds it.
  EXPECT_EQ(Field(lines, moved, "F_ZH"), "2013030002");
  EXPECT_EQ(Field(lines, moved, "F_XH"), "2");
  // Dates export with a 00:00:00 time part.
  EXPECT_EQ(Field(lines, moved, "F_FDATE"), "2013-03-31 00:00:00");
  EXPECT_DOUBLE_EQ(Field(lines, moved, "F_DAI").toDouble(), 50);

  const auto heads = Export(year, "T_GAPD");
  EXPECT_EQ(ExportColumn(heads, "F_ZI"), (QStringList{"01", "01"}));
  const auto categories = Export(year, "T_PZLB");
  // The enabled flag exports as 1, and the category added with false exports as 0.
  EXPECT_EQ(ExportColumn(categories, "F_xuanze"), (QStringList{"1", "0"}));

  const auto log = Export(year, "T_GZRZ");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(Field(log, log[1], "F_JRDATE"), "2013-01-02 00:00:00");
  // A time-only value exports on the base date 1899-12-30; 09:05:07 comes from the login time
  // given.
  EXPECT_EQ(Field(log, log[1], "F_JRTIME"), "1899-12-30 09:05:07");
  // Size 1 is the header alone: the table exists but has no rows.
  for (const char* empty : {"T_bkpz", "T_dwk"}) EXPECT_EQ(Export(year, empty).size(), 1u);
}

TEST(InstallFixtures, DurnakTreeReadsBackWithOpeningEntries) {
  // One newer-edition install. Its opening entries become T_ZW_Pz rows with F_hao 0, and the bare
  // row added last has F_hao NULL.
  DurnakInstall install;
  install.addAccountSet("001", "开发区");
  install.addYear("001", 2013)
      .standardChart()
      .opening("10101", 900)
      .opening("211", 0, 40)
      .voucher(
          {.date = QDate(2013, 2, 1), .summary = "拨款", .lines = {{"501", 10}, {"10101", 0, 10}}})
      .voucher(
          {.date = QDate(2013, 2, 9), .summary = "拨款", .lines = {{"501", 5}, {"10101", 0, 5}}})
      .row({.period = "03", .summary = "期初数", .account = "101"});  // F_hao NULL
  QString error;
  ASSERT_TRUE(install.write(&error)) << qPrintable(error);

  // The system database and the year databases have no file extension.
  const auto sets = Export(install.root() + "/DBServer/QMSYSTEM", "T_Tz");
  EXPECT_EQ(sets.at(1), (QStringList{"001", "开发区"}));
  const QString year = install.root() + "/DBServer/Tz001/QMERP2013";
  const auto classes = Export(year, "T_Pub_ZwKmType");
  EXPECT_EQ(ExportColumn(classes, "F_Fx"), (QStringList{"0", "2", "2", "2", "0"}));
  const auto chart = Export(year, "T_Pub_ZwKm");
  // StandardChart() plus the header row.
  EXPECT_EQ(chart.size(), StandardChart().size() + 1);
  EXPECT_EQ(Field(chart, RowWhere(chart, "F_bm", "5012010101"), "F_js"), "4");

  const auto pz = Export(year, "T_ZW_Pz");
  // The header plus seven rows: two openings, four lines from the two vouchers, and the bare row.
  ASSERT_EQ(pz.size(), 8u);
  const QStringList opening = RowWhere(pz, "F_kmbm", "211");
  EXPECT_EQ(Field(pz, opening, "F_hao"), "0");
  EXPECT_EQ(Field(pz, opening, "F_Zy"), "期初数");
  // Opening entries carry no date, so the cell exports empty.
  EXPECT_EQ(Field(pz, opening, "F_Date"), "");
  EXPECT_DOUBLE_EQ(Field(pz, opening, "F_dfje").toDouble(), 40);
  // The openings come first with 0, then voucher 1 and voucher 2 with two lines each, then the
  // NULL row exported as empty.
  EXPECT_EQ(ExportColumn(pz, "F_hao"), (QStringList{"0", "0", "1", "1", "2", "2", ""}));
  // mid(2, 4) skips the two openings; the February vouchers are filed under period 02.
  EXPECT_EQ(ExportColumn(pz, "F_qj").mid(2, 4), (QStringList{"02", "02", "02", "02"}));
  // pz[6] is the sixth data row, the second line of the 2013-02-09 voucher.
  EXPECT_EQ(Field(pz, pz[6], "F_Date"), "2013-02-09 00:00:00");
}

TEST(InstallFixtures, ToolDatabaseCarriesPrefixesAndStatedRows) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/Template/data.mdb";
  // The reconciliation row is written with the given column values; the other columns are left to
  // the builder.
  ASSERT_TRUE(ToolDatabase()
                  .reconciliation({{"科目编码", "5012010101"}, {"本月累计金额", "15000"}})
                  .write(path));
  const auto system = Export(path, "tbl_system");
  ASSERT_EQ(system.size(), 2u);
  // With the default prefixes, tbl_system holds one row whose prefix column is 501.
  EXPECT_EQ(Field(system, system[1], "会计账公共支出科目前缀"), "501");
  const auto reconciliation = Export(path, "科目对账表");
  ASSERT_EQ(reconciliation.size(), 2u);
  EXPECT_EQ(Field(reconciliation, reconciliation[1], "科目编码"), "5012010101");

  const QString bare = dir.path() + "/bare.mdb";
  // Passing std::nullopt for prefixes leaves tbl_system with its header only.
  ASSERT_TRUE(ToolDatabase().prefixes(std::nullopt).write(bare));
  EXPECT_EQ(Export(bare, "tbl_system").size(), 1u);
}

// Sums per account of a table built by the older edition's year builder.
TEST(DemoBooks, VouchersBalanceTotalsAgreeAndBalancesCarryOver) {
  BookOptions options;
  options.vouchersPerMonth = 25;
  options.years = 2;
  options.accounts = 80;
  const Books books = GenerateBooks(options);
  // A two-year book over at least 80 chart accounts, used to check that each voucher balances and
  // that balances carry over.
  ASSERT_EQ(books.years.size(), 2u);
  EXPECT_GE(books.chart.size(), 80u);

  for (const BookYear& y : books.years) {
    // Requires more than 240 vouchers a year for 25 requested per month, not exactly 300.
    ASSERT_GT(y.vouchers.size(), 12u * 20);
    for (const Voucher& v : y.vouchers) {
      double d = 0, c = 0;
      // Every voucher's debits must equal its credits to within 0.001.
      for (const Line& l : v.lines) d += l.debit, c += l.credit;
      ASSERT_NEAR(d, c, 0.001) << qPrintable(v.id);
    }
    double openings = 0;
    for (const auto& [code, value] : y.openings) openings += value;
    // Openings are debit minus credit, so a balanced year's openings sum to zero.
    EXPECT_NEAR(openings, 0, 0.001) << "assets equal liabilities and net assets, " << y.year;
  }

  // Closing balances of the first year are the openings of the second, and
  // income and expenditure accounts are closed to zero.
  std::map<QString, double> closing(books.years[0].openings.begin(), books.years[0].openings.end());
  // Each account's first-year closing is its opening plus the year's debits minus credits.
  for (const Voucher& v : books.years[0].vouchers)
    for (const Line& l : v.lines) closing[l.account] += l.debit - l.credit;
  for (const auto& [code, value] : closing) {
    const auto next = books.years[1].openings.find(code);
    // An account missing from the second year's openings counts as a zero opening.
    const double carried = next == books.years[1].openings.end() ? 0.0 : next->second;
    EXPECT_NEAR(value, carried, 0.005) << qPrintable(code);
    // Compares the first character of the code against '4', so codes starting with 4 through 9
    // must close to zero.
    if (code.front() >= '4') EXPECT_NEAR(value, 0, 0.005) << qPrintable(code);
  }

  // The older edition's T_KMHZ: each parent's month totals are its lines'.
  PalvexInstall install;
  // addYear returns a reference to the year; FillPalvexYear fills it from the first generated year
  // before its tables are read.
  auto& year = install.addYear("001", books.years[0].year);
  FillPalvexYear(year, books, books.years[0]);
  const auto tables = year.tables();
  std::map<QString, std::array<double, 13>> fromLines;
  // tables[1] and tables[2] are taken by position from year.tables(). Each line's debit (row[5])
  // is added to every chart account whose code is a prefix of the line's account, so a parent
  // collects its descendants' lines. Slots are indexed by month 1 to 12, and slot 0 is unused.
  for (const auto& row : tables[2].rows)  // T_GAPD1
    for (const auto& a : books.chart)
      if (row[0].toString().startsWith(a.code))
        fromLines[a.code][row[1].toDate().month()] += row[5].toDouble();
  // row[2 + m] is F_JHJm, so month 1 reads column 3. Only the debit totals are checked against the
  // lines.
  for (const auto& row : tables[1].rows) {  // T_KMHZ: F_KMH, F_NCFH, F_NCY, F_JHJ1..
    for (int m = 1; m <= 12; ++m)
      ASSERT_NEAR(row[2 + m].toDouble(), fromLines[row[0].toString()][m], 0.005)
          << qPrintable(row[0].toString()) << " month " << m;
  }
}

// The package numbers a month's vouchers in four digits: books of more lines
// than that many vouchers hold gather transactions into longer vouchers.
TEST(DemoBooks, BusyMonthsKeepFourDigitVoucherNumbers) {
  BookOptions options;
  options.years = 1;
  options.accounts = 80;
  // 30000 lines a month can't fit in four-digit voucher numbers one line at a time, so the
  // generator must put several lines in each voucher.
  options.linesPerYear = 12 * 30000;
  const Books books = GenerateBooks(options);
  ASSERT_EQ(books.years.size(), 1u);
  std::set<QString> ids;
  std::size_t lines = 0;
  for (const Voucher& v : books.years[0].vouchers) {
    // Ten characters, the same shape as 2013030002 above: year, month, then a four-digit number.
    ASSERT_EQ(v.id.size(), 10) << qPrintable(v.id);
    // set::insert returns false on a repeat, so a duplicate voucher id fails here.
    ASSERT_TRUE(ids.insert(v.id).second) << qPrintable(v.id);
    double d = 0, c = 0;
    for (const Line& l : v.lines) d += l.debit, c += l.credit;
    ASSERT_NEAR(d, c, 0.001) << qPrintable(v.id);
    lines += v.lines.size();
  }
  // Grouping must not drop lines: the total must reach the number requested.
  EXPECT_GE(lines, std::size_t(options.linesPerYear));
}

TEST(MakeDemo, WritesBothInstallsAndGbkSettingsPointingAtThem) {
  QTemporaryDir run;
  QProcess p;
  // Runs the built make-demo tool on a temporary directory and waits up to 120 seconds for it to
  // finish; a non-zero exit prints its stderr.
  p.start(QStringLiteral(ORVESSA_BINARY_DIR "/tools/make-demo"), {run.path()});
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  const QString palvex = run.path() + "/demo/palvex";
  const QString durnak = run.path() + "/demo/durnak";
  // Both installs must hold sets 001 and 002, each with the years 2010 to 2013.
  for (const QString& set : {"001", "002"}) {
    for (int year = 2010; year <= 2013; ++year) {
      EXPECT_TRUE(QFileInfo::exists(QString("%1/TZ%2/ZW%3.MDB").arg(palvex, set).arg(year)));
      EXPECT_TRUE(
          QFileInfo::exists(QString("%1/DBServer/Tz%2/QMERP%3").arg(durnak, set).arg(year)));
    }
  }
  // The header plus the two account sets.
  EXPECT_EQ(Export(palvex + "/PUBLIC/PUBLIC.mdb", "T_TZ").size(), 3u);
  EXPECT_EQ(Export(durnak + "/DBServer/QMSYSTEM", "T_Tz").size(), 3u);

  // "安装目录设置" and "安装目录" in GBK; the value has no trailing separator.
  const QByteArray setting = "\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC\xC9\xE8\xD6\xC3";
  const QByteArray key = "\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC";
  auto read = [](const QString& path) {
    QFile f(path);
    // A file that can't be opened reads as an empty array, so the comparison fails instead of the
    // test stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  EXPECT_EQ(read(run.path() + "/palvex.ini"),
            "[Orvessa" + setting + "]\r\n" + key + "=" + palvex.toUtf8() + "\r\n");
  EXPECT_EQ(read(run.path() + "/durnak.ini"),
            "[VantoroDurnak" + setting + "]\r\n" + key + "=" + durnak.toUtf8() + "\r\n");
}

}  // namespace
}  // namespace fixtures
