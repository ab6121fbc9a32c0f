/*
 * Lookup tables and one conversion used when reading workbooks: the code of a built-in number
 * format id, the colour of a default palette index, and a column width in characters from its
 * stored value.
 */
#include "workbook/excel_tables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace workbook {

// Ids 23 to 26, negative ids and ids past 58 have no entry and give "General".
QString BuiltinNumberFormat(int id) {
  static const std::array<const char*, 59> formats = {
      "General", "0", "0.00", "#,##0", "#,##0.00", "\"$\"#,##0_);(\"$\"#,##0)",
      "\"$\"#,##0_);[Red](\"$\"#,##0)", "\"$\"#,##0.00_);(\"$\"#,##0.00)",
      "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)", "0%", "0.00%", "0.00E+00", "# ?/?", "# ?\?/??",
      "m/d/yy", "d-mmm-yy", "d-mmm", "mmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm", "h:mm:ss",
      "m/d/yy h:mm", nullptr, nullptr, nullptr, nullptr,
      // 27-36: the Chinese (PRC) locale's built-in date and time formats.
      "yyyy\"年\"m\"月\"", "m\"月\"d\"日\"", "m\"月\"d\"日\"", "m-d-yy", "yyyy\"年\"m\"月\"d\"日\"",
      "h\"时\"mm\"分\"", "h\"时\"mm\"分\"ss\"秒\"", "上午/下午h\"时\"mm\"分\"",
      "上午/下午h\"时\"mm\"分\"ss\"秒\"", "yyyy\"年\"m\"月\"", "#,##0_);(#,##0)",
      "#,##0_);[Red](#,##0)", "#,##0.00_);(#,##0.00)", "#,##0.00_);[Red](#,##0.00)",
      "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)",
      "_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)",
      "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)",
      "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)", "mm:ss", "[h]:mm:ss",
      "mm:ss.0", "##0.0E+0", "@",
      // 50-58: more of the same locale.
      "yyyy\"年\"m\"月\"", "m\"月\"d\"日\"", "yyyy\"年\"m\"月\"", "m\"月\"d\"日\"",
      "m\"月\"d\"日\"", "上午/下午h\"时\"mm\"分\"", "上午/下午h\"时\"mm\"分\"ss\"秒\"",
      "yyyy\"年\"m\"月\"", "m\"月\"d\"日\""};
  if (id < 0 || id >= int(formats.size()) || !formats[std::size_t(id)])
    return QStringLiteral("General");
  return QString::fromUtf8(formats[std::size_t(id)]);
}

Rgb DefaultPaletteColour(int index) {
  static const std::array<Rgb, 64> palette = {
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
      0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
      0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
      0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
      0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
      0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
      0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
  // An index outside 0 to 63 gives AutoColour.
  if (index < 0 || index >= int(palette.size())) return AutoColour;
  return palette[std::size_t(index)];
}

// Goes through whole pixels at 7 per character: up to 12 pixels is a fraction of 12, above that 5
// pixels come off before dividing by 7, and the result is rounded to two places. For example, 10
// gives trunc(70.5) = 70 pixels and (70 - 5) / 7 = 9.29; 1 gives 7 pixels and 7 / 12 = 0.58.
double CharactersFromStoredWidth(double stored) {
  // Zero, negative and NaN widths all give 0, since the test fails for NaN.
  if (!(stored > 0)) return 0;
  stored = std::min(stored, 256.0);  // the widest column a spreadsheet keeps
  const double pixels = std::trunc(stored * 7 + 0.5);
  const double characters = pixels <= 12 ? pixels / 12 : (pixels - 5) / 7;
  return std::round(characters * 100) / 100;
}

}  // namespace workbook
