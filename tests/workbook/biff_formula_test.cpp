#include "workbook/biff_formula.h"

#include <gtest/gtest.h>

#include "biff_fixture.h"
#include "printers.h"

namespace workbook {
namespace {

using namespace workbook_test;

QByteArray Int(int v) { return QByteArray(1, '\x1E') + U16(v); }
// A reference token: kind 0x24 tRef, 0x2C tRefN; flags mark relative row and column.
QByteArray Ref(int kind, int row, int column, bool rowRelative, bool columnRelative) {
  // The column sits in the low byte, bit 15 marks the row relative and bit 14 the column, so a
  // fully absolute reference prints with both dollar signs.
  return QByteArray(1, char(kind)) + U16(row) +
         U16((column & 0xFF) | (rowRelative ? 0x8000 : 0) | (columnRelative ? 0x4000 : 0));
}
QByteArray Area(int r1, int r2, int c1, int c2) {
  // Both columns carry 0xC000, so each area is fully relative and prints without dollar signs, as
  // in SUM(B2:C3).
  return QByteArray(1, '\x25') + U16(r1) + U16(r2) + U16(c1 | 0xC000) + U16(c2 | 0xC000);
}
QByteArray Op(int token) { return QByteArray(1, char(token)); }
QByteArray FuncVar(int args, int id) { return QByteArray(1, '\x42') + char(args) + U16(id); }
QByteArray Func(int id) { return QByteArray(1, '\x41') + U16(id); }

TEST(BiffFormulaTest, RebuildsFormulaText) {
  BiffFormulaContext ctx;
  // The context cell F3 is column 5, row 2, counted from zero. For a tRefN token, row 0xFFFF reads
  // as -1 and column 0xFE as -2, so from F3 the reference lands on D2.
  ctx.column = 5;
  ctx.row = 2;  // F3
  ctx.sheetName = [](int ixti) {
    return ixti == 0 ? QStringLiteral("My Sheet") : QStringLiteral("B1");
  };
  struct Case {
    QByteArray tokens;
    const char* text;
  };
  const Case cases[] = {
      {Int(1) + Int(2) + Op(0x03) + Int(3) + Op(0x05), "1+2*3"},
      {Ref(0x24, 0, 0, true, true) + Ref(0x44, 4, 1, false, false) + Op(0x04), "A1-$B$5"},
      {Ref(0x24, 9, 27, false, true), "AB$10"},
      {Area(1, 2, 1, 2) + FuncVar(1, 4), "SUM(B2:C3)"},
      {Area(0, 2, 0, 0) + QByteArray("\x19\x10\x00\x00", 4), "SUM(A1:A3)"},
      {Ref(0x24, 0, 0, true, true) + Int(2) + Func(27), "ROUND(A1,2)"},
      {Ref(0x24, 0, 0, true, true) + Int(0) + Op(0x0D) +
           QByteArray("\x17\x03\x00"
                      "a\"b",
                      6) +
           QByteArray("\x17\x00\x00", 3) + FuncVar(3, 1),
       "IF(A1>0,\"a\"\"b\",\"\")"},
      // Shared formulas count relative parts from the cell: one row up, two columns left.
      {Ref(0x2C, 0xFFFF, 0xFE, true, true) + Ref(0x2C, 7, 0, false, false) + Op(0x03), "D2+$A$8"},
      {QByteArray(1, '\x1F') + F64(0.5) + Op(0x14) + Op(0x13) + Op(0x15), "(-0.5%)"},
      {QByteArray("\x1D\x01\x1C\x07", 4) + Op(0x08), "TRUE&#DIV/0!"},
      {QByteArray(1, '\x3A') + U16(0) + U16(3) + U16(0xC002), "'My Sheet'!C4"},
      {QByteArray(1, '\x3B') + U16(1) + U16(0) + U16(1) + U16(0) + U16(1), "B1!$A$1:$B$2"},
  };
  for (const Case& c : cases) {
    const auto text = DecompileBiffFormula(c.tokens, ctx);
    // ASSERT stops the case before an empty result would be dereferenced below.
    ASSERT_TRUE(text) << c.text;
    EXPECT_EQ(*text, QString::fromUtf8(c.text));
  }
}

TEST(BiffFormulaTest, GivesNothingForWhatItCannotRead) {
  const QByteArray cases[] = {
      Op(0x03),                                          // an operator without operands
      Int(1) + Int(2),                                   // two values left over
      Int(1).left(2),                                    // cut short
      QByteArray(1, '\x20') + QByteArray(7, '\0'),       // array constant
      Int(1) + FuncVar(1, 255),                          // add-in function
      QByteArray(1, '\x23') + U16(1) + U16(0),           // a defined name
      QByteArray(1, '\x3A') + U16(9) + U16(0) + U16(0),  // a sheet nobody knows
  };
  BiffFormulaContext ctx;
  for (const QByteArray& tokens : cases)
    EXPECT_FALSE(DecompileBiffFormula(tokens, ctx)) << tokens.toHex().toStdString();
}

}  // namespace
}  // namespace workbook
