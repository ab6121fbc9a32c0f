/*
 * Tests EnsureExportTemplate, which writes the template workbook for an ExportTemplate into a
 * folder and returns its path. Each file is read back through DumpXlsx. The first test checks it
 * against a table of expected layouts: sheet names, title cell, merges, row heights, column widths
 * and page setup. The second checks the headings, borders and column styles the exports write
 * into.
 */
#include "common/export_templates.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "support/xlsx_dump.h"

using common::ExportTemplate;

using namespace Qt::Literals::StringLiterals;

namespace {

// One expected layout per template. heights pairs a 1-based row with points, widths run from
// column A in characters, and titles is the rows repeated on each printed page.
struct TemplateCase {
  ExportTemplate which;
  const char* file;
  QStringList sheets;
  const char* title;
  double titleSize;
  bool titleBold;
  QStringList merges;
  std::vector<std::pair<int, double>> heights;
  std::vector<double> widths;
  const char* orientation;
  int scale;  // 0: the default 100 %
  double left, right, top, bottom;
  const char* titles;
};

std::vector<TemplateCase> Cases() {
  // Shared by the general and detail ledgers; the cross-year ledger has one more column, so its
  // merges move one letter right.
  const QStringList ledgerMerges = {"A1:I1", "A3:F3", "A4:B4", "C4:D4", "E4:E5",
                                    "F4:F5", "G4:G5", "H4:H5", "I4:I5"};
  const std::vector<std::pair<int, double>> ledgerHeights = {
      {2, 9.75}, {3, 20.25}, {4, 20.1}, {5, 20.1}};
  // The three ledgers share rows 2 to 5 and differ only in the title row's height, which this puts
  // first.
  auto with = [](std::vector<std::pair<int, double>> h, double first) {
    h.insert(h.begin(), {1, first});
    return h;
  };
  return {
      {ExportTemplate::GeneralLedger,
       "tl_zz.xlsx",
       {"Sheet1", "B1"},
       " 总  帐",
       20,
       true,
       ledgerMerges,
       with(ledgerHeights, 33.75),
       {4.00, 3.83, 6.00, 4.83, 35.33, 22.33, 19.66, 5.16, 20.33},
       "portrait",
       0,
       0.25,
       0.18,
       0.65,
       1.0,
       "1:5"},
      {ExportTemplate::DetailLedger,
       "tl_mxz.xlsx",
       {"Sheet1", "B1"},
       "明  细  帐",
       20,
       true,
       ledgerMerges,
       with(ledgerHeights, 28.5),
       {4.00, 3.83, 6.00, 4.83, 39.33, 20.16, 18.50, 5.33, 19.33},
       "portrait",
       0,
       0.27,
       0.18,
       0.65,
       1.0,
       "1:5"},
      {ExportTemplate::CrossYearLedger,
       "tl_kndmxz.xlsx",
       {"Sheet1", "B1"},
       "明  细  帐",
       20,
       true,
       {"A1:J1", "A3:G3", "A4:C4", "D4:E4", "F4:F5", "G4:G5", "H4:H5", "I4:I5", "J4:J5"},
       with(ledgerHeights, 28.5),
       {6.16, 4.00, 3.83, 6.00, 4.83, 39.33, 20.16, 18.50, 5.33, 19.33},
       "portrait",
       95,
       0.27,
       0.18,
       0.65,
       0.88,
       "1:5"},
      {ExportTemplate::AccountSummary,
       "tl_zzhzb.xlsx",
       {"Sheet1", "Sheet2", "Sheet3"},
       "科 目 汇 总 表",
       18,
       false,
       {"A1:G1", "A2:C2", "D2:E2"},
       {{1, 25.5}, {2, 14.25}, {3, 14.25}},
       {12.75, 23.12, 5.75, 17.25, 16.88, 19.25, 18.88},
       "landscape",
       0,
       0.75,
       0.75,
       0.98,
       0.98,
       "3:3"},
      {ExportTemplate::BalanceSheet,
       "tl_zcfzb.xlsx",
       {"Sheet1", "Sheet2", "Sheet3"},
       "资  产  负  债  表",
       18,
       false,
       {"A1:D1", "A2:D2", "A3:C3"},
       {{1, 25.5}, {2, 17.25}, {3, 14.25}, {4, 14.25}},
       {35.50, 17.25, 36.00, 19.38},
       "portrait",
       80,
       0.45,
       0.32,
       0.98,
       0.98,
       "4:4"},
  };
}

TEST(ExportTemplates, EachTemplateHasItsLayoutWhenReadByAnotherReader) {
  QTemporaryDir dir;
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.file);
    QString error;
    // On failure the error text is printed beside the mismatched path.
    const QString path = common::EnsureExportTemplate(dir.path(), c.which, &error);
    ASSERT_EQ(path, dir.filePath(QString::fromLatin1(c.file))) << error.toStdString();
    const QJsonObject dump = testsupport::DumpXlsx(path);
    // DumpXlsx reports a file it cannot read under an error key instead of sheets.
    ASSERT_FALSE(dump.contains(QStringLiteral("error")))
        << dump[u"error"_s].toString().toStdString();

