/*
 * Tests the formula evaluator on workbooks built in memory. EvaluateFormula computes one formula
 * text for a given sheet and cell position and returns an empty optional when it cannot.
 * Recalculate, and SheetDocument's writes, recompute only the formulas that read changed cells,
 * directly or through other formulas. Formulas they cannot evaluate are marked #N/A and listed as
 * unevaluated. ExpectValue compares results of three kinds: number, text or error, and boolean.
 * Further tests cover RoundDecimal, random edits and extreme nesting fed to the parser, and a
 * 20000-formula chain.
 */
#include "workbook/formula_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <variant>

#include "workbook/sheet_document.h"

namespace {

using workbook::Cell;
using workbook::ValueType;

// Codes as text and as numbers, amounts that cancel only up to rounding, a
// second sheet read by cross-sheet references.
workbook::Workbook Book() {
  // Sheet 0, with setters taking column then row. A1 is the code as text and A2 the same kind of
  // code as a number. A3 and A5 are texts, A4 is empty and A6 is TRUE. B1:B5 are amounts and B6 is
  // a digit text, which SUM skips, so SUM(B1:B6) is 1234.56 + 2000.1 + 0.1 + 0.2 - 0.3 = 3234.66.
  workbook::Workbook book;
  workbook::Sheet& s = book.addSheet(QStringLiteral("表1"));
  s.setText(0, 0, QStringLiteral("10101"));
  s.setNumber(0, 1, 10102);
  s.setText(0, 2, QStringLiteral("合计"));
  s.setText(0, 4, QStringLiteral("x"));
  s.setBoolean(0, 5, true);
  // 0.1 + 0.2 - 0.3 is not exactly 0 in binary floating point, yet the cases expect exactly 0 for
  // sums over B3:B5.
  const double amounts[] = {1234.56, 2000.1, 0.1, 0.2, -0.3};
  for (int r = 0; r < 5; ++r) s.setNumber(1, r, amounts[r]);
  s.setText(1, 5, QStringLiteral("12"));
  // The second sheet has A1 = 100, A2 = the text "7" and B1 = 2.675. A2 counts as 7 in arithmetic,
  // so A1*2+A2 is 207, but SUM skips it and gives 102.675.
  workbook::Sheet& other = book.addSheet(QStringLiteral("附表"));
  other.setNumber(0, 0, 100);
  other.setText(0, 1, QStringLiteral("7"));
  other.setNumber(1, 0, 2.675);
  return book;
}

using Expected = std::variant<double, const char*, bool>;

// A formula's cached number, as the file held it.
Cell Cached(double n) {
  Cell c;
  c.type = ValueType::Number;
  c.number = n;
  return c;
}

// Booleans are checked through number, where nonzero means true.
void ExpectValue(const std::optional<Cell>& got, const Expected& expected) {
  ASSERT_TRUE(got.has_value());
  if (auto* n = std::get_if<double>(&expected)) {
    ASSERT_EQ(got->type, ValueType::Number) << got->text.toStdString();
    // The tolerance scales with the value: 1e-14 of 3234.66 is about 3e-11. An expected 0
    // therefore allows no error at all.
    EXPECT_NEAR(got->number, *n, std::abs(*n) * 1e-14);
    if (*n == 0) EXPECT_EQ(got->number, 0.0);  // exactly: a balanced total shows 0
  } else if (auto* b = std::get_if<bool>(&expected)) {
    ASSERT_EQ(got->type, ValueType::Boolean);
    EXPECT_EQ(got->number != 0, *b);
  } else {
    const QString text = QString::fromUtf8(std::get<const char*>(expected));
    // Expected texts beginning with # are error codes such as #DIV/0!; all others are plain text.
    EXPECT_EQ(got->type, text.startsWith(u'#') ? ValueType::Error : ValueType::Text);
    EXPECT_EQ(got->text, text);
  }
}

// Every expected value is what LibreOffice Calc computed for the same sheet.
TEST(FormulaEval, GivesTheValuesASpreadsheetComputes) {
  const workbook::Workbook book = Book();
  // Traced cases. -2^2 is 4 because negation binds before ^. ROUND(-2.5,0) goes away from zero to
  // -3. IF(B1<0,1) with no else gives FALSE. COUNT(1,"2","x",TRUE,A4) counts 1, "2" and TRUE given
  // directly, so 3. Empty A4 equals "" and reads as 0. Text A5 makes A5+1 #VALUE!, while A6 = TRUE
  // makes A6+1 equal 2. 1/3 joined to text keeps fifteen significant digits.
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
    // The trace names the formula of a failing case.
    SCOPED_TRACE(formula);
    ExpectValue(workbook::EvaluateFormula(book, 0, 3, 0, QString::fromUtf8(formula)), expected);
  }
}

