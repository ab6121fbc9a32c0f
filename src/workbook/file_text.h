// Limits that spreadsheet files set on what a cell can carry: the digits a
// number keeps and the characters an XML part can hold. Every writer of
// such files applies them the same way.
#pragma once

#include <QString>

namespace workbook {

// A spreadsheet keeps a number to fifteen significant digits; a number-like
// text of more (a bank account, an invoice number) stays text.
constexpr int kNumberDigits = 15;

// The significant digits of a number written in decimal ("-0012.500" has 3):
// leading zeros and zeros ending the fraction do not count, signs,
// separators and anything else that is no digit are skipped.
int SignificantDigits(const QString& number);

// The text without the characters XML 1.0 cannot carry (control characters
// other than tab, line feed and carriage return, U+FFFE, U+FFFF and unpaired
// surrogates). A file holding one of them cannot be opened at all.
QString XmlCharacters(const QString& text);

}  // namespace workbook
