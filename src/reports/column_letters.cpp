/*
 * Turns typed column letters into 0-based column indexes and cell text into numbers for the report
 * fills and the ledger import.
 */
#include "reports/column_letters.h"

#include <QRegularExpression>
#include <cmath>

namespace reports {

int ColumnIndexOfLetter(const QString& letter) {
  QString key = letter;
  key.remove(QLatin1Char(' '));
  // An empty key would be found at the start; it names no column.
  if (key.isEmpty()) return -1;
  return int(QStringLiteral("abcdefghijklmnopqrstuvwxyz").indexOf(key, 0, Qt::CaseInsensitive));
}

double LeadingNumber(const QString& text) {
  static const QRegularExpression number(
      QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
  const auto match = number.match(text);
  return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

double AmountOfCell(const QString& text) {
  QString plain = text;
  // A comma would end the match early: "1,234.5" would read as 1 instead of 1234.5.
  plain.remove(QLatin1Char(','));
  return LeadingNumber(plain);
}

double ScaleToTenThousand(double yuan) { return std::round(yuan / 10000); }

}  // namespace reports