// Book() and a third sheet: a code table, lists sorted up and down, lines
// with subtotals and a hidden row.
workbook::Workbook WithLookupSheet() {
  // Sheet 3. A1:C4 hold a text code, a text and an amount per row. E1:E5 hold 1, 3, 5, 7, 9 going
  // up, and F1:F5 hold 9, 7, 5, 3, 1 going down. G1:G5 hold 10, 20, a SUBTOTAL of G1:G2 cached as
  // 30, 5, and a SUBTOTAL of G1:G4 cached as 35. H1:H3 hold 1, 2, 4.
  workbook::Workbook book = Book();
  workbook::Sheet& t = book.addSheet(QStringLiteral("表3"));
  const std::tuple<const char*, const char*, double> rows[] = {{"10101", "增值税", 120.5},
                                                               {"10102", "营业税", 80},
                                                               {"10103", "所得税", 33.3},
                                                               {"20101", "一般", 7}};
  for (int r = 0; r < 4; ++r) {
    t.setText(0, r, QString::fromUtf8(std::get<0>(rows[r])));
    t.setText(1, r, QString::fromUtf8(std::get<1>(rows[r])));
    t.setNumber(2, r, std::get<2>(rows[r]));
  }
  for (int r = 0; r < 5; ++r) {
    t.setNumber(4, r, 1 + 2 * r);
    t.setNumber(5, r, 9 - 2 * r);
  }
  t.setNumber(6, 0, 10);
  t.setNumber(6, 1, 20);
  t.setFormula(6, 2, QStringLiteral("SUBTOTAL(9,G1:G2)"), Cached(30));
  t.setNumber(6, 3, 5);
  t.setFormula(6, 4, QStringLiteral("SUBTOTAL(9,G1:G4)"), Cached(35));
  t.setNumber(7, 0, 1);
  t.setNumber(7, 1, 2);
  t.setNumber(7, 2, 4);
  // Only row 2 is hidden, and codes above 100 skip it: SUBTOTAL(109,H1:H3) is 1 + 4 = 5, and over
  // G1:G4 it is 10 + 5 = 15.
  t.rows()[1].hidden = true;
  return book;
}

