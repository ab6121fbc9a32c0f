// Values spliced into the older edition's statements: always quoted, and
// pattern characters in a typed code or search text matched literally.
#pragma once

#include <QString>

namespace palvex {

// 'value' with embedded quotes doubled.
inline QString Quoted(const QString& value) {
  QString doubled = value;
  doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// Text matched literally inside a like pattern.
inline QString LikeText(const QString& value) {
  QString out;
  for (QChar c : value) {
    if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('[') ||
        c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#'))
      out += QLatin1Char('[') + c + QLatin1Char(']');
    else
      out += c;
  }
  return out;
}

// 'value%': the account and its sub-accounts.
inline QString PrefixPattern(const QString& value) { return Quoted(LikeText(value) + "%"); }
// '%value%'.
inline QString ContainsPattern(const QString& value) {
  return Quoted(QLatin1Char('%') + LikeText(value) + QLatin1Char('%'));
}

}  // namespace palvex
