/*
 * Tests ExportViaTemplate, which asks the scripted UI for a target name and fills a template
 * workbook with a grid's rows. For each export kind it uses a user's Excel 97 template if one is
 * found, then a workbook already in the program folder, and otherwise writes the program's own
 * template there. It copies that template to the target, writes the header texts and data rows,
 * signs under the last row, opens the result and, for ledgers, posts the done message. Every check
 * reads the saved file back through DumpXlsx as JSON. The fixture's temporary folder serves both
 * as the program folder and as the folder the targets are saved in.
 */
#include "common/export_via_template.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "common/export_templates.h"
#include "grid/grid_model.h"
#include "support/scripted_ui.h"
#include "support/xlsx_dump.h"
#include "workbook/biff_fixture.h"
#include "workbook/xlsx_writer.h"

using common::ExportOutcome;
using common::TemplateExporter;

using namespace Qt::Literals::StringLiterals;

namespace {

// Ledger exports end with kDone, while the summaries and the balance sheet post nothing.
// kSignature is merged into the row just below the last filled data row.
const QString kDone = QStringLiteral("排版导出完成,请按保存!");
const QString kSignature = QStringLiteral("【Kestrune软件】");

// A general or detail ledger as its window builds it: two header rows, the
// year over the month and day columns, then an opening row and month rows.
grid::GridModel LedgerGrid(int rows) {
  // Rows are raised to at least 2 so both header rows exist. Grid row 2 is the opening row and
  // later rows are month totals. The month code pairs rows through (r - 1) / 2 + 1: r=2 gives
  // "01", r=3 and r=4 give "02", r=5 gives "03". With 27 rows, grid rows 2..26 land in sheet rows
  // 6..30.
  grid::GridModel g;
  g.setColumnCount(9);
  g.setRowCount(std::max(rows, 2));
  g.setFixedRows(2);
  g.setCellText(0, 0, QStringLiteral("2013年"));
  g.setCellText(1, 0, QStringLiteral("月"));
  for (int r = 2; r < rows; ++r) {
    g.setCellText(r, 0, QStringLiteral("%1").arg((r - 1) / 2 + 1, 2, 10, QLatin1Char('0')));
    g.setCellText(r, 4, r == 2 ? QStringLiteral("上年结转") : QStringLiteral("本月合计"));
    g.setCellText(r, 5, QStringLiteral("1,234.56"));
    g.setCellText(r, 6, QStringLiteral("0.00"));
    g.setCellText(r, 7, QStringLiteral("借"));
    g.setCellText(r, 8, QStringLiteral("-500.00"));
  }
  return g;
}

// One header row, then rows whose cells name their grid position ("r5c3").
grid::GridModel PlainGrid(int rows, int columns) {
  // Grid row 1 is the first data row. Its cells read "r1c0" onward, so a check can tell which grid
  // cell reached which sheet cell.
  grid::GridModel g;
  g.setColumnCount(columns);
  g.setRowCount(rows);
  g.setFixedRows(1);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) g.setCellText(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
  return g;
}

class TemplateExportTest : public ::testing::Test {
 protected:
  // With an empty name no file is chosen for the scripted save dialog, and the cancel case relies
  // on this. The temporary folder is passed as the program folder, so templates such as tl_zz.xlsx
  // are written next to the outputs.
  ExportOutcome run(TemplateExporter which, const grid::GridModel& g, const QString& name,
                    const common::ExportHeaderTexts& texts) {
    if (!name.isEmpty()) ui.chooseFile(dir.filePath(name));
    return common::ExportViaTemplate(ui, dir.path(), nullptr, which, g, texts);
  }
  QJsonObject sheet(const QString& file) {
    // A dump holding an "error" key means the file could not be read. Its text is reported and the
    // returned first sheet is then empty.
    const QJsonObject dump = testsupport::DumpXlsx(dir.filePath(file));
    EXPECT_FALSE(dump.contains(QStringLiteral("error")))
        << dump[u"error"_s].toString().toStdString();
    return dump[u"sheets"_s][0].toObject();
  }
  static QString text(const QJsonObject& s, const QString& cell) {
    // A missing cell gives an undefined JSON value, so this returns an empty string rather than
    // failing.
    return s[u"cells"_s][cell][u"v"_s].toString();
  }
  static bool boxed(const QJsonObject& s, const QString& cell) {
    // Only exactly four edges, all "thin", count as boxed. A cell with no border gives an empty
    // array and so false.
    const QJsonArray b = s[u"cells"_s][cell][u"border"_s].toArray();
    for (const auto& edge : b)
      if (edge.toString() != QStringLiteral("thin")) return false;
    return b.size() == 4;
  }