// The functions users' templates total with beyond the basic ones. Every
// expected value is what LibreOffice Calc 7.4 computed for the same sheets
// (its error codes where Excel's differ: a lookup column or an INDEX beyond
// the area, a MATCH over a block; and a text looked up finds the number it
// reads as).
TEST(FormulaEval, EvaluatesTheLookupCountingAndRoundingFunctions) {
  // SUBTOTAL(9,G1:G4) is 10 + 20 + 5 = 35 because the SUBTOTAL in G3 is left out.
  // COUNTIF(A1:A8,"") counts A4, A7 and A8. For a whole column A it counts 1048576 rows less the
  // five filled ones, 1048571. COUNTIFS and SUMIFS over ranges of unequal size, such as B1:B5
  // against A1:A6, give #VALUE!.
  const workbook::Workbook book = WithLookupSheet();
  // Lookups traced. Without an exact flag, VLOOKUP(6) over E finds the largest value not above 6,
  // which is 5; for 0 there is none, so #N/A. MATCH(6,F,-1) over the falling list finds the
  // smallest value not below 6, which is 7 at position 2. A text code finds the number 10102 in
  // A2, but the number 10102 finds no text code. On a one-row area INDEX's single index picks a
  // column. INDEX with 0 returns a whole row or column for SUM, for example 120.5 + 80 + 33.3 + 7
  // = 240.8. MOD takes the divisor's sign, so MOD(-7,3) is 2.
  const std::pair<const char*, Expected> cases[] = {
      {"SUBTOTAL(9,B1:B6)", 3234.66},
      {"SUBTOTAL(1,B1:B5)", 646.932},
      {"SUBTOTAL(2,A1:B5)", 6.0},
      {"SUBTOTAL(3,A1:B6)", 11.0},
      {"SUBTOTAL(4,B1:B6)", 2000.1},
      {"SUBTOTAL(5,B1:B6)", -0.3},
      {"SUBTOTAL(6,表3!E1:E5)", 945.0},
      {"SUBTOTAL(7,表3!E1:E5)", 3.16227766016838},
      {"SUBTOTAL(8,表3!E1:E5)", 2.82842712474619},
      {"SUBTOTAL(10,表3!E1:E5)", 10.0},
      {"SUBTOTAL(11,表3!E1:E5)", 8.0},
      {"SUBTOTAL(9,表3!G1:G5)", 35.0},
      {"SUBTOTAL(109,表3!G1:G4)", 15.0},
      {"SUBTOTAL(9,表3!G1:G4)", 35.0},
      {"SUBTOTAL(109,表3!H1:H3)", 5.0},
      {"SUBTOTAL(12,B1:B2)", "#VALUE!"},
      {"COUNTIF(A1:A6,\"10101\")", 1.0},
      {"COUNTIF(A1:A6,10102)", 1.0},
      {"COUNTIF(A1:A6,\"101*\")", 2.0},
      {"COUNTIF(B1:B6,\">1000\")", 2.0},
      {"COUNTIF(A1:A8,\"\")", 3.0},
      {"COUNTIF(A1:A6,\"<>合计\")", 5.0},
      {"COUNTIF(B:B,\">0\")", 4.0},
      {"COUNTIF(A:A,\"\")", 1048571.0},
      {"COUNTIFS(A1:A6,\"101*\",B1:B6,\">1500\")", 1.0},
      {"COUNTIFS(A1:A6,\"<>x\",B1:B6,\"<1\")", 2.0},
      {"COUNTIFS(A1:A6,\"101*\",B1:B5,\">0\")", "#VALUE!"},
      {"SUMIFS(B1:B6,A1:A6,\"101*\")", 3234.66},
      {"SUMIFS(B1:B6,A1:A6,\"101*\",B1:B6,\">1500\")", 2000.1},
      {"SUMIFS(表3!C1:C4,表3!A1:A4,\"1*\",表3!C1:C4,\">50\")", 200.5},
      {"SUMIFS(B1:B5,A1:A6,\"101*\")", "#VALUE!"},
      {"IFERROR(1/0,\"错\")", "错"},
      {"IFERROR(B1*2,0)", 2469.12},
      {"IFERROR(A5+1,-1)", -1.0},
      {"IFERROR(VLOOKUP(\"x\",表3!A1:C4,2,0),\"无\")", "无"},
      {"ISERROR(1/0)", true},
      {"ISERROR(B1)", false},
      {"ISERROR(A5+1)", true},
      {"INT(B1)", 1234.0},
      {"INT(-B1)", -1235.0},
      {"INT(B5)", -1.0},
      {"ROUNDUP(B1,1)", 1234.6},
      {"ROUNDUP(-2.341,2)", -2.35},
      {"ROUNDUP(B3+B4,1)", 0.3},
      {"ROUNDUP(1234.5,-2)", 1300.0},
      {"ROUNDUP(0.0001,2)", 0.01},
      {"ROUNDDOWN(B1,1)", 1234.5},
      {"ROUNDDOWN(-2.349,2)", -2.34},
      {"ROUNDDOWN(1299,-2)", 1200.0},
      {"ROUNDDOWN(2.675,2)", 2.67},
      {"VLOOKUP(\"10102\",表3!A1:C4,3,0)", 80.0},
      {"VLOOKUP(\"10102\",表3!A1:C4,2,FALSE)", "营业税"},
      {"VLOOKUP(\"101*\",表3!A1:C4,2,0)", "增值税"},
      {"VLOOKUP(\"99\",表3!A1:C4,2,0)", "#N/A"},
      {"VLOOKUP(6,表3!E1:E5,1)", 5.0},
      {"VLOOKUP(6,表3!E1:E5,1,TRUE)", 5.0},
      {"VLOOKUP(0,表3!E1:E5,1)", "#N/A"},
      {"VLOOKUP(100,表3!E1:E5,1)", 9.0},
      {"VLOOKUP(\"10102\",表3!A1:C4,4,0)", "#VALUE!"},
      {"VLOOKUP(\"10102\",表3!A1:C4,0,0)", "#VALUE!"},
      {"VLOOKUP(10102,表3!A1:C4,2,0)", "#N/A"},
      {"VLOOKUP(\"10103\",表3!A1:C4,2)", "所得税"},
      {"HLOOKUP(5,表3!E1:E5,1,0)", "#N/A"},
      {"MATCH(5,表3!E1:E5,0)", 3.0},
      {"MATCH(6,表3!E1:E5)", 3.0},
      {"MATCH(6,表3!E1:E5,1)", 3.0},
      {"MATCH(6,表3!F1:F5,-1)", 2.0},
      {"MATCH(\"所得税\",表3!B1:B4,0)", 3.0},
      {"MATCH(\"营*\",表3!B1:B4,0)", 2.0},
      {"MATCH(4,表3!E1:E5,0)", "#N/A"},
      {"MATCH(5,表3!E1:F2,0)", "#VALUE!"},
      {"INDEX(表3!A1:C4,2,3)", 80.0},
      {"INDEX(表3!A1:C4,3,2)", "所得税"},
      {"INDEX(表3!C1:C4,2)", 80.0},
      {"INDEX(表3!A1:C1,2)", "增值税"},
      {"SUM(INDEX(表3!A1:C4,0,3))", 240.8},
      {"SUM(INDEX(表3!A1:C4,2,0))", 80.0},
      {"INDEX(表3!A1:C4,5,1)", "#VALUE!"},
      {"INDEX(表3!A1:C4,MATCH(\"10103\",表3!A1:A4,0),3)", 33.3},
      {"COUNTA(A1:B6)", 11.0},
      {"COUNTA(A1:A8,1,\"\")", 7.0},
      {"ISNUMBER(B1)", true},
      {"ISNUMBER(A1)", false},
      {"ISTEXT(A1)", true},
      {"ISBLANK(A4)", true},
      {"ISBLANK(A1)", false},
      {"ISNA(VLOOKUP(\"99\",表3!A1:C4,2,0))", true},
      {"_xlfn.IFNA(VLOOKUP(\"99\",表3!A1:C4,2,0),0)", 0.0},
      {"_xlfn.IFNA(1/0,0)", "#DIV/0!"},
      {"MOD(7,3)", 1.0},
      {"MOD(-7,3)", 2.0},
      {"MOD(7,-3)", -2.0},
      {"MOD(B1,1)", 0.559999999999945},
      {"MOD(1,0)", "#DIV/0!"},
      {"TRUNC(-2.5)", -2.0},
      {"TRUNC(2.789,2)", 2.78},
      {"IF(ISERROR(MATCH(\"x\",A1:A6,0)),\"没有\",\"有\")", "有"},
      {"SUMIF(A1:A6,\"101*\",B1:B6)+SUBTOTAL(9,B1:B2)", 6469.32},
      {"MATCH(\"10102\",A1:A6,0)", 2.0},
      {"MATCH(10102,A1:A6,0)", 2.0},
      {"MATCH(\"10101\",A1:A6,0)", 1.0},
      {"VLOOKUP(\"合?\",A1:B6,2,0)", 0.1},
      {"VLOOKUP(\"~*\",A1:B6,2,0)", "#N/A"},
      {"COUNTIF(A1:A6,\"合?\")", 1.0},
      {"SUMIFS(B1:B6,A1:A6,\"<>合计\",B1:B6,\"<>0.1\")", 3234.56},
  };
  for (const auto& [formula, expected] : cases) {
    SCOPED_TRACE(formula);
    ExpectValue(workbook::EvaluateFormula(book, 0, 3, 0, QString::fromUtf8(formula)), expected);
  }
}

