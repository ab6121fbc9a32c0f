// How the report tools word a failure: the fixed text the user knows first,
// the reason, when there is one, on the line below.
#pragma once

#include <QString>

namespace reports {

inline QString WithReason(const QString& text, const QString& reason) {
  return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

}  // namespace reports