  QTemporaryDir dir;
  testsupport::ScriptedUi ui;
};

TEST_F(TemplateExportTest, GeneralLedgerFillsRowsSixToThirtyAndSignsUnderThem) {
  // A name without an extension gets ".xlsx" added. The first header text goes after the label in
  // A3, and the grid's year replaces the one in A4.
  ASSERT_EQ(run(TemplateExporter::GeneralLedger, LedgerGrid(27), QStringLiteral("总账"),
                {QStringLiteral("101  现金"), {}, {}}),
            ExportOutcome::Done);
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("tl_zz.xlsx"))));
  const QString target = dir.filePath(QStringLiteral("总账.xlsx"));
  EXPECT_EQ(ui.openedDocuments, QStringList{target});
  EXPECT_EQ(ui.messages, QStringList{kDone});

  const QJsonObject s = sheet(QStringLiteral("总账.xlsx"));
  EXPECT_EQ(text(s, QStringLiteral("A3")), QStringLiteral("科目：101  现金"));
  EXPECT_EQ(text(s, QStringLiteral("A4")), QStringLiteral("2013年"));  // the ledger's year
  EXPECT_EQ(text(s, QStringLiteral("E5")), QString());                 // under the merged heading
  EXPECT_EQ(text(s, QStringLiteral("A6")), QStringLiteral("01"));
  // "t" is "s" for a shared string, so the month code stays text instead of becoming the number 1.
  EXPECT_EQ(s[u"cells"_s][u"A6"_s][u"t"_s].toString(),
            QStringLiteral("s"));  // month code stays text
  EXPECT_EQ(text(s, QStringLiteral("E6")), QStringLiteral("上年结转"));
  // The grouped text "1,234.56" is stored as a number with a thousands format, not as the text
  // shown in the grid.
  EXPECT_DOUBLE_EQ(s[u"cells"_s][u"F6"_s][u"v"_s].toDouble(), 1234.56);
  EXPECT_EQ(s[u"cells"_s][u"F6"_s][u"fmt"_s].toString(), QStringLiteral("#,##0.00"));
  EXPECT_DOUBLE_EQ(s[u"cells"_s][u"I30"_s][u"v"_s].toDouble(), -500);
  // Amounts under a thousand keep their two decimals as the column's others do.
  EXPECT_EQ(s[u"cells"_s][u"I30"_s][u"fmt"_s].toString(), QStringLiteral("#,##0.00"));
  EXPECT_DOUBLE_EQ(s[u"cells"_s][u"G6"_s][u"v"_s].toDouble(), 0);
  EXPECT_EQ(s[u"cells"_s][u"G6"_s][u"fmt"_s].toString(), QStringLiteral("#,##0.00"));
  EXPECT_EQ(text(s, QStringLiteral("H30")), QStringLiteral("借"));
  // Rows 6, 18 and 30 are the first, a middle and the last data row. Each gets height 20, boxed
  // cells and centred summaries.
  for (int row : {6, 18, 30}) {
    EXPECT_DOUBLE_EQ(s[u"heights"_s][QString::number(row)].toDouble(), 20);
    for (const char* c : {"A", "D", "I"})
      EXPECT_TRUE(boxed(s, QString::fromLatin1(c) + QString::number(row))) << c << row;
    EXPECT_EQ(s[u"cells"_s][QStringLiteral("E%1").arg(row)][u"vert"_s].toString(),
              QStringLiteral("center"));
  }
  EXPECT_TRUE(s[u"merges"_s].toArray().contains(QStringLiteral("H31:I31")));
  EXPECT_EQ(text(s, QStringLiteral("H31")), kSignature);
  EXPECT_EQ(s[u"cells"_s][u"H31"_s][u"h"_s].toString(), QStringLiteral("right"));
  // The signature sits only in H:I, so A31 is either absent or empty.
  EXPECT_FALSE(s[u"cells"_s].toObject().contains(QStringLiteral("A31")) &&
               !text(s, QStringLiteral("A31")).isEmpty());
}