    QStringList names;
    for (const auto& s : dump[u"sheets"_s].toArray()) names << s[u"name"_s].toString();
    EXPECT_EQ(names, c.sheets);

    const QJsonObject s = dump[u"sheets"_s][0].toObject();
    const QJsonObject a1 = s[u"cells"_s][u"A1"_s].toObject();
    EXPECT_EQ(a1[u"v"_s].toString(), QString::fromUtf8(c.title));
    EXPECT_EQ(a1[u"font"_s][0].toString(), QStringLiteral("华文中宋"));
    EXPECT_DOUBLE_EQ(a1[u"font"_s][1].toDouble(), c.titleSize);
    EXPECT_EQ(a1[u"font"_s][2].toBool(), c.titleBold);
    EXPECT_EQ(a1[u"h"_s].toString(), QStringLiteral("center"));

    QStringList merges;
    for (const auto& m : s[u"merges"_s].toArray()) merges << m.toString();
    QStringList expected = c.merges;
    // Sorted on both sides because the order in which merges are stored is not checked.
    merges.sort();
    expected.sort();
    EXPECT_EQ(merges, expected);

    // Heights are keyed by the row number as text.
    for (const auto& [row, points] : c.heights)
      EXPECT_DOUBLE_EQ(s[u"heights"_s][QString::number(row)].toDouble(), points) << "row " << row;
    // Stored widths carry the spreadsheet's padding of five pixels at seven per character.
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
      // A single letter per column is enough because no template lists more than ten widths (A to
      // J).
      const QString letter(QChar(u'A' + int(i)));
      // The table gives the width as shown, so 5/7 is added. The first ledger column expects 4.00
      // + 0.714 = 4.714, give or take 0.08.
      EXPECT_NEAR(s[u"widths"_s][letter].toDouble(), c.widths[i] + 5.0 / 7, 0.08)
          << letter.toStdString();
    }

    const QJsonObject page = s[u"page"_s].toObject();
    EXPECT_EQ(page[u"orientation"_s].toString(), QString::fromLatin1(c.orientation));
    EXPECT_EQ(page[u"paper"_s].toInt(), 9);
    // Only the cross-year ledger (95) and the balance sheet (80) set a scale.
    EXPECT_EQ(page[u"scale"_s].toInt(), c.scale);
    EXPECT_DOUBLE_EQ(page[u"left"_s].toDouble(), c.left);
    EXPECT_DOUBLE_EQ(page[u"right"_s].toDouble(), c.right);
    EXPECT_DOUBLE_EQ(page[u"top"_s].toDouble(), c.top);
    EXPECT_DOUBLE_EQ(page[u"bottom"_s].toDouble(), c.bottom);
    // &P and &N are the spreadsheet's page-number and page-count fields.
    EXPECT_EQ(page[u"footer"_s].toString(), QStringLiteral("第 &P 页，共 &N 页"));
    EXPECT_EQ(page[u"titles"_s].toString(), QString::fromLatin1(c.titles));
    EXPECT_FALSE(page[u"printGrid"_s].toBool());
  }
}

