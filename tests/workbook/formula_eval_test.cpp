#include "workbook/formula_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <variant>

namespace {

using workbook::Cell;
using workbook::ValueType;

// Codes as text and as numbers, amounts that cancel only up to rounding, a
// second sheet read by cross-sheet references.
workbook::Workbook Book() {
  workbook::Workbook book;
  workbook::Sheet& s = book.addSheet(QStringLiteral("表1"));
  s.setText(0, 0, QStringLiteral("10101"));
  s.setNumber(0, 1, 10102);
  s.setText(0, 2, QStringLiteral("合计"));
  s.setText(0, 4, QStringLiteral("x"));
  s.setBoolean(0, 5, true);
  const double amounts[] = {1234.56, 2000.1, 0.1, 0.2, -0.3};
  for (int r = 0; r < 5; ++r) s.setNumber(1, r, amounts[r]);
  s.setText(1, 5, QStringLiteral("12"));
  workbook::Sheet& other = book.addSheet(QStringLiteral("附表"));
  other.setNumber(0, 0, 100);
  other.setText(0, 1, QStringLiteral("7"));
  other.setNumber(1, 0, 2.675);
  return book;
}

using Expected = std::variant<double, const char*, bool>;

// Every expected value is what LibreOffice Calc computed for the same sheet.
TEST(FormulaEval, GivesTheValuesASpreadsheetComputes) {
  const workbook::Workbook book = Book();
  const std::pair<const char*, Expected> cases[] = {
      {"SUM(B1:B6)", 3234.66},
      {"B1+B2-B3", 3234.56},
      {"SUM(B3:B5)", 0.0},
      {"B3+B4+B5", 0.0},
      {"B2-B1-765.54", 0.0},
      {"ROUND(附表!B1,2)", 2.68},
      {"ROUND(-2.5,0)", -3.0},
      {"ROUND(1234.5678,-2)", 1200.0},
      {"ROUND(1.005,2)", 1.01},
      {"ABS(B5)", 0.3},
      {"IF(B1>1000,\"大\",\"小\")", "大"},
      {"IF(A3=\"合计\",1)", 1.0},
      {"IF(A4=\"\",\"空\",\"非\")", "空"},
      {"IF(B1<0,1)", false},
      {"MAX(B1:B6)", 2000.1},
      {"MIN(B1:B6,-5)", -5.0},
      {"MAX(A3:A5)", 0.0},
      {"AVERAGE(B1:B5)", 646.932},
      {"AVERAGE(A4)", "#DIV/0!"},
      {"COUNT(A1:B5)", 6.0},
      {"COUNT(1,\"2\",\"x\",TRUE,A4)", 3.0},
      {"AND(B1>0,B2>0)", true},
      {"OR(B5>0,A6)", true},
      {"A1&\"-\"&B1", "10101-1234.56"},
      {"1/3&\"\"", "0.333333333333333"},
      {"A4&\"\"", ""},
      {"SUMIF(A1:A6,\"10101\",B1:B6)", 1234.56},
      {"SUMIF(A1:A6,10102,B1:B6)", 2000.1},
      {"SUMIF(A1:A6,\"101*\",B1:B6)", 3234.66},
      {"SUMIF(B1:B6,\">1000\")", 3234.66},
      {"SUMIF(A1:A6,\"\",B1:B6)", 0.2},
      {"SUMIF(A1:A6,\"<>合计\",B1:B6)", 3234.56},
      {"SUMIF(A1:A6,\">10101\")", 10102.0},
      {"附表!A1*2+附表!A2", 207.0},
      {"'附表'!A1/0", "#DIV/0!"},
      {"SUM(附表!A1:B2)", 102.675},
      {"SUM(B:B)", 3234.66},
      {"B1*10%", 123.456},
      {"-2^2", 4.0},
      {"2+3*4^2/8-1", 7.0},
      {"(B1+B2)*2", 6469.32},
      {"\"a\"<\"B\"", true},
      {"A6+1", 2.0},
      {"A5+1", "#VALUE!"},
      {"A4", 0.0},
      {"IF(AND(B1>0,OR(B5>0,B4>0)),ROUND(B1*1.1,1),0)", 1358.0},
  };
  for (const auto& [formula, expected] : cases) {
    SCOPED_TRACE(formula);
    const auto got = workbook::EvaluateFormula(book, 0, 3, 0, QString::fromUtf8(formula));
    ASSERT_TRUE(got.has_value());
    if (auto* n = std::get_if<double>(&expected)) {
      ASSERT_EQ(got->type, ValueType::Number) << got->text.toStdString();
      EXPECT_NEAR(got->number, *n, std::abs(*n) * 1e-14);
      if (*n == 0) EXPECT_EQ(got->number, 0.0);  // exactly: a balanced total shows 0
    } else if (auto* b = std::get_if<bool>(&expected)) {
      ASSERT_EQ(got->type, ValueType::Boolean);
      EXPECT_EQ(got->number != 0, *b);
    } else {
      const QString text = QString::fromUtf8(std::get<const char*>(expected));
      EXPECT_EQ(got->type, text.startsWith(u'#') ? ValueType::Error : ValueType::Text);
      EXPECT_EQ(got->text, text);
    }
  }
}

TEST(FormulaEval, LeavesWhatItCannotEvaluate) {
  const workbook::Workbook book = Book();
  for (const char* formula : {"VLOOKUP(1,A1:B2,2,0)", "SUM(收入合计)", "[1]Sheet1!A1", "缺表!A1",
                              "SUM(A1:A3", "1+", "ROUND(1)", "A1 B1"})
    EXPECT_FALSE(workbook::EvaluateFormula(book, 0, 3, 0, QString::fromUtf8(formula))) << formula;
}

TEST(FormulaEval, RecalculatesWhatTheWrittenCellsFeedAndKeepsTheRest) {
  workbook::Workbook book;
  workbook::Sheet& s = book.addSheet(QStringLiteral("月报"));
  workbook::Sheet& summary = book.addSheet(QStringLiteral("汇总"));
  auto cached = [](double n) {
    Cell c;
    c.type = ValueType::Number;
    c.number = n;
    return c;
  };
  for (int r = 0; r < 3; ++r) s.setNumber(2, r, 0);
  s.setFormula(2, 3, QStringLiteral("SUM(C1:C3)"), cached(0));           // total
  s.setFormula(2, 4, QStringLiteral("C4-C1"), cached(0));                // reads the total
  summary.setFormula(0, 0, QStringLiteral("月报!C5*2"), cached(0));      // another sheet
  s.setFormula(3, 0, QStringLiteral("VLOOKUP(1,C1:C3,1)"), cached(42));  // cannot evaluate
  s.setFormula(3, 1, QStringLiteral("D1+C1"), cached(43));               // reads one that cannot
  s.setNumber(5, 0, 1);
  s.setFormula(5, 1, QStringLiteral("F1*3"), cached(99));  // stale, but reads no written cell
  s.setFormula(6, 0, QStringLiteral("G2+C1"), cached(7));  // a circle
  s.setFormula(6, 1, QStringLiteral("G1"), cached(7));

  workbook::ChangedCells changed;
  const double written[] = {12, 30, 5.5};
  for (int r = 0; r < 3; ++r) {
    s.setNumber(2, r, written[r]);
    changed.add(0, 2, r);
  }
  workbook::Recalculate(book, changed);

  EXPECT_EQ(s.cell(2, 3)->number, 47.5);
  EXPECT_EQ(s.cell(2, 4)->number, 35.5);
  EXPECT_EQ(summary.cell(0, 0)->number, 71);
  EXPECT_EQ(s.cell(2, 3)->formula, QStringLiteral("SUM(C1:C3)"));
  EXPECT_EQ(s.cell(3, 0)->number, 42);
  EXPECT_EQ(s.cell(3, 1)->number, 43);
  EXPECT_EQ(s.cell(5, 1)->number, 99);
  EXPECT_EQ(s.cell(6, 0)->number, 7);
  EXPECT_EQ(s.cell(6, 1)->number, 7);
}

TEST(FormulaEval, RoundsTheDecimalItShows) {
  const std::tuple<double, int, double> cases[] = {
      {2.675, 2, 2.68}, {-2.675, 2, -2.68}, {0.5, 0, 1},
      {0.4999, 0, 0},   {9.995, 2, 10},     {1234.5, -3, 1000},
      {499, -3, 0},     {0.045, 2, 0.05},   {123456.785, 2, 123456.79},
      {1e-20, 2, 0},    {7, 5, 7},
  };
  for (const auto& [number, digits, expected] : cases)
    EXPECT_EQ(workbook::RoundDecimal(number, digits), expected) << number << " " << digits;
}

// Formula texts come from files: mangled or deeply nested ones are refused or
// evaluated, never a crash; long chains of formulas reading formulas too.
TEST(FormulaEval, SurvivesMangledAndDeeplyNestedFormulas) {
  const workbook::Workbook book = Book();
  const QString seeds[] = {QStringLiteral("SUMIF(A1:A6,\"101*\",B1:B6)+ROUND(附表!B1,2)"),
                           QStringLiteral("IF(AND(B1>0,OR(B5>0,'附表'!A1)),-B1%^2&\"x\",MAX(B:B))"),
                           QStringLiteral("AVERAGE($A$1:$B$6,,1E+3,#N/A,TRUE)")};
  const QString alphabet = QStringLiteral("()\"',!:$%^&*/+-=<>#ABZ019.E 表");
  std::mt19937 random(20131231);
  for (int i = 0; i < 20000; ++i) {
    QString f = seeds[random() % 3];
    for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
      const auto at = qsizetype(random() % std::uint32_t(f.size() + 1));
      const QChar c = alphabet[qsizetype(random() % std::uint32_t(alphabet.size()))];
      switch (random() % 3) {
        case 0:
          f.insert(at, c);
          break;
        case 1:
          f.remove(at, 1);
          break;
        default:
          f.replace(at, 1, c);
      }
    }
    workbook::EvaluateFormula(book, 0, 3, 0, f);
  }
  for (const QString& deep :
       {QString(100000, u'(') + u'1' + QString(100000, u')'), QString(100000, u'-') + u'1',
        QStringLiteral("SUM(").repeated(50000) + u'1', QStringLiteral("1+").repeated(50000) + u'1'})
    EXPECT_FALSE(workbook::EvaluateFormula(book, 0, 3, 0, deep).has_value());

  // Each formula reads the one below it, the sheet's length deep.
  workbook::Workbook chain;
  workbook::Sheet& s = chain.addSheet(QStringLiteral("Sheet1"));
  const int rows = 20000;
  for (int r = 0; r < rows - 1; ++r)
    s.setFormula(0, r, QStringLiteral("A%1+1").arg(r + 2), workbook::Cell{});
  s.setNumber(0, rows - 1, 0);
  workbook::ChangedCells changed;
  changed.add(0, 0, rows - 1);
  workbook::Recalculate(chain, changed);
  EXPECT_EQ(s.cell(0, rows - 2)->number, 1);
  EXPECT_EQ(s.cell(0, 0)->number, rows - 1);
}

}  // namespace
