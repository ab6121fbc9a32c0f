/*
 * Tests for editing an existing .xlsx package in place. A Python helper script makes templates and
 * dumps packages as JSON; the tests write cells through SheetView or ExcelSession, save, and
 * compare the dumps taken before and after. They check that only the written cells and the
 * formulas reading them change, and that parts other than the sheets keep their bytes. They also
 * check that a change an edit cannot express falls back to writing the whole workbook, and that a
 * shared formula group and calculation chain are handled when cells under them are overwritten.
 * When soffice is installed, one test recalculates the saved file with it to confirm the cached
 * values.
 */
#include "workbook/xlsx_edit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "workbook/excel_session.h"
#include "workbook/read_workbook.h"
#include "workbook/sheet_view.h"
#include "workbook/xlsx_writer.h"

namespace {

// The helper gets a mode word and a path and has 60 seconds to finish. A timeout or a non-zero
// exit records a non-fatal failure with the script's stderr and returns empty bytes.
QByteArray RunScript(const char* mode, const QString& path) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral(ORVESSA_SOURCE_DIR "/tests/workbook/user_template.py"),
           QString::fromLatin1(mode), path});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput();
}

// Empty or malformed output parses to a null document, whose object() is empty; the callers check
// for that with isEmpty.
QJsonObject Dump(const QString& path) {
  return QJsonDocument::fromJson(RunScript("dump", path)).object();
}

// Success is judged only by whether the file now exists, not by what the script printed.
bool MakeTemplate(const QString& path) {
  RunScript("make", path);
  return QFile::exists(path);
}

// A copy of the workbook without cached values, calculated and saved by
// LibreOffice Calc; empty when it is not installed.
QString RecalculatedByOffice(const QString& path, const QString& outDir) {
  // An empty return tells the caller to skip; it covers soffice being absent as well as either
  // step failing.
  const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (office.isEmpty()) return {};
  const QString bare = outDir + QStringLiteral("/bare.xlsx");
  QProcess strip;
  strip.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral(ORVESSA_SOURCE_DIR "/tests/workbook/user_template.py"),
               QStringLiteral("strip"), path, bare});
  if (!strip.waitForFinished(60000) || strip.exitCode() != 0) return {};
  QProcess p;
  // soffice writes its result into the calculated subdirectory under the input's base name, which
  // is why the returned path ends in calculated/bare.xlsx; conversion may take up to 180 seconds.
  p.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                   QStringLiteral("xlsx:Calc MS Excel 2007 XML"), QStringLiteral("--outdir"),
                   outDir + QStringLiteral("/calculated"), bare});
  if (!p.waitForFinished(180000) || p.exitCode() != 0) return {};
  return outDir + QStringLiteral("/calculated/bare.xlsx");
}

// Each cell in the dump is an array: element 0 is the value or formula, 1 the cached value and 2
// the number format. A missing sheet or cell gives an undefined value, which then fails the
// comparison.
QJsonValue Cached(const QJsonObject& dump, const char* sheet, const char* cell) {
  return dump[QString::fromUtf8(sheet)][QStringLiteral("cells")][QString::fromLatin1(cell)]
      .toArray()
      .at(1);
}