// Each text must give an empty optional rather than a guess: an unsupported function, a name,
// another book, a missing sheet, an unclosed parenthesis, a dangling operator, too few arguments,
// and two references apart.
TEST(FormulaEval, LeavesWhatItCannotEvaluate) {
  const workbook::Workbook book = Book();
  for (const char* formula : {"INDIRECT(\"A1\")", "SUM(收入合计)", "[1]Sheet1!A1", "缺表!A1",
                              "SUM(A1:A3", "1+", "ROUND(1)", "A1 B1"})
    EXPECT_FALSE(workbook::EvaluateFormula(book, 0, 3, 0, QString::fromUtf8(formula))) << formula;
}

TEST(FormulaEval, RecalculatesWhatTheWrittenCellsFeedAndKeepsTheRest) {
  workbook::Workbook book;
  workbook::Sheet& s = book.addSheet(QStringLiteral("月报"));
  workbook::Sheet& summary = book.addSheet(QStringLiteral("汇总"));
  // C1:C3 start at 0, so every cached value that depends on them is 0 before the writes.
  for (int r = 0; r < 3; ++r) s.setNumber(2, r, 0);
  s.setFormula(2, 3, QStringLiteral("SUM(C1:C3)"), Cached(0));            // total
  s.setFormula(2, 4, QStringLiteral("C4-C1"), Cached(0));                 // reads the total
  summary.setFormula(0, 0, QStringLiteral("月报!C5*2"), Cached(0));       // another sheet
  s.setFormula(3, 0, QStringLiteral("INDIRECT(\"C2\")+C1"), Cached(42));  // cannot evaluate
  s.setFormula(3, 1, QStringLiteral("D1+C1"), Cached(43));                // reads one that cannot
  s.setNumber(5, 0, 1);
  s.setFormula(5, 1, QStringLiteral("F1*3"), Cached(99));  // stale, but reads no written cell
  s.setFormula(6, 0, QStringLiteral("G2+C1"), Cached(7));  // a circle
  s.setFormula(6, 1, QStringLiteral("G1"), Cached(7));
  s.setFormula(7, 0, QStringLiteral("INDIRECT(\"F1\")"),
               Cached(8));  // cannot, reads nothing written

  // ChangedCells takes sheet, column and row of each written cell.
  workbook::ChangedCells changed;
  const double written[] = {12, 30, 5.5};
  for (int r = 0; r < 3; ++r) {
    s.setNumber(2, r, written[r]);
    changed.add(0, 2, r);
  }
  // With C1:C3 = 12, 30 and 5.5, C4 = SUM gives 47.5, C5 = C4 - C1 gives 35.5, and the other
  // sheet's A1 = C5*2 gives 71. That makes evaluated 3. F2 and H1 read no written cell, so their
  // cached 99 and 8 stay. D1 cannot be evaluated, so D2, which reads it, is left too, and so are
  // the circle G1/G2.
  const workbook::Recalculation outcome = workbook::Recalculate(book, changed);

  EXPECT_EQ(s.cell(2, 3)->number, 47.5);
  EXPECT_EQ(s.cell(2, 4)->number, 35.5);
  EXPECT_EQ(summary.cell(0, 0)->number, 71);
  EXPECT_EQ(s.cell(2, 3)->formula, QStringLiteral("SUM(C1:C3)"));
  EXPECT_EQ(s.cell(5, 1)->number, 99);
  EXPECT_EQ(s.cell(7, 0)->number, 8);
  // Stale formulas that cannot be evaluated show #N/A, not their old
  // values, and are listed in sheet, row and column order.
  EXPECT_EQ(outcome.evaluated, 3);
  // The tuples hold sheet, column and row, so the expected D1, G1, D2, G2 shows row order before
  // column.
  std::vector<std::tuple<int, int, int>> left;
  for (const auto& f : outcome.unevaluated) {
    left.emplace_back(f.sheet, f.column, f.row);
    const Cell* c = s.cell(f.column, f.row);
    EXPECT_EQ(c->type, ValueType::Error);
    EXPECT_EQ(c->text, QStringLiteral("#N/A"));
    EXPECT_EQ(c->formula, f.formula);
  }
  EXPECT_EQ(left,
            (std::vector<std::tuple<int, int, int>>{{0, 3, 0}, {0, 6, 0}, {0, 3, 1}, {0, 6, 1}}));
  EXPECT_EQ(outcome.unevaluated[0].formula, QStringLiteral("INDIRECT(\"C2\")+C1"));
}