TEST_F(TemplateExportTest, CrossYearLedgerFillsRowsSixToFortyFourAndSignsAcrossHToJ) {
  // 40 rows with one header put grid rows 1..39 into sheet rows 6..44, so the signature is in row
  // 45 and spans H to J.
  grid::GridModel g = PlainGrid(40, 10);
  g.setCellText(1, 5, QStringLiteral("上年结转"));
  ASSERT_EQ(run(TemplateExporter::DurnakCrossYearLedger, g, QStringLiteral("跨年.xlsx"),
                {QStringLiteral("501  经费支出"), {}, {}}),
            ExportOutcome::Done);
  const QJsonObject s = sheet(QStringLiteral("跨年.xlsx"));
  EXPECT_EQ(text(s, QStringLiteral("F6")), QStringLiteral("上年结转"));
  EXPECT_EQ(text(s, QStringLiteral("A6")), QStringLiteral("r1c0"));
  EXPECT_EQ(text(s, QStringLiteral("J44")), QStringLiteral("r39c9"));
  // This grid's header holds no year, so the template's own date heading in A4 stays.
  EXPECT_EQ(text(s, QStringLiteral("A4")), QStringLiteral("日   期"));  // no year to replace
  EXPECT_TRUE(s[u"merges"_s].toArray().contains(QStringLiteral("H45:J45")));
  EXPECT_EQ(text(s, QStringLiteral("H45")), kSignature);
  EXPECT_EQ(ui.messages, QStringList{kDone});
}

TEST_F(TemplateExportTest, BalanceSheetStartsInRowFiveUnderItsPrintTitle) {
  // The year and month texts form the period line in A2. Grid rows 1..5 fill sheet rows 5..9,
  // under the header row in row 4 that repeats on each printed page.
  ASSERT_EQ(run(TemplateExporter::BalanceSheet, PlainGrid(6, 4), QStringLiteral("资产负债表"),
                {{}, QStringLiteral("2013"), QStringLiteral("12")}),
            ExportOutcome::Done);
  const QJsonObject s = sheet(QStringLiteral("资产负债表.xlsx"));
  EXPECT_EQ(text(s, QStringLiteral("A2")), QStringLiteral("2013年12月止"));
  EXPECT_EQ(text(s, QStringLiteral("A4")), QStringLiteral("项目"));
  EXPECT_EQ(text(s, QStringLiteral("D4")), QStringLiteral("金额"));
  EXPECT_EQ(text(s, QStringLiteral("A5")), QStringLiteral("r1c0"));
  EXPECT_EQ(text(s, QStringLiteral("D9")), QStringLiteral("r5c3"));
  EXPECT_TRUE(boxed(s, QStringLiteral("D9")));
  EXPECT_EQ(s[u"page"_s][u"titles"_s].toString(), QStringLiteral("4:4"));
  EXPECT_TRUE(ui.messages.isEmpty());  // the summaries close without a message
  EXPECT_EQ(ui.openedDocuments.size(), 1);
}