TEST(XlsxEdit, FillingAUserTemplateChangesOnlyTheWrittenCellsAndTheirTotals) {
  QTemporaryDir dir;
  // The non-ASCII file names also run loading and saving with such paths.
  const QString templatePath = dir.filePath(QStringLiteral("月报.xlsx"));
  ASSERT_TRUE(MakeTemplate(templatePath));
  const QJsonObject before = Dump(templatePath);
  ASSERT_FALSE(before.isEmpty());

  workbook::SheetView view;
  ASSERT_TRUE(view.load(templatePath)) << view.lastError().toStdString();
  const double amounts[] = {1500, 2500.5, 0, 300.25, 99.1};
  // writeNumber takes column then row, both from 0, so this loop fills C2 to C6 with the five
  // amounts.
  for (int r = 0; r < 5; ++r) view.writeNumber(2, r + 1, amounts[r]);
  view.writeNumber(4, 1, 7);                               // a new cell in a row that exists
  view.writeValue(1, 9, QStringLiteral(" 备注：已审核"));  // a new row, a leading blank
  const QString saved = dir.filePath(QStringLiteral("已填.xlsx"));
  ASSERT_TRUE(view.save(saved)) << view.lastError().toStdString();
  const QJsonObject after = Dump(saved);
  ASSERT_FALSE(after.isEmpty());

  // Everything the user put in the template is there as it was.
  for (const char* sheet : {"月报", "附表"})
    for (const char* feature : {"comments", "validations", "conditional", "freeze", "merges",
                                "print_area", "print_titles", "widths", "heights"}) {
      const QString s = QString::fromUtf8(sheet);
      // Each listed feature is compared as a whole JSON value between the template and the filled
      // copy, for both sheets.
      EXPECT_EQ(after[s][QString::fromLatin1(feature)], before[s][QString::fromLatin1(feature)])
          << sheet << " " << feature;
    }
  EXPECT_EQ(after[QStringLiteral("names")], before[QStringLiteral("names")]);
  EXPECT_EQ(after[QStringLiteral("sheet_elements")], before[QStringLiteral("sheet_elements")]);
  // After an edit the package asks the spreadsheet program to recalculate everything on load.
  EXPECT_TRUE(after[QStringLiteral("full_calc_on_load")].toBool());
  // Parts other than the two sheets are the template's bytes: the picture,
  // the comments, the drawing, the styles, the workbook with its names.
  const QJsonObject partsBefore = before[QStringLiteral("parts")].toObject();
  const QJsonObject partsAfter = after[QStringLiteral("parts")].toObject();
  EXPECT_EQ(partsAfter.keys(), partsBefore.keys());
  // The worksheet parts are skipped here because the edit rewrites them; every other part must be
  // byte for byte the template's.
  for (const QString& part : partsBefore.keys())
    if (!part.startsWith(QStringLiteral("xl/worksheets/sheet")))
      EXPECT_EQ(partsAfter[part], partsBefore[part]) << part.toStdString();

  // Cells: the written ones, the formulas that read them, nothing else.
  const QJsonObject cellsBefore =
      before[QStringLiteral("月报")][QStringLiteral("cells")].toObject();
  const QJsonObject cellsAfter = after[QStringLiteral("月报")][QStringLiteral("cells")].toObject();
  // The written cells C2 to C6, the D2 to D6 formulas that read them (D3 is C3*2), C7, D7 and C8,
  // and the new cells E2 and B10.
  const QStringList changed = {QStringLiteral("C2"), QStringLiteral("C3"), QStringLiteral("C4"),
                               QStringLiteral("C5"), QStringLiteral("C6"), QStringLiteral("D2"),
                               QStringLiteral("D3"), QStringLiteral("D4"), QStringLiteral("D5"),
                               QStringLiteral("D6"), QStringLiteral("C7"), QStringLiteral("D7"),
                               QStringLiteral("C8"), QStringLiteral("E2"), QStringLiteral("B10")};
  for (const QString& cell : cellsBefore.keys())
    if (!changed.contains(cell))
      EXPECT_EQ(cellsAfter[cell], cellsBefore[cell]) << cell.toStdString();
  // Two more cells than before: E2 and B10 did not exist in the template.
  EXPECT_EQ(cellsAfter.size(), cellsBefore.size() + 2);
  const QJsonArray c3 = cellsAfter[QStringLiteral("C3")].toArray();
  EXPECT_EQ(c3.at(0).toDouble(), 2500.5);
  EXPECT_EQ(c3.at(2).toString(), QStringLiteral("#,##0.00"));  // the template's format stays
  EXPECT_EQ(cellsAfter[QStringLiteral("D3")].toArray().at(0).toString(), QStringLiteral("=C3*2"));
  EXPECT_EQ(cellsAfter[QStringLiteral("C7")].toArray().at(0).toString(),
            QStringLiteral("=SUM(C2:C6)"));
  EXPECT_EQ(cellsAfter[QStringLiteral("B10")].toArray().at(0).toString(),
            QStringLiteral(" 备注：已审核"));
  EXPECT_EQ(cellsAfter[QStringLiteral("E2")].toArray().at(0).toDouble(), 7);

  // The cached values a reader sees without recalculating.
  EXPECT_EQ(Cached(after, "月报", "D3").toDouble(), 5001);
  // 1500 + 2500.5 + 0 + 300.25 + 99.1 = 4399.85. The sum of these doubles need not be exactly that
  // value, hence the ULP-based comparison.
  EXPECT_DOUBLE_EQ(Cached(after, "月报", "C7").toDouble(), 4399.85);
  EXPECT_EQ(Cached(after, "月报", "D7").toString(), QStringLiteral("有收入"));
  EXPECT_EQ(Cached(after, "月报", "C8").toDouble(), 1466.62);
  EXPECT_DOUBLE_EQ(Cached(after, "附表", "A1").toDouble(), 4400.85);

  // The spreadsheet program's own recalculation agrees.
  QTemporaryDir office;
  const QString recalculated = RecalculatedByOffice(saved, office.path());
  // The skip comes after every other check, so a machine without soffice loses only this last
  // comparison.
  if (recalculated.isEmpty()) GTEST_SKIP() << "soffice is not installed";
  const QJsonObject check = Dump(recalculated);
  for (auto [sheet, cell] :
       {std::pair{"月报", "C7"}, {"月报", "D7"}, {"月报", "C8"}, {"月报", "D3"}, {"附表", "A1"}})
    EXPECT_EQ(Cached(check, sheet, cell), Cached(after, sheet, cell)) << sheet << "!" << cell;
}

