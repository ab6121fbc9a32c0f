// Readable failure messages for model values.
#pragma once

#include <ostream>

#include "workbook/workbook.h"

// gtest calls PrintTo for failure messages; this prints a QString's text in double quotes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace workbook {

// The line style prints as its enum number and the colour in hex; std::dec resets the stream for
// later numbers.
inline void PrintTo(const Border& b, std::ostream* os) {
  *os << int(b.line) << "/" << std::hex << b.colour << std::dec;
}

// One bracketed line per style covering font, alignment, the four borders, number format and fill.
// Each hex field is followed by std::dec.
inline void PrintTo(const Style& s, std::ostream* os) {
  *os << "{font " << s.font.name.toStdString() << " " << s.font.size << (s.font.bold ? " bold" : "")
      << (s.font.italic ? " italic" : "") << " u" << int(s.font.underline)
      << (s.font.strikeOut ? " strike" : "") << " #" << std::hex << s.font.colour << std::dec
      << "; align " << int(s.horizontal) << "/" << int(s.vertical) << (s.wrap ? " wrap" : "")
      << "; borders ";
  for (const Border* b : {&s.left, &s.right, &s.top, &s.bottom}) {
    PrintTo(*b, os);
    *os << " ";
  }
  *os << "; format " << s.numberFormat.toStdString() << "; fill " << std::hex << s.fill << std::dec
      << "}";
}

}  // namespace workbook