// A formula left unevaluated stays stale through later writes: what reads it
// is not evaluated from its #N/A as if that were its value.
TEST(FormulaEval, UnevaluatedFormulasStayStaleUntilEvaluated) {
  // D1 cannot be evaluated. E1 reads D1 through IFERROR, and F1 reads only C1 and C2. If D1's #N/A
  // were taken as its value, E1 would become 0 + C2 rather than staying stale.
  workbook::Workbook book;
  workbook::Sheet& s = book.addSheet(QStringLiteral("月报"));
  s.setNumber(2, 0, 0);
  s.setNumber(2, 1, 0);
  s.setFormula(3, 0, QStringLiteral("INDIRECT(\"C2\")+C1"), Cached(5));
  s.setFormula(4, 0, QStringLiteral("IFERROR(D1,0)+C2"), Cached(6));
  s.setFormula(5, 0, QStringLiteral("C1+C2"), Cached(7));
  workbook::SheetDocument document;
  document.setWorkbook(book);
  auto places = [&] {
    QStringList cells;
    for (const auto& f : document.unevaluatedFormulas())
      cells << workbook::CellName(f.column, f.row);
    return cells;
  };
  // Writing C1 leaves D1 and E1 stale, and E1 reads back as #N/A. After C2 = 20, F1 shows 10 + 20
  // = 30.
  document.writeNumber(2, 0, 10);
  EXPECT_EQ(places(), QStringList({"D1", "E1"}));
  document.writeNumber(2, 1, 20);
  EXPECT_EQ(places(), QStringList({"D1", "E1"}));
  EXPECT_EQ(document.readCell(4, 0), QStringLiteral("#N/A"));
  EXPECT_EQ(document.readCell(5, 0), QStringLiteral("30"));
  // Written over with a number, a formula is no longer stale.
  document.writeNumber(3, 0, 1);
  document.writeNumber(2, 1, 2);
  EXPECT_EQ(places(), QStringList());
  EXPECT_EQ(document.readCell(4, 0), QStringLiteral("3"));
}

