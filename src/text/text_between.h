// Cuts the piece between two delimiters out of a text. Positions and lengths
// are bytes of the text in GBK, as the account-set choosers rely on.
#pragma once

#include <QString>

namespace text {

// Cuts text after the first byte of the first occurrence of left (count times
// when count is 2 or more, else once), then returns the (q - length(left))
// bytes from byte position length(left), q being where right is found in the
// cut text. text keeps the cut text. An empty or missing delimiter is not
// found: a missing left cuts nothing, a missing right gives "".
QString TextBetween(QString& text, const QString& left, int count, const QString& right);

}  // namespace text