TEST_F(TemplateExportTest, AccountSummariesMapTheirColumnsAndNameTheFileXlsx) {
  // Each edition maps the grid's columns differently. Durnak puts the closing balance from column
  // 8 into G, while Palvex takes column 6. Grid rows 1 and 2 fill sheet rows 4 and 5.
  grid::GridModel g = PlainGrid(3, 9);
  ASSERT_EQ(run(TemplateExporter::DurnakAccountSummary, g, QStringLiteral("abc"),
                {{}, QStringLiteral("2014"), QStringLiteral("6")}),
            ExportOutcome::Done);
  EXPECT_EQ(ui.openedDocuments, QStringList{dir.filePath(QStringLiteral("abc.xlsx"))});
  QJsonObject s = sheet(QStringLiteral("abc.xlsx"));
  EXPECT_EQ(text(s, QStringLiteral("D2")), QStringLiteral("2014年6月止"));
  EXPECT_EQ(text(s, QStringLiteral("F4")), QStringLiteral("r1c5"));
  EXPECT_EQ(text(s, QStringLiteral("G4")), QStringLiteral("r1c8"));  // closing balance
  EXPECT_EQ(text(s, QStringLiteral("G3")), QStringLiteral("期末余额"));
  EXPECT_EQ(text(s, QStringLiteral("G5")), QStringLiteral("r2c8"));

  // A name that already ends in ".xlsx" keeps that single extension, so no "def.xlsx.xlsx"
  // appears.
  ASSERT_EQ(run(TemplateExporter::PalvexAccountSummary, g, QStringLiteral("def.xlsx"),
                {{}, QStringLiteral("2014"), QStringLiteral("6")}),
            ExportOutcome::Done);
  s = sheet(QStringLiteral("def.xlsx"));
  EXPECT_EQ(text(s, QStringLiteral("G4")), QStringLiteral("r1c6"));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("def.xlsx.xlsx"))));
}

TEST_F(TemplateExportTest, EmptyLedgerSignsRightUnderTheHeaderAndStillReportsDone) {
  // With no data rows, the signature takes the first data row, row 6, and the export still counts
  // as done.
  ASSERT_EQ(run(TemplateExporter::DetailLedger, LedgerGrid(2), QStringLiteral("空.xlsx"),
                {QStringLiteral("101  现金"), {}, {}}),
            ExportOutcome::Done);
  const QJsonObject s = sheet(QStringLiteral("空.xlsx"));
  EXPECT_TRUE(s[u"merges"_s].toArray().contains(QStringLiteral("H6:I6")));
  EXPECT_EQ(text(s, QStringLiteral("H6")), kSignature);
  EXPECT_EQ(ui.messages, QStringList{kDone});
}

TEST_F(TemplateExportTest, ExportingTwiceToOneNameStartsAgainFromTheTemplate) {
  // LedgerGrid(27) fills up to row 30 and signs in row 31, which the later checks expect to be
  // gone.
  ASSERT_EQ(run(TemplateExporter::GeneralLedger, LedgerGrid(27), QStringLiteral("同名.xlsx"), {}),
            ExportOutcome::Done);
  // Replacing it is asked first; "no" leaves the first export as it was.
  EXPECT_EQ(run(TemplateExporter::GeneralLedger, LedgerGrid(4), QStringLiteral("同名"), {}),
            ExportOutcome::Cancelled);
  // The scripted UI answers the replace question with no until answer(true). The first file is
  // left untouched, as its E20 shows.
  EXPECT_EQ(ui.questions, QStringList({QStringLiteral("同名.xlsx 已存在。\n要替换它吗？")}));
  EXPECT_EQ(text(sheet(QStringLiteral("同名.xlsx")), QStringLiteral("E20")),
            QStringLiteral("本月合计"));
  ui.answer(true);
  ASSERT_EQ(run(TemplateExporter::GeneralLedger, LedgerGrid(4), QStringLiteral("同名.xlsx"), {}),
            ExportOutcome::Done);
  const QJsonObject s = sheet(QStringLiteral("同名.xlsx"));
  // LedgerGrid(4) has two data rows, 6 and 7, so it signs in row 8. E20 and H31 from the first
  // export are empty, because the copy starts again from the template instead of the old file.
  EXPECT_EQ(text(s, QStringLiteral("H8")), kSignature);
  EXPECT_EQ(text(s, QStringLiteral("E20")), QString());
  EXPECT_EQ(text(s, QStringLiteral("H31")), QString());
  EXPECT_EQ(s[u"merges"_s].toArray().count(), 9 + 1);  // the template's nine and one signature
}