TEST(FormulaEval, RoundsTheDecimalItShows) {
  // RoundDecimal rounds the decimal a number prints as, not its binary value. 2.675 and 0.045 are
  // stored slightly below those decimals, yet round up to 2.68 and 0.05. Halves go away from zero,
  // so -2.675 becomes -2.68. Negative digits round to tens and above, so 1234.5 at -3 is 1000 and
  // 499 is 0. EXPECT_EQ demands the exact double.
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
  // Twenty thousand formulas, each a seed with one to four single-character inserts, removals or
  // replacements drawn from the alphabet below. Results are ignored; every call only has to
  // return.
  const workbook::Workbook book = Book();
  const QString seeds[] = {QStringLiteral("SUMIF(A1:A6,\"101*\",B1:B6)+ROUND(附表!B1,2)"),
                           QStringLiteral("IF(AND(B1>0,OR(B5>0,'附表'!A1)),-B1%^2&\"x\",MAX(B:B))"),
                           QStringLiteral("AVERAGE($A$1:$B$6,,1E+3,#N/A,TRUE)")};
  const QString alphabet = QStringLiteral("()\"',!:$%^&*/+-=<>#ABZ019.E 表");
  // A fixed seed repeats the same edits on every run.
  std::mt19937 random(20131231);
  for (int i = 0; i < 20000; ++i) {
    QString f = seeds[random() % 3];
    for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
      // at may equal the size, so an insert can append.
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
  // 100000 parentheses or minus signs, and 50000 SUM( or 1+ terms, are each expected to be refused
  // with an empty optional, including the well-formed 1+1+...+1.
  for (const QString& deep :
       {QString(100000, u'(') + u'1' + QString(100000, u')'), QString(100000, u'-') + u'1',
        QStringLiteral("SUM(").repeated(50000) + u'1', QStringLiteral("1+").repeated(50000) + u'1'})
    EXPECT_FALSE(workbook::EvaluateFormula(book, 0, 3, 0, deep).has_value());

  // Each formula reads the one below it, the sheet's length deep.
  workbook::Workbook chain;
  // A1 reads A2, A2 reads A3, and so on down to A20000, a plain 0. Writing A20000 must pass
  // through 19999 formulas, so A19999 becomes 1 and A1 becomes 19999. The formulas start with an
  // empty cached Cell.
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
