#include "workbook/cell_text.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
  double value;
  const char* format;
  const char* shown;
};

TEST(CellText, NumbersShowAsTheirFormatLaysThemOut) {
  const FormatCase cases[] = {
      {10101, "General", "10101"},
      {1234567.891, "General", "1234567.891"},
      {0.1 + 0.2, "General", "0.3"},
      {-2.5, "General", "-2.5"},
      {123456789012.0, "General", "1.23457E+11"},
      {1234.5, "#,##0.00", "1,234.50"},
      {-1234.5, "#,##0.00", "-1,234.50"},
      {1234.5, "#,##0.00_ ", "1,234.50 "},
      {1.005, "0.00", "1.01"},  // rounded on the digits shown, half away from zero
      {2.5, "0", "3"},
      {999.995, "#,##0.00", "1,000.00"},
      {0.5, "#.00", ".50"},
      {7, "000", "007"},
      {0.125, "0.0%", "12.5%"},
      {100000, "0.00E+00", "1.00E+05"},
      {-5, "#,##0.00;[Red]-#,##0.00", "-5.00"},
      {-5, "#,##0.00;(#,##0.00)", "(5.00)"},
      {0, "#,##0.00;-#,##0.00;\"-\"", "-"},
      {1234, "[$¥-804]#,##0.00", "¥1,234.00"},
      {1234, "\"共\"0\"元\"", "共1234元"},
      {45000, "yyyy-mm-dd", "2023-03-15"},
      {45000, "yyyy\"年\"m\"月\"d\"日\"", "2023年3月15日"},
      {45000.75, "h:mm", "18:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(workbook::FormatNumber(c.value, QString::fromUtf8(c.format)),
              QString::fromUtf8(c.shown));
  }
}

TEST(CellText, TextsPassThroughUnlessATextSectionWrapsThem) {
  workbook::Cell text;
  text.type = workbook::ValueType::Text;
  text.text = QStringLiteral("01");
  EXPECT_EQ(workbook::CellText(text, QStringLiteral("#,##0.00")), QStringLiteral("01"));
  EXPECT_EQ(workbook::CellText(text, QStringLiteral("@")), QStringLiteral("01"));
  EXPECT_EQ(workbook::CellText(text, QStringLiteral("0;-0;0;\"编号\"@")), QStringLiteral("编号01"));
  EXPECT_EQ(workbook::CellText(workbook::Cell{}, QStringLiteral("0.00")), QString());
}

}  // namespace
