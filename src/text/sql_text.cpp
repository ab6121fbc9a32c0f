/*
 * Makes SQL text out of arbitrary strings: sqlQuote gives a whole quoted literal with each quote
 * doubled, so it's becomes 'it''s'.
 */
#include "text/sql_text.h"

namespace text {

QString sqlQuote(const QString& value) {
  QString out;
  out.reserve(value.size() + 2);
  out += QLatin1Char('\'');
  for (QChar c : value) {
    if (c == QLatin1Char('\'')) out += QLatin1Char('\'');
    out += c;
  }
  out += QLatin1Char('\'');
  return out;
}

QString likeLiteral(const QString& value) {
  QString out;
  out.reserve(value.size() + 8);
  // No outer quotes are added: 5%_x' becomes 5[%][_]x'' for the caller to splice between its own
  // quotes.
  for (QChar c : value) {
    switch (c.unicode()) {
      case '%':
        out += QLatin1String("[%]");
        break;
      case '_':
        out += QLatin1String("[_]");
        break;
      case '[':
        out += QLatin1String("[[]");
        break;
      case '\'':
        out += QLatin1String("''");
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace text
