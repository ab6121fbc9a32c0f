// The only way texts from users, files and grids enter a statement: as a
// complete quoted literal, or escaped to match literally inside a like pattern.
#pragma once

#include <QString>

namespace text {

// 'value' with every ' doubled: a complete literal, ready to splice.
QString sqlQuote(const QString& value);

// `value` escaped for use between the quotes of a like pattern, so that its
// %, _, [ and ' match themselves: "like '" + likeLiteral(code) + "%'".
// Wildcards are bracketed ([%], [_], [[]) as the Access dialect does.
QString likeLiteral(const QString& value);

}  // namespace text
