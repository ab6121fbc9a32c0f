// Column letters typed by the user, and the numbers read from report cells.
#pragma once

#include <QString>

namespace reports {

// Blanks removed, the text's position in "abcdefghijklmnopqrstuvwxyz" (any
// case) from 0: "a" and " A " give 0, "Z" 25, "AB" 0 (it starts the
// alphabet); -1 when it is not found there, as for "" or "AC".
int ColumnIndexOfLetter(const QString& letter);

// The number a text begins with, blanks before it skipped: "10101 税收" gives
// 10101, "-12.5" -12.5; 0 when it begins with none.
double LeadingNumber(const QString& text);

// An amount cell: every "," removed, then its leading number ("" gives 0).
double AmountOfCell(const QString& text);

// Yuan to whole ten-thousands, halves away from zero: 15000 gives 2, 14999 1.
double ScaleToTenThousand(double yuan);

}  // namespace reports