// A user's Excel 97 template beside the program, its name in any letter
// case, is what every export of it fills, in both editions; the program's own
// is written only where the user has none.
TEST_F(TemplateExportTest, UsersExcel97TemplatesAreFilledInsteadOfTheProgramsOwn) {
  // Two export kinds share one user template: both cross-year ledgers and both account summaries.
  // The different letter cases check that the name is matched in any case.
  const struct {
    TemplateExporter exporter;
    const char* userFile;
    const char* programFile;
    const char* firstDataCell;
    const char* firstData;
  } cases[] = {
      {TemplateExporter::GeneralLedger, "tl_zz.XLT", "tl_zz.xlsx", "E6", "上年结转"},
      {TemplateExporter::DetailLedger, "TL_MXZ.xlt", "tl_mxz.xlsx", "E6", "上年结转"},
      {TemplateExporter::PalvexCrossYearLedger, "Tl_KndMxz.Xlt", "tl_kndmxz.xlsx", "A6", "r1c0"},
      {TemplateExporter::DurnakCrossYearLedger, "Tl_KndMxz.Xlt", "tl_kndmxz.xlsx", "A6", "r1c0"},
      {TemplateExporter::PalvexAccountSummary, "tl_zzhzb.xlt", "tl_zzhzb.xlsx", "A4", "r1c0"},
      {TemplateExporter::DurnakAccountSummary, "tl_zzhzb.xlt", "tl_zzhzb.xlsx", "A4", "r1c0"},
      {TemplateExporter::BalanceSheet, "TL_ZCFZB.XLT", "tl_zcfzb.xlsx", "A5", "r1c0"},
  };
  using namespace workbook_test;
  // Each case writes a one-cell BIFF8 workbook under the user's file name. Only a user template
  // can provide A1's label, so finding it in the output proves the user's file was filled.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userFile);
    QFile user(dir.filePath(QString::fromLatin1(c.userFile)));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write(Xls(Biff8Stream({}, LabelCell(0, 0, QStringLiteral("本单位的模板")))));
    user.close();
    // Ledger kinds are the ones whose first data cell is E6. They get a ledger grid, and the
    // others get a 10-column plain grid.
    const bool ledger = QByteArray(c.firstDataCell) == "E6";
    // The output is named after the enum's value, so each case writes its own file.
    const QString out = QStringLiteral("%1.xlsx").arg(int(c.exporter));
    ASSERT_EQ(run(c.exporter, ledger ? LedgerGrid(4) : PlainGrid(3, 10), out, {}),
              ExportOutcome::Done);
    const QJsonObject s = sheet(out);
    EXPECT_EQ(text(s, QStringLiteral("A1")), QStringLiteral("本单位的模板"));
    EXPECT_EQ(text(s, QString::fromLatin1(c.firstDataCell)), QString::fromUtf8(c.firstData));
    EXPECT_TRUE(boxed(s, QString::fromLatin1(c.firstDataCell)));
    // With a user template present, the program's own template is not written. The user's file
    // keeps its original size, so the export did not change it.
    EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromLatin1(c.programFile))));
    EXPECT_EQ(user.size(),
              Xls(Biff8Stream({}, LabelCell(0, 0, QStringLiteral("本单位的模板")))).size());
  }
}

TEST_F(TemplateExportTest, TemplatesOnDiskAreUsedAsTheyStandAndRewrittenWhenDeleted) {
  // A workbook already at the template's path is used as it stands. The edited A2 shows up in the
  // output, and once the file is deleted the default template is written again with the plain
  // label.
  workbook::Workbook edited = common::BuildExportTemplate(common::ExportTemplate::AccountSummary);
  edited.sheet(0).setText(0, 1, QStringLiteral("核算账套：本单位"));
  const QString templatePath = dir.filePath(QStringLiteral("tl_zzhzb.xlsx"));
  ASSERT_TRUE(workbook::WriteXlsx(edited, templatePath));

  ASSERT_EQ(run(TemplateExporter::PalvexAccountSummary, PlainGrid(2, 9), QStringLiteral("a"), {}),
            ExportOutcome::Done);
  EXPECT_EQ(text(sheet(QStringLiteral("a.xlsx")), QStringLiteral("A2")),
            QStringLiteral("核算账套：本单位"));

  QFile::remove(templatePath);
  ASSERT_EQ(run(TemplateExporter::PalvexAccountSummary, PlainGrid(2, 9), QStringLiteral("b"), {}),
            ExportOutcome::Done);
  EXPECT_TRUE(QFile::exists(templatePath));
  EXPECT_EQ(text(sheet(QStringLiteral("b.xlsx")), QStringLiteral("A2")),
            QStringLiteral("核算账套："));
}