// The program's own templates carry shared strings; the exports add borders,
// row heights and merges to them.
TEST(XlsxEdit, AnExportAddsStringsFormatsHeightsAndMergesToThePackage) {
  QTemporaryDir dir;
  workbook::Workbook model;
  workbook::Sheet& sheet = model.addSheet(QStringLiteral("Sheet1"));
  sheet.setText(0, 0, QStringLiteral("科目："));
  sheet.setText(0, 1, QStringLiteral("摘要"));
  workbook::Cell zero;
  zero.type = workbook::ValueType::Number;
  // C6 gets SUM(C3:C5) with a cached number 0, so the later value of 2469 must come from the
  // edit's own evaluation.
  sheet.setFormula(2, 5, QStringLiteral("SUM(C3:C5)"), zero);
  // The model is written by our writer first, so the package holds a shared strings part for the
  // session to extend.
  const QString path = dir.filePath(QStringLiteral("tl_zz.xlsx"));
  ASSERT_TRUE(workbook::WriteXlsx(model, path));

  workbook::ExcelSession excel;
  ASSERT_TRUE(excel.open(path)) << excel.lastError().toStdString();
  // ExcelSession numbers sheets from 1, so this selects the sheet read back as sheet(0).
  excel.setCurrentSheet(1);
  // A range call selects the cells that the following value, height, border and merge calls act
  // on; here it is a single cell.
  excel.range(QStringLiteral("A3"), QStringLiteral("A3"));
  excel.value(QStringLiteral("摘要"));  // a string the package already holds
  excel.range(QStringLiteral("B3"), QStringLiteral("B3"));
  excel.value(QStringLiteral("银行存款"));
  for (const char* cell : {"C3", "C4"}) {
    excel.range(QString::fromLatin1(cell), QString::fromLatin1(cell));
    excel.rowHeight(20);
    // The text "1,234.50" is stored as the number 1234.5 with format #,##0.00, as the checks below
    // show; C3 and C4 each get row height 20 and a thin border.
    excel.value(QStringLiteral("1,234.50"));
    excel.border(workbook::excel::Continuous, workbook::excel::Thin, 0);
  }
  excel.range(QStringLiteral("D7"), QStringLiteral("E7"));
  excel.merge();
  // saveAs writes over the same path the session opened.
  ASSERT_TRUE(excel.saveAs(path)) << excel.lastError().toStdString();

  const auto back = workbook::ReadWorkbook(path);
  ASSERT_TRUE(back.ok());
  const workbook::Sheet& s = back.workbook.sheet(0);
  EXPECT_EQ(s.cell(0, 2)->text, QStringLiteral("摘要"));
  EXPECT_EQ(s.cell(1, 2)->text, QStringLiteral("银行存款"));
  EXPECT_EQ(s.cell(2, 3)->number, 1234.5);
  EXPECT_EQ(back.workbook.style(s.cell(2, 3)->style).numberFormat, QStringLiteral("#,##0.00"));
  EXPECT_EQ(back.workbook.style(s.cell(2, 3)->style).top.line, workbook::LineStyle::Thin);
  // A3 was never given a border, so the border reached only the selected cells.
  EXPECT_EQ(back.workbook.style(s.cell(0, 2)->style).top.line, workbook::LineStyle::None);
  // Row index 3 is row 4, the row of C4.
  EXPECT_EQ(s.rowHeight(3), 20);
  // 1234.5 in C3 plus 1234.5 in C4, with C5 empty, gives 2469.
  EXPECT_EQ(s.cell(2, 5)->number, 2469);
  ASSERT_EQ(s.merges().size(), 1u);
  // D7:E7 is column 3, row 6 to column 4, row 6.
  EXPECT_EQ(s.merges()[0], (workbook::Range{3, 6, 4, 6}));

  // An independent reader sees the same.
  const QJsonObject dump = Dump(path);
  const QJsonObject cells = dump[QStringLiteral("Sheet1")][QStringLiteral("cells")].toObject();
  EXPECT_EQ(cells[QStringLiteral("B3")].toArray().at(0).toString(), QStringLiteral("银行存款"));
  EXPECT_EQ(cells[QStringLiteral("C4")].toArray().at(2).toString(), QStringLiteral("#,##0.00"));
  EXPECT_EQ(cells[QStringLiteral("C6")].toArray().at(1).toDouble(), 2469);
  EXPECT_EQ(dump[QStringLiteral("Sheet1")][QStringLiteral("merges")].toArray().at(0).toString(),
            QStringLiteral("D7:E7"));
}

