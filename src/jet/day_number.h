// Dates as Jet holds them: OLE automation day numbers (days since 1899-12-30,
// the time of day as the fraction, counted away from day 0 before it).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace jet {

double DayNumber(const QDate& date, const QTime& time = QTime(0, 0));
double DayNumber(const QDateTime& dateTime);
QDateTime DateTimeOfDayNumber(double day);
// The time of day of DateTimeOfDayNumber(day), in milliseconds since
// midnight, without making the date: listings show times by the thousand.
int MsecsOfDayNumber(double day);

// A date as Jet reads it in a #...# literal or a text converted to a date:
// y-m-d or y/m/d (two-digit years 00-29 are 20xx, 30-99 19xx), m/d/y, each
// optionally followed by h:m[:s]. nullopt for anything else or an impossible date.
std::optional<double> ParseJetDate(const QString& text);

// The text a date reads as: "yyyy-MM-dd", "hh:mm:ss" for a bare time (day 0),
// both when it has a date and a time.
QString DayNumberText(double day);

}  // namespace jet
