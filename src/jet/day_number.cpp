/*
 * Converts between Qt dates and Jet day numbers. DayNumber builds a number from a date and time.
 * SplitDayNumber splits a number back into whole days and milliseconds, for DateTimeOfDayNumber
 * and MsecsOfDayNumber. ParseJetDate reads literal text into a date and time and passes them
 * through DayNumber. DayNumberText formats a number as text, by hand for whole days and through
 * DateTimeOfDayNumber otherwise.
 */
#include "jet/day_number.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <utility>

#include "text/ledger_text.h"

namespace jet {
namespace {
const QDate kBase(1899, 12, 30);
}

double DayNumber(const QDate& date, const QTime& time) {
  const double days = static_cast<double>(kBase.daysTo(date));
  const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
  // Before day 0 the fraction counts away from zero: 6 a.m. on 1899-12-29 is -1 day less 0.25, so
  // -1.25, not -0.75.
  return days >= 0 ? days + fraction : days - fraction;
}

double DayNumber(const QDateTime& dateTime) { return DayNumber(dateTime.date(), dateTime.time()); }

namespace {

// Whole days and the milliseconds into the last one; a time that rounds up
// to midnight is the next day's.
std::pair<qint64, qint64> SplitDayNumber(double day) {
  const double whole = std::trunc(day);
  const double fraction = std::fabs(day - whole);
  qint64 msecs = std::llround(fraction * 86400000.0);
  qint64 days = static_cast<qint64>(whole);
  // Rounding can reach a full day: 5.999999999999 gives 86400000 ms, which becomes day 6 at 0 ms
  // (day -7 for its negative).
  if (msecs >= 86400000) {
    msecs -= 86400000;
    days += day < 0 ? -1 : 1;
  }
  return {days, msecs};
}

}  // namespace

QDateTime DateTimeOfDayNumber(double day) {
  const auto [days, msecs] = SplitDayNumber(day);
  return QDateTime(kBase.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)),
                   Qt::UTC);
}

int MsecsOfDayNumber(double day) {
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(SplitDayNumber(day).second))
      .msecsSinceStartOfDay();
}

std::optional<double> ParseJetDate(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^\s*(\d{1,4})([-/])(\d{1,2})\2(\d{1,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const int a = m.captured(1).toInt(), b = m.captured(3).toInt(), c = m.captured(4).toInt();
  auto fullYear = [](int year, qsizetype digits) {
    // Two-digit years pivot at 30: 29 becomes 2029 and 30 becomes 1930; three or four digits stand
    // as written.
    return digits <= 2 ? year + (year < 30 ? 2000 : 1900) : year;
  };
  // y-m-d first when the first part is a year or the separator is '-',
  // otherwise m/d/y; the other reading when the first is no date.
  const bool yearFirst = m.capturedLength(1) >= 3 || m.captured(2) == QLatin1String("-");
  const QDate ymd(fullYear(a, m.capturedLength(1)), b, c);
  const QDate mdy(fullYear(c, m.capturedLength(4)), a, b);
  // A three- or four-digit year is kept even when the date is invalid, so "2023-13-01" fails. But
  // "12-25-2023" reads m/d/y: y-m-d would be 2012-25-2023, which is invalid.
  const QDate date = yearFirst ? (ymd.isValid() || m.capturedLength(1) >= 3 ? ymd : mdy)
                               : (mdy.isValid() || m.capturedLength(4) >= 3 ? mdy : ymd);
  if (!date.isValid()) return std::nullopt;
  QTime time(0, 0);
  if (m.capturedLength(5)) {
    time = QTime(m.captured(5).toInt(), m.captured(6).toInt(),
                 m.capturedLength(7) ? m.captured(7).toInt() : 0);
    if (!time.isValid()) return std::nullopt;
  }
  return DayNumber(date, time);
}

QString DayNumberText(double day) {
  // A whole day, the common case, is formatted by hand: no locale per row.
  if (day == std::trunc(day) && std::fabs(day) < 3e6) {
    const QDate date = kBase.addDays(static_cast<qint64>(day));
    if (date.year() >= 1 && date.year() <= 9999) return text::ShortDateText(date);
  }
  const QDateTime dt = DateTimeOfDayNumber(day);
  const bool hasTime = dt.time() != QTime(0, 0);
  // Anything between -1 and 1 with a time is day 0, so it reads as a bare time: 0.5 and -0.5 both
  // give 12:00:00.
  if (std::trunc(day) == 0 && hasTime) return dt.time().toString(QStringLiteral("hh:mm:ss"));
  if (!hasTime) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
  return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

}  // namespace jet
