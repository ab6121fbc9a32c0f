// Values spliced into the older edition's statements: always quoted, and
// pattern characters in a typed code or search text matched literally.
#pragma once

#include <QString>

#include "text/sql_text.h"

namespace palvex {

inline QString Quoted(const QString& value) { return text::sqlQuote(value); }
// 'value%': the account and its sub-accounts.
inline QString PrefixPattern(const QString& value) {
  return QLatin1Char('\'') + text::likeLiteral(value) + QStringLiteral("%'");
}
// '%value%'.
inline QString ContainsPattern(const QString& value) {
  return QStringLiteral("'%") + text::likeLiteral(value) + QStringLiteral("%'");
}

}  // namespace palvex