// A template the user has decorated in a spreadsheet program keeps every
// addition through an export: the export edits a copy of it in place.
TEST_F(TemplateExportTest, WhatTheUserAddedToATemplateSurvivesTheExport) {
  const QString templatePath = dir.filePath(QStringLiteral("tl_zz.xlsx"));
  ASSERT_TRUE(workbook::WriteXlsx(
      common::BuildExportTemplate(common::ExportTemplate::GeneralLedger), templatePath));
  // The helper script is run with /usr/bin/python3 from the source tree. It either decorates a
  // workbook or dumps its features as JSON on stdout. A failed or slow run (over 60 seconds) fails
  // the check and shows the script's stderr.
  auto script = [](const char* mode, const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ORVESSA_SOURCE_DIR "/tests/workbook/user_template.py"),
             QString::fromLatin1(mode), path});
    EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0)
        << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  };
  script("decorate", templatePath);
  const QJsonObject before = script("dump", templatePath);

  ASSERT_EQ(run(TemplateExporter::GeneralLedger, LedgerGrid(27), QStringLiteral("总账.xlsx"),
                {QStringLiteral("1001 现金"), {}, {}}),
            ExportOutcome::Done);
  const QJsonObject after = script("dump", dir.filePath(QStringLiteral("总账.xlsx")));
  const QJsonObject was = before[u"Sheet1"_s].toObject();
  const QJsonObject is = after[u"Sheet1"_s].toObject();
  // Comments, validations, conditional formats, freeze panes, print titles, widths, names, the
  // picture's drawing part and its image must come through unchanged. This shows the export edits
  // a copy of the decorated template instead of rebuilding the sheet.
  for (const char* feature :
       {"comments", "validations", "conditional", "freeze", "print_titles", "widths"})
    EXPECT_EQ(is[QString::fromLatin1(feature)], was[QString::fromLatin1(feature)]) << feature;
  EXPECT_EQ(after[u"names"_s], before[u"names"_s]);
  EXPECT_EQ(after[u"sheet_elements"_s], before[u"sheet_elements"_s]);  // the picture's anchor
  for (const QString& part : {u"xl/media/image1.png"_s, u"xl/drawings/drawing1.xml"_s})
    EXPECT_EQ(after[u"parts"_s][part], before[u"parts"_s][part]) << part.toStdString();
  EXPECT_EQ(is[u"cells"_s][u"A3"_s][0].toString(), QStringLiteral("科目：1001 现金"));
  EXPECT_EQ(is[u"cells"_s][u"H31"_s][0].toString(), kSignature);
}

TEST_F(TemplateExportTest, CancelAndFailuresEndTheExportWithoutItsClosingMessage) {
  // Cancelled dialog: nothing written, not even the template.
  EXPECT_EQ(run(TemplateExporter::GeneralLedger, LedgerGrid(27), QString(), {}),
            ExportOutcome::Cancelled);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("tl_zz.xlsx"))));
  EXPECT_TRUE(ui.messages.isEmpty());

  // The target's folder does not exist: the copy fails and is reported.
  EXPECT_EQ(run(TemplateExporter::GeneralLedger, LedgerGrid(27), QStringLiteral("无此/总账"), {}),
            ExportOutcome::Failed);
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_NE(ui.messages[0], kDone);
  EXPECT_TRUE(ui.openedDocuments.isEmpty());

  // The program's folder cannot take the template.
  ui.messages.clear();
  ui.chooseFile(dir.filePath(QStringLiteral("总账")));
  // A program folder that does not exist cannot take the template. The message names tl_zz.xlsx,
  // and no target is created.
  EXPECT_EQ(common::ExportViaTemplate(ui, dir.filePath(QStringLiteral("无此目录")), nullptr,
                                      TemplateExporter::GeneralLedger, LedgerGrid(27), {}),
            ExportOutcome::Failed);
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("tl_zz.xlsx")));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("总账.xlsx"))));
}

}  // namespace
