#include "workbook/cell_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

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
      // A number in a cell formatted as text shows as General.
      {1001, "@", "1001"},
      {-1234.5, "@", "-1234.5"},
      {123456789012.0, "@", "1.23457E+11"},
      {7, "0;-0;0;\"编号\"@", "7"},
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

// A crafted file can hold what no spreadsheet would: none of it may reach
// undefined behaviour (the sanitizer build runs this), and each shows as a
// spreadsheet shows it.
TEST(CellText, NumbersOutOfEveryRangeShowWithoutFault) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double max = std::numeric_limits<double>::max();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const FormatCase cases[] = {
      {nan, "General", "#NUM!"},
      {-inf, "#,##0.00", "#NUM!"},
      {inf, "yyyy-mm-dd", "#NUM!"},
      {max, "General", "1.79769E+308"},
      {-max, "0.00E+00", "-1.80E+308"},
      {tiny, "General", "4.94066E-324"},
      {tiny, "0.00E+00", "4.94E-324"},
      {max, "0%", "########"},  // overflows on the way to the format
      {-1, "yyyy-mm-dd", "########"},
      {2958466, "yyyy-mm-dd", "########"},
      {2958465.5, "yyyy-mm-dd h:mm", "9999-12-31 12:00"},
      {1e300, "@", "1E+300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
    EXPECT_EQ(workbook::FormatNumber(c.value, QString::fromUtf8(c.format)),
              QString::fromUtf8(c.shown));
  }
  // Fifteen significant digits, then zeros, as a spreadsheet keeps them.
  const QString huge = workbook::FormatNumber(1e308, QStringLiteral("#,##0.00"));
  EXPECT_TRUE(huge.startsWith(QStringLiteral("100,000,000,000,000,000,"))) << huge.toStdString();
  EXPECT_EQ(huge.size(), 309 + 102 + 3);
}

}  // namespace