TEST(XlsxEdit, ChangesAnEditCannotCarryWriteTheWholeWorkbook) {
  QTemporaryDir dir;
  workbook::Workbook model;
  model.addSheet(QStringLiteral("Sheet1")).setText(0, 0, QStringLiteral("表头"));
  const QString path = dir.filePath(QStringLiteral("a.xlsx"));
  ASSERT_TRUE(workbook::WriteXlsx(model, path));
  // The origin holds the package as read, which EditXlsxPackage edits and SaveWorkbook may fall
  // back from.
  auto read = workbook::ReadWorkbookKeepingOrigin(path);
  ASSERT_TRUE(read.ok() && read.origin);

  workbook::Workbook changed = read.workbook;
  changed.sheet(0).page.orientation = workbook::Orientation::Landscape;
  QString why;
  // A page orientation change is one the edit refuses, and it must say why through the out
  // parameter.
  EXPECT_FALSE(workbook::EditXlsxPackage(*read.origin, changed, &why));
  EXPECT_FALSE(why.isEmpty());
  // Given the same origin, SaveWorkbook still succeeds, and the read-back below shows the
  // orientation was written.
  ASSERT_TRUE(workbook::SaveWorkbook(changed, path, &*read.origin));
  const auto back = workbook::ReadWorkbook(path);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.workbook.sheet(0).page.orientation, workbook::Orientation::Landscape);

  // A workbook read from an .xls file has no package to edit.
  QFile junk(dir.filePath(QStringLiteral("b.xls")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a workbook");
  junk.close();
  // These bytes are not a workbook of either kind, so reading with origin fails outright.
  EXPECT_FALSE(workbook::ReadWorkbookKeepingOrigin(junk.fileName()).ok());
}

// As Excel saves a workbook: a shared formula group and a calculation chain.
// Writing over the group's first cell leaves each other cell its own formula;
// the chain, which would list a cell that no longer holds a formula, goes.
TEST(XlsxEdit, WritingOverFormulasKeepsTheRestOfTheirGroupAndDropsTheChain) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("excel.xlsx"));
  // The make-with-chain mode writes a workbook with a shared formula group and a calculation
  // chain; success is judged by the file existing.
  RunScript("make-with-chain", path);
  ASSERT_TRUE(QFile::exists(path));

  workbook::ExcelSession excel;
  ASSERT_TRUE(excel.open(path)) << excel.lastError().toStdString();
  excel.range(QStringLiteral("B1"), QStringLiteral("B1"));
  excel.value(QStringLiteral("5"));
  excel.range(QStringLiteral("A2"), QStringLiteral("A2"));
  excel.value(QStringLiteral("20"));
  excel.range(QStringLiteral("A5"), QStringLiteral("A5"));
  excel.value(QStringLiteral("合计"));  // already among the shared strings
  ASSERT_TRUE(excel.saveAs(path)) << excel.lastError().toStdString();

  const QJsonObject dump = Dump(path);
  const QJsonObject cells = dump[QStringLiteral("Sheet1")][QStringLiteral("cells")].toObject();
  // The lambda picks element index of a cell's dump array: 0 for the value or formula, 1 for the
  // cached value.
  auto cell = [&](const char* name, int index) {
    return cells[QString::fromLatin1(name)].toArray().at(index);
  };
  EXPECT_EQ(cell("B1", 0).toDouble(), 5);
  // B2 keeps its formula, now stored on its own, and its cached 200 is A2's new 20 times 10.
  EXPECT_EQ(cell("B2", 0).toString(), QStringLiteral("=A2*10"));
  EXPECT_EQ(cell("B2", 1).toDouble(), 200);
  EXPECT_EQ(cell("B3", 0).toString(), QStringLiteral("=A3*10"));
  // C4's cached 235 includes B1's 5 and B2's 200.
  EXPECT_EQ(cell("C4", 1).toDouble(), 235);
  EXPECT_EQ(cell("A5", 0).toString(), QStringLiteral("合计"));
  const QJsonObject parts = dump[QStringLiteral("parts")].toObject();
  EXPECT_FALSE(parts.contains(QStringLiteral("xl/calcChain.xml")));
  // Excel itself recalculates on opening what the program could not evaluate.
  EXPECT_TRUE(dump[QStringLiteral("full_calc_on_load")].toBool());

  // Nothing points at the part that is gone, and the one string is not stored twice.
  const auto back = workbook::ReadWorkbookKeepingOrigin(path);
  ASSERT_TRUE(back.ok() && back.origin);
  EXPECT_EQ(back.workbook.sheet(0).cell(2, 3)->formula, QStringLiteral("SUM(B1:B3)"));
  QProcess unzip;
  // All parts are joined and printed as one text, so a single search covers every part,
  // relationships and content types included.
  unzip.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral("-c"),
               QStringLiteral("import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                              "print(b''.join(z.read(n) for n in z.namelist()).decode())"),
               path});
  ASSERT_TRUE(unzip.waitForFinished(60000));
  const QString all = QString::fromUtf8(unzip.readAllStandardOutput());
  EXPECT_FALSE(all.contains(QStringLiteral("calcChain")));
  // Exactly one string item in the whole package: writing a text the shared strings already held
  // added no second entry.
  EXPECT_EQ(all.count(QStringLiteral("<si>")), 1);
}

}  // namespace
