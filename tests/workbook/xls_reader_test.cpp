/*
 * Parameterised tests read every .xls file of a test corpus with the program's reader and compare
 * the result with a Python script's xlrd dump of the same file. They then save each workbook
 * through the .xlsx writer and check that openpyxl and the program's own reader see the same
 * values, merges, styles and page setup. CorpusFiles supplies the parameter list when the suite is
 * instantiated, and CorpusDir and CorpusBytes locate the files. BlackAsAutomatic and
 * ExpectSamePage loosen the comparisons where the writer stores a value in another form. A last
 * test checks the print titles read from one named corpus file.
 */
#include "workbook/xls_reader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <set>

#include "printers.h"
#include "python_reader.h"
#include "support/test_data.h"
#include "workbook/excel_tables.h"
#include "workbook/read_workbook.h"
#include "workbook/xlsx_writer.h"

namespace workbook {
namespace {

// Every path the tests build starts here, so moving the corpus only needs this one name changed.
QString CorpusDir() { return testsupport::TestDataPath("xls-corpus"); }

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  // Only plain files matching *.xls are taken, by bare name, and each becomes one test parameter
  // and, after sanitising, one test name.
  for (const QString& name : QDir(CorpusDir()).entryList({QStringLiteral("*.xls")}, QDir::Files))
    files.push_back(name.toStdString());
  // Without the corpus one case stands for it, to be skipped with the reason.
  if (files.empty()) files.push_back("missing");
  return files;
}

QByteArray CorpusBytes(const QString& name) {
  QFile f(CorpusDir() + u'/' + name);
  // An absent or unreadable file yields empty bytes rather than an error, so callers run
  // SKIP_WITHOUT_TEST_DATA first to turn that case into a skip.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The .xlsx writer stores black text and lines as automatic, which is black.
Style BlackAsAutomatic(Style s) {
  // Only an exact 0 is replaced, in the font and the four border colours; the fill is left alone
  // and must match exactly. Both sides of a comparison pass through this, so 0 on one side and
  // AutoColour on the other compare equal.
  for (Rgb* c : {&s.font.colour, &s.left.colour, &s.right.colour, &s.top.colour, &s.bottom.colour})
    if (*c == 0) *c = AutoColour;
  return s;
}

// Margins go through 16 significant digits; the fit counts matter only when fitting.
void ExpectSamePage(PageSetup saved, PageSetup original) {
  // These point into by-value copies, so after the tolerance check the original's margin can be
  // overwritten with the saved one, and the final EXPECT_EQ then tests every other field of the
  // struct exactly.
  const double* a[] = {&saved.leftMargin,   &saved.rightMargin,  &saved.topMargin,
                       &saved.bottomMargin, &saved.headerMargin, &saved.footerMargin};
  double* b[] = {&original.leftMargin,   &original.rightMargin,  &original.topMargin,
                 &original.bottomMargin, &original.headerMargin, &original.footerMargin};
  // Six margins: left, right, top, bottom, header and footer, at the same positions in both
  // arrays.
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(*a[i], *b[i], 1e-12) << "margin " << i;
    *b[i] = *a[i];
  }
  // With fitting off, the saved fit counts are copied over the original's, so a difference in them
  // alone cannot fail the test; with fitting on they must match.
  if (!original.fitToPage) {
    original.fitToWidth = saved.fitToWidth;
    original.fitToHeight = saved.fitToHeight;
  }
  EXPECT_EQ(saved, original);
}

// The parameter is a corpus file name, or "missing" when the corpus directory holds no .xls file.
class XlsCorpusTest : public ::testing::TestWithParam<std::string> {};

// Every file of the corpus reads as xlrd reads it: sheets, values, merges and
// the formatting a sheet view shows.
TEST_P(XlsCorpusTest, AgreesWithXlrd) {
  // The first skip covers an absent corpus, and with it the "missing" parameter; the second covers
  // one file that is gone.
  SKIP_WITHOUT_TEST_DATA("xls-corpus");
  SKIP_WITHOUT_TEST_DATA("xls-corpus/" + QString::fromStdString(GetParam()));
  const QString path = CorpusDir() + u'/' + QString::fromStdString(GetParam());
  const ReadResult r = ReadWorkbook(path);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  QString error;
  // The helper script prints the xlrd view of the file as JSON; a failure to run it or parse its
  // output is reported through error.
  const QJsonObject json =
      workbook_test::RunPythonReader(QStringLiteral("dump_xls.py"), path, &error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();

  const QJsonArray sheets = json["sheets"].toArray();
  // The counts must agree before sheets are indexed by i on both sides, so this is an ASSERT.
  ASSERT_EQ(r.workbook.sheetCount(), sheets.size());
  for (int i = 0; i < sheets.size(); ++i) {
    const QJsonObject expected = sheets[i].toObject();
    const Sheet& sheet = r.workbook.sheet(i);
    SCOPED_TRACE(sheet.name().toStdString());
    EXPECT_EQ(sheet.name(), expected["name"].toString());

    // Each cell xlrd reports with a value is recorded here, so the scan after the loop can catch
    // cells the reader produced that xlrd does not have.
    std::set<std::pair<int, int>> withValues;
    for (const QJsonValue& v : expected["cells"].toArray()) {
      const QJsonObject e = v.toObject();
      // The dump gives row then column, while the program's calls take the column first.
      const int row = e["r"].toInt(), column = e["c"].toInt();
      SCOPED_TRACE(CellName(column, row).toStdString());
      const Cell* c = sheet.cell(column, row);
      const QString kind = e["kind"].toString();
      if (kind == u"empty") {
        // An empty cell in the dump may be absent here, or present with empty value text, for
        // example a blank that only carries a style.
        EXPECT_TRUE(!c || c->valueText().isEmpty());
      } else {
        withValues.insert({row, column});
        // This stops the test at the first missing cell, because the checks below dereference c.
        ASSERT_TRUE(c);
        if (kind == u"text") {
          EXPECT_EQ(c->type, ValueType::Text);
          EXPECT_EQ(c->text, e["value"].toString());
        } else if (kind == u"number") {
          EXPECT_EQ(c->type, ValueType::Number);
          EXPECT_EQ(c->number, e["value"].toDouble());
        } else if (kind == u"bool") {
          EXPECT_EQ(c->type, ValueType::Boolean);
          EXPECT_EQ(c->number, e["value"].toDouble());
        } else {
          // Any kind other than empty, text, number or bool is taken to be an error cell holding
          // its error text.
          EXPECT_EQ(c->type, ValueType::Error);
          EXPECT_EQ(c->text, e["value"].toString());
        }
      }
      // The style is checked for each cell in the dump, including empty ones, because cellStyle
      // resolves a style even where no Cell is stored.
      const Style& s = r.workbook.style(sheet.cellStyle(column, row));
      // The dump's font array holds name, size, bold and italic, in that order.
      const QJsonArray font = e["font"].toArray();
      EXPECT_EQ(s.font.name, font[0].toString());
      EXPECT_EQ(s.font.size, font[1].toDouble());
      EXPECT_EQ(s.font.bold, font[2].toBool());
      EXPECT_EQ(s.font.italic, font[3].toBool());
      QString format = e["format"].toString();
      // Any capitalisation of "General", such as "GENERAL", is compared as "General"; every other
      // format text must match exactly.
      if (format.compare(u"General", Qt::CaseInsensitive) == 0) format = QStringLiteral("General");
      EXPECT_EQ(s.numberFormat, format);
      // Alignment and line styles are compared as integers, so the enums must keep the same
      // numbering as the values in the dump.
      EXPECT_EQ(int(s.horizontal), e["h"].toInt());
      EXPECT_EQ(s.wrap, e["wrap"].toBool());
      const QJsonArray border = e["border"].toArray();
      // The border array order is left, right, top, bottom.
      EXPECT_EQ(int(s.left.line), border[0].toInt());
      EXPECT_EQ(int(s.right.line), border[1].toInt());
      EXPECT_EQ(int(s.top.line), border[2].toInt());
      EXPECT_EQ(int(s.bottom.line), border[3].toInt());
    }
    // Nothing read that xlrd does not see.
    for (int row = 0; row < sheet.rowCount(); ++row)
      for (int column = 0; column < int(sheet.rowCells(row).size()); ++column)
        if (const Cell& c = sheet.rowCells(row)[std::size_t(column)];
            c.type != ValueType::Empty && !(c.type == ValueType::Text && c.text.isEmpty()))
          EXPECT_TRUE(withValues.count({row, column})) << CellName(column, row).toStdString();

    std::vector<Range> merges;
    for (const QJsonValue& m : expected["merges"].toArray()) {
      const QJsonArray a = m.toArray();
      // The dump lists each merge as first row, last row, first column, last column, while Range
      // takes first column, first row, last column, last row; that is why the indexes are
      // shuffled.
      merges.push_back({a[2].toInt(), a[0].toInt(), a[3].toInt(), a[1].toInt()});
    }
    std::vector<Range> ours = sheet.merges();
    // Both lists are sorted by the same key, so a different merge order in the file and in the
    // dump does not fail the comparison.
    auto order = [](const Range& a, const Range& b) {
      return std::tie(a.firstRow, a.lastRow, a.firstColumn, a.lastColumn) <
             std::tie(b.firstRow, b.lastRow, b.firstColumn, b.lastColumn);
    };
    std::sort(ours.begin(), ours.end(), order);
    std::sort(merges.begin(), merges.end(), order);
    EXPECT_EQ(ours, merges);

    const QJsonObject widths = expected["widths"].toObject();
    // Dump widths are divided by 256 before conversion, for example 2560 becomes a stored width of
    // 10, which CharactersFromStoredWidth turns into the character width the Sheet reports.
    for (auto it = widths.begin(); it != widths.end(); ++it)
      EXPECT_EQ(sheet.columnWidth(it.key().toInt()),
                CharactersFromStoredWidth(it.value().toDouble() / 256))
          << "column " << it.key().toStdString();
    for (const QJsonValue& hidden : expected["hidden"].toArray())
      EXPECT_TRUE(sheet.columns().at(hidden.toInt()).hidden);
    EXPECT_EQ(sheet.showGridLines, expected["showGridLines"].toBool());
    // A null default height in the dump means there is nothing to compare.
    if (!expected["defaultRowHeight"].isNull())
      EXPECT_EQ(sheet.defaultRowHeight, expected["defaultRowHeight"].toDouble());
    const QJsonObject heights = expected["heights"].toObject();
    for (auto it = heights.begin(); it != heights.end(); ++it)
      EXPECT_EQ(sheet.rowHeight(it.key().toInt()), it.value().toDouble())
          << "row " << it.key().toStdString();
  }
}

// What a template goes through: read from .xls, saved by our writer, read again.
TEST_P(XlsCorpusTest, SurvivesSavingAsXlsx) {
  SKIP_WITHOUT_TEST_DATA("xls-corpus");
  SKIP_WITHOUT_TEST_DATA("xls-corpus/" + QString::fromStdString(GetParam()));
  // This goes through the byte entry point, while AgreesWithXlrd reads by path, so both routes
  // into the reader are exercised.
  const ReadResult original = ReadWorkbookBytes(CorpusBytes(QString::fromStdString(GetParam())));
  ASSERT_TRUE(original.ok()) << original.error.toStdString();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("saved.xlsx"));
  QString error;
  // The written file lives in the temporary directory and is removed when dir goes out of scope at
  // the end of the test.
  ASSERT_TRUE(WriteXlsx(original.workbook, file, &error)) << error.toStdString();
  const ReadResult saved = ReadWorkbook(file);
  ASSERT_TRUE(saved.ok()) << saved.error.toStdString();

  // openpyxl, reading the same file, sees the values, formulas and merges.
  const QJsonObject json =
      workbook_test::RunPythonReader(QStringLiteral("dump_xlsx.py"), file, &error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const QJsonArray sheets = json["sheets"].toArray();
  ASSERT_EQ(sheets.size(), original.workbook.sheetCount());
  for (int i = 0; i < sheets.size(); ++i) {
    const Sheet& a = original.workbook.sheet(i);
    const QJsonObject s = sheets[i].toObject();
    SCOPED_TRACE(a.name().toStdString());
    EXPECT_EQ(s["name"].toString(), a.name());
    // The dump keys cells by A1-style name, for example "C6".
    const QJsonObject cells = s["cells"].toObject();
    for (int row = 0; row < a.rowCount(); ++row) {
      for (int column = 0; column < int(a.rowCells(row).size()); ++column) {
        const Cell& c = a.rowCells(row)[std::size_t(column)];
        const QString name = CellName(column, row);
        const QJsonObject e = cells[name].toObject();
        // Formula cells are compared as formula text with a leading '=', which is how the dump
        // reports them. Cells that are empty or hold an error are not compared against the dump.
        if (c.isFormula()) {
          EXPECT_EQ(e["value"].toString(), u'=' + c.formula) << name.toStdString();
        } else if (c.type == ValueType::Text) {
          EXPECT_EQ(e["value"].toString(), c.text) << name.toStdString();
        } else if (c.type == ValueType::Boolean) {
          EXPECT_EQ(e["value"].toBool(), c.number != 0) << name.toStdString();
        } else if (c.type == ValueType::Number) {
          // The tolerance is relative, 1e-15 of the value, so a zero must come back exactly zero.
          EXPECT_NEAR(e["value"].toDouble(), c.number, std::abs(c.number) * 1e-15)
              << name.toStdString();
        }
      }
    }
    QStringList merges;
    for (const Range& m : a.merges())
      merges << CellName(m.firstColumn, m.firstRow) + u':' + CellName(m.lastColumn, m.lastRow);
    merges.sort();
    QStringList theirs;
    for (const QJsonValue& m : s["merges"].toArray()) theirs << m.toString();
    EXPECT_EQ(theirs, merges);
  }

  ASSERT_EQ(saved.workbook.sheetCount(), original.workbook.sheetCount());
  EXPECT_EQ(saved.workbook.activeSheet, original.workbook.activeSheet);
  for (int i = 0; i < original.workbook.sheetCount(); ++i) {
    const Sheet& a = original.workbook.sheet(i);
    const Sheet& b = saved.workbook.sheet(i);
    SCOPED_TRACE(a.name().toStdString());
    EXPECT_EQ(b.name(), a.name());
    // Looping to the larger extent of the two sheets means a cell present on only one side meets a
    // default Cell on the other side and fails.
    for (int row = 0; row < std::max(a.rowCount(), b.rowCount()); ++row) {
      for (int column = 0; column < std::max(a.columnCount(), b.columnCount()); ++column) {
        SCOPED_TRACE(CellName(column, row).toStdString());
        const Cell* x = a.cell(column, row);
        const Cell* y = b.cell(column, row);
        const Cell none;
        const Cell& p = x ? *x : none;
        const Cell& q = y ? *y : none;
        if (p.isFormula() && p.type != ValueType::Number) {
          // Formula results other than numbers come back as their text.
          EXPECT_EQ(q.valueText(), p.valueText());
        } else {
          EXPECT_EQ(q.type, p.type);
          EXPECT_EQ(q.text, p.text);
        }
        // The writer keeps 16 significant digits, more than Excel shows.
        if (p.type == ValueType::Number)
          EXPECT_NEAR(q.number, p.number, std::abs(p.number) * 1e-15);
        EXPECT_EQ(q.formula, p.formula);
        // Styles pass through BlackAsAutomatic on both sides because the writer stores black as
        // automatic.
        EXPECT_EQ(BlackAsAutomatic(saved.workbook.style(b.cellStyle(column, row))),
                  BlackAsAutomatic(original.workbook.style(a.cellStyle(column, row))));
      }
    }
    EXPECT_EQ(b.merges(), a.merges());
    // Only the first 30 columns are checked, to within 0.01 character.
    for (int column = 0; column < 30; ++column)
      EXPECT_NEAR(b.columnWidth(column), a.columnWidth(column), 0.01) << column;
    for (int row = 0; row < a.rowCount(); ++row)
      EXPECT_EQ(b.rowHeight(row), a.rowHeight(row)) << row;
    // The saved page comes first, so the saved margins are the ones copied into the original
    // before the exact comparison.
    ExpectSamePage(b.page, a.page);
    EXPECT_EQ(b.showGridLines, a.showGridLines);
  }
}

// Each file name becomes a test name by replacing every character that is not a letter or digit
// with '_', for example report-zh.xls gives report_zh_xls. The cast to unsigned char keeps isalnum
// defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Corpus, XlsCorpusTest, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param) name += std::isalnum(uchar(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace workbook

namespace workbook {
namespace {

// The built-in print-titles name: column A and row 1 of the third sheet.
TEST(XlsReaderTest, ReadsPrintTitles) {
  SKIP_WITHOUT_TEST_DATA("xls-corpus/namesdemo.xls");
  const ReadResult r = ReadWorkbookBytes(CorpusBytes(QStringLiteral("namesdemo.xls")));
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  // Sheet index 2 is the third sheet, and row and column indexes start at 0, so 0..0 means row 1
  // and column A.
  const PageSetup& page = r.workbook.sheet(2).page;
  EXPECT_EQ(page.printTitleFirstRow, 0);
  EXPECT_EQ(page.printTitleLastRow, 0);
  EXPECT_EQ(page.printTitleFirstColumn, 0);
  EXPECT_EQ(page.printTitleLastColumn, 0);
  // -1 marks a sheet without print title rows.
  EXPECT_EQ(r.workbook.sheet(0).page.printTitleFirstRow, -1);
}

}  // namespace
}  // namespace workbook
