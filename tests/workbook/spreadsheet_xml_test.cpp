#include "workbook/spreadsheet_xml.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace workbook {
namespace {

using grid::GridModel;

TEST(SpreadsheetXmlConversions, PointsAreWholeOrHalf) {
  // .25 goes up to the half point and .75 to the next whole point.
  const std::pair<int, const char*> pixels[] = {{100, "\"75\""}, {90, "\"67.5\""}, {26, "\"19.5\""},
                                                {20, "\"15\""},  {0, "\"0\""},     {1, "\"1\""},
                                                {3, "\"2.5\""},  {18, "\"13.5\""}, {5, "\"4\""},
                                                {7, "\"5.5\""},  {25, "\"19\""}};
  for (auto [n, text] : pixels) EXPECT_EQ(PointsText(n), text) << n;
  const std::pair<int, const char*> sizes[] = {
      {12, "\"9.5\""}, {9, "\"7\""}, {11, "\"9\""}, {16, "\"13\""}, {10, "\"8\""}};
  for (auto [n, text] : sizes) EXPECT_EQ(FontPointsText(n), text) << n;
}

TEST(SpreadsheetXmlConversions, ColoursSnapAtTheGivenThresholds) {
  const std::pair<int, const char*> bytes[] = {{0, "00"},   {32, "00"},  {33, "33"},  {83, "33"},
                                               {84, "66"},  {134, "66"}, {135, "99"}, {185, "99"},
                                               {186, "CC"}, {236, "CC"}, {237, "FF"}, {255, "FF"}};
  for (auto [b, text] : bytes) EXPECT_EQ(SnapColorComponent(b), text) << b;
  EXPECT_EQ(WebColorText(grid::White), "\"#FFFFFF\"");
  EXPECT_EQ(WebColorText(grid::StripeGreen), "\"#CCFFCC\"");
  EXPECT_EQ(WebColorText(grid::Rgb(192, 192, 192)), "\"#CCCCCC\"");
  EXPECT_EQ(WebColorText(grid::HeaderTeal), "\"#006666\"");
  EXPECT_EQ(WebColorText(grid::Rgb(255, 0, 0)), "\"#FF0000\"");
}

TEST(SpreadsheetXmlConversions, PlainNumbers) {
  for (const char* yes : {"01", "0012", "-5", "12.50", "-", "1.2.3"})
    EXPECT_TRUE(IsPlainNumber(QString::fromUtf8(yes))) << yes;
  for (const char* no : {"", "17-05-22", "1,234.50", "借", ".5", "1e5", " 1", "+1"})
    EXPECT_FALSE(IsPlainNumber(QString::fromUtf8(no))) << no;
}

}  // namespace
}  // namespace workbook

namespace workbook {
namespace {

// A small ledger: a teal header merged over two columns, stripes, a currency
// column, a bold merged totals row, a block merged down, and texts of every kind.
GridModel LedgerFixture() {
  GridModel g;
  g.setColumnCount(4);
  g.setRowCount(6);
  const int widths[] = {40, 25, 250, 100};
  for (int c = 0; c < 4; ++c) g.setColumnWidth(c, widths[c]);
  g.setColumnType(3, GridModel::CurrencyType);
  const char* cells[6][4] = {
      {"年", "", "摘  要", "余  额"},
      {"2017", "01", "上年结转", "1234.50"},
      {"2017", "-", "A&B <x>", "12.5"},
      {"合      计", "", "", "100.00"},
      {"", "", "", ""},
      {"17-05-22", "", "0012", ""},
  };
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 4; ++c) g.setCellText(r, c, QString::fromUtf8(cells[r][c]));
  g.mergeBlock(0, 0, 0, 1);
  g.alignBlock(0, 0, 0, 99, grid::AlignCentre);
  g.colourBlock(0, 0, 0, 99, grid::HeaderTeal);
  g.setRowStripes(1, grid::White, grid::StripeGreen);
  g.alignBlock(1, 0, 5, 2, grid::AlignLeft);
  g.alignBlock(1, 3, 5, 3, grid::AlignRight);
  g.mergeBlock(3, 0, 3, 2);
  g.setCellFont(3, 0, QStringLiteral("宋体"), 12, grid::Bold);
  g.mergeBlock(4, 1, 5, 1);
  g.setRowHeight(1, 26);
  return g;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Golden files are compared byte for byte. A missing one is written to the
// build tree for review and the test fails.
void ExpectGolden(const QByteArray& actual, const QString& name) {
  const QString golden = QStringLiteral(ORVESSA_SOURCE_DIR "/tests/workbook/golden/") + name;
  const QByteArray expected = ReadFile(golden);
  if (expected.isEmpty()) {
    QFile out(QStringLiteral(ORVESSA_BINARY_DIR "/") + name);
    if (out.open(QIODevice::WriteOnly)) out.write(actual);
    FAIL() << "no golden file " << golden.toStdString() << "; wrote "
           << out.fileName().toStdString();
  }
  EXPECT_EQ(actual.toStdString(), expected.toStdString());
}

TEST(SpreadsheetXml, LedgerMatchesGoldenFile) {
  ExpectGolden(SpreadsheetXml(LedgerFixture(), QStringLiteral("Sheet1")), "ledger.xml");
}

}  // namespace
}  // namespace workbook