TEST(ExportTemplates, HeadingsBordersAndColumnLooksGovernWhatTheExportsWrite) {
  QTemporaryDir dir;
  // A null error pointer is passed; a failure shows up as an empty sheet and failed checks.
  auto sheetOf = [&](ExportTemplate which) {
    const QString path = common::EnsureExportTemplate(dir.path(), which, nullptr);
    return testsupport::DumpXlsx(path)[u"sheets"_s][0].toObject();
  };
  // Four thin sides; index 3 is the bottom edge, as the underline check below relies on.
  const QStringList boxed = {"thin", "thin", "thin", "thin"};
  auto borders = [](const QJsonObject& s, const char* cell) {
    return s[u"cells"_s][QString::fromLatin1(cell)][u"border"_s].toVariant().toStringList();
  };

  QJsonObject s = sheetOf(ExportTemplate::GeneralLedger);
  EXPECT_EQ(s[u"cells"_s][u"A4"_s][u"v"_s].toString(), QStringLiteral("2014年"));
  EXPECT_EQ(s[u"cells"_s][u"C4"_s][u"v"_s].toString(), QStringLiteral("凭   证"));
  EXPECT_EQ(s[u"cells"_s][u"D5"_s][u"v"_s].toString(), QStringLiteral("号"));
  EXPECT_EQ(borders(s, "B5"), boxed);
  // The general ledger underlines the account line, but the cross-year ledger at G3 does not.
  EXPECT_EQ(borders(s, "F3").at(3), QStringLiteral("thin"));  // the account line is underlined
  EXPECT_EQ(s[u"cells"_s][u"A3"_s][u"font"_s][0].toString(), QStringLiteral("宋体"));
  // colstyle holds styles set on whole columns, which is what the exported rows take on.
  EXPECT_EQ(s[u"colstyle"_s][u"E"_s][u"h"_s].toString(), QStringLiteral("left"));
  EXPECT_EQ(s[u"colstyle"_s][u"H"_s][u"h"_s].toString(), QStringLiteral("center"));
  EXPECT_EQ(s[u"colstyle"_s][u"I"_s][u"h"_s].toString(), QStringLiteral("right"));
  EXPECT_DOUBLE_EQ(s[u"colstyle"_s][u"I"_s][u"font"_s][1].toDouble(), 12);

  s = sheetOf(ExportTemplate::CrossYearLedger);
  EXPECT_EQ(s[u"cells"_s][u"A5"_s][u"v"_s].toString(), QStringLiteral("年"));
  EXPECT_TRUE(s[u"cells"_s][u"G3"_s][u"border"_s][3].isNull());  // no line under the account here
  EXPECT_DOUBLE_EQ(s[u"colstyle"_s][u"A"_s][u"font"_s][1].toDouble(), 9);
  for (const char* c : {"G", "H", "I", "J"})
    EXPECT_EQ(s[u"colstyle"_s][QString::fromLatin1(c)][u"fmt"_s].toString(),
              QStringLiteral("#,##0.00_ "));
  EXPECT_EQ(s[u"colstyle"_s][u"I"_s][u"h"_s].toString(), QStringLiteral("center"));

  s = sheetOf(ExportTemplate::AccountSummary);
  EXPECT_EQ(s[u"cells"_s][u"E3"_s][u"v"_s].toString(), QStringLiteral("本期借方发生额"));
  EXPECT_TRUE(s[u"cells"_s][u"E3"_s][u"font"_s][2].toBool());
  // The heading is stored with the text format, so it is not read as a number.
  EXPECT_EQ(s[u"cells"_s][u"E3"_s][u"fmt"_s].toString(), QStringLiteral("@"));
  EXPECT_EQ(borders(s, "G3"), boxed);
  EXPECT_EQ(s[u"cells"_s][u"G2"_s][u"v"_s].toString(), QStringLiteral("单位：元"));
  EXPECT_EQ(s[u"colstyle"_s][u"C"_s][u"h"_s].toString(), QStringLiteral("center"));
  EXPECT_EQ(s[u"colstyle"_s][u"D"_s][u"vert"_s].toString(), QStringLiteral("center"));

  s = sheetOf(ExportTemplate::BalanceSheet);
  EXPECT_EQ(s[u"cells"_s][u"A2"_s][u"font"_s][0].toString(), QStringLiteral("华文中宋"));
  EXPECT_DOUBLE_EQ(s[u"cells"_s][u"A2"_s][u"font"_s][1].toDouble(), 12);
  EXPECT_EQ(s[u"cells"_s][u"C4"_s][u"v"_s].toString(), QStringLiteral("项目"));
  EXPECT_EQ(s[u"colstyle"_s][u"B"_s][u"h"_s].toString(), QStringLiteral("right"));
}

}  // namespace
