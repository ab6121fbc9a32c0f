#include "text/ledger_text.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace text {

namespace {

const QString kDebit = QStringLiteral("借");
const QString kCredit = QStringLiteral("贷");

// The digits of a whole number of cents, a point before the last two and,
// when grouped, a comma every three digits: written leftwards from `end`.
char16_t* writeCents(std::uint64_t units, bool negative, bool grouped, char16_t* end) {
  char16_t* at = end;
  *--at = char16_t(u'0' + units % 10);
  units /= 10;
  *--at = char16_t(u'0' + units % 10);
  units /= 10;
  *--at = u'.';
  for (int digits = 0;; ++digits) {
    if (grouped && digits > 0 && digits % 3 == 0) *--at = u',';
    *--at = char16_t(u'0' + units % 10);
    units /= 10;
    if (units == 0) break;
  }
  if (negative) *--at = u'-';
  return at;
}

// Below 1e15 cents a double holds the cents exactly, and printing their
// hundredth with two decimals gives exactly their digits.
constexpr double kExactCents = 1e15;

// Rounds to cents first so a value like -0.004 prints "0.00", not "-0.00".
QString twoDecimals(double x, bool grouped) {
  if (!std::isfinite(x)) return QStringLiteral("0.00");
  double cents = std::round(x * 100.0);
  if (cents == 0.0) return QStringLiteral("0.00");
  const bool negative = cents < 0;
  if (std::fabs(cents) < kExactCents) {
    char16_t text[32];
    const char16_t* from =
        writeCents(static_cast<std::uint64_t>(std::fabs(cents)), negative, grouped, text + 32);
    return QString(reinterpret_cast<const QChar*>(from), text + 32 - from);
  }
  QString digits = QString::number(std::fabs(cents) / 100.0, 'f', 2);
  if (grouped) {
    const int point = digits.indexOf(QLatin1Char('.'));
    for (int i = point - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  }
  return negative ? QLatin1Char('-') + digits : digits;
}

// twoDecimals written in `room`, where it fits.
QStringView twoDecimals(double x, bool grouped, AmountRoom& room) {
  static const char16_t zero[] = u"0.00";
  if (!std::isfinite(x)) return QStringView(zero, 4);
  const double cents = std::round(x * 100.0);
  if (cents == 0.0) return QStringView(zero, 4);
  if (std::fabs(cents) < kExactCents) {
    char16_t* end = room.chars + std::size(room.chars);
    const char16_t* from =
        writeCents(static_cast<std::uint64_t>(std::fabs(cents)), cents < 0, grouped, end);
    return QStringView(from, end);
  }
  room.big = twoDecimals(x, grouped);
  return room.big;
}

}  // namespace

QStringView AmountText(double x, AmountRoom& room) { return twoDecimals(x, false, room); }
QStringView GroupedAmountText(double x, AmountRoom& room) { return twoDecimals(x, true, room); }

int AmountSign(double x) {
  if (!std::isfinite(x)) return 0;
  const double cents = std::round(x * 100.0);
  return cents > 0 ? 1 : cents < 0 ? -1 : 0;
}

QString AmountText(double x) { return twoDecimals(x, false); }

QString GroupedAmountText(double x) { return twoDecimals(x, true); }

QString LineAmountText(double x) { return IsZeroAmount(x) ? QString() : AmountText(x); }

double ParseAmountText(const QString& text) {
  QString plain = text;
  plain.remove(QLatin1Char(','));
  plain = plain.trimmed();
  bool ok = false;
  const double value = plain.toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0.0;
}

double ShownAmount(double x) {
  if (!std::isfinite(x)) return 0.0;
  const double cents = std::round(x * 100.0);
  if (cents == 0.0) return 0.0;
  // Below 2^53 cents the text holds the cents' digits exactly, and reading
  // them back gives the double nearest to cents / 100, as the division does.
  if (std::fabs(cents) < 9007199254740992.0) return cents / 100.0;
  return ParseAmountText(AmountText(x));
}

double GroupedLineAmount(double x, QString& cell) {
  cell.resize(0);
  if (IsZeroAmount(x)) return 0.0;
  const double cents = std::round(x * 100.0);
  // Exact cents read back as cents / 100, correctly rounded as parsing the
  // text would be. Larger amounts take the slow path.
  if (!(std::fabs(cents) < kExactCents)) {
    cell = GroupedAmountText(x);
    return ParseAmountText(cell);
  }
  char16_t text[32];
  const char16_t* from =
      writeCents(static_cast<std::uint64_t>(std::fabs(cents)), cents < 0, true, text + 32);
  cell.append(reinterpret_cast<const QChar*>(from), text + 32 - from);
  const double value = std::fabs(cents) / 100.0;
  return cents < 0 ? -value : value;
}

QString GroupAmountCell(const QString& cell) {
  const double value = ParseAmountText(cell);
  return IsZeroAmount(value) ? cell : GroupedAmountText(value);
}

QString OppositeDirection(const QString& word) {
  if (word == kDebit) return kCredit;
  if (word == kCredit) return kDebit;
  return {};
}

QString BalanceDirection(double balance, const QString& normalWord) {
  if (normalWord != kDebit && normalWord != kCredit) return {};
  const int sign = AmountSign(balance);
  if (sign > 0) return normalWord;
  if (sign < 0) return OppositeDirection(normalWord);
  return QStringLiteral("平");
}

double SignedBalance(const QString& sideText, const QString& magnitudeText,
                     const QString& normalWord) {
  const double magnitude = std::fabs(ParseAmountText(magnitudeText));
  const QString opposite = OppositeDirection(normalWord);
  return !opposite.isEmpty() && sideText == opposite ? -magnitude : magnitude;
}

QString MonthCode(int month) {
  // Ledgers write a month code on every line: the twelve are made once and shared.
  static const std::array<QString, 12> codes = [] {
    std::array<QString, 12> made;
    for (int m = 1; m <= 12; ++m)
      made[std::size_t(m - 1)] = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    return made;
  }();
  if (month >= 1 && month <= 12) return codes[std::size_t(month - 1)];
  return QString::number(month).rightJustified(2, QLatin1Char('0'));
}

int LastDayOfMonth(int year, int month) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return year % 4 == 0 ? 29 : 28;
    default:
      return 31;
  }
}

QString AccessDateLiteral(int year, int month, int day) {
  return QStringLiteral("#%1-%2-%3#").arg(year).arg(month).arg(day);
}

QString ShortDateText(const QDate& date) {
  int y = 0, m = 0, d = 0;
  date.getDate(&y, &m, &d);
  if (y < 1 || y > 9999)
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
  // Listings format a date per row: digits by hand, not through the locale.
  const char16_t text[10] = {char16_t(u'0' + y / 1000),
                             char16_t(u'0' + y / 100 % 10),
                             char16_t(u'0' + y / 10 % 10),
                             char16_t(u'0' + y % 10),
                             u'-',
                             char16_t(u'0' + m / 10),
                             char16_t(u'0' + m % 10),
                             u'-',
                             char16_t(u'0' + d / 10),
                             char16_t(u'0' + d % 10)};
  return QString(reinterpret_cast<const QChar*>(text), 10);
}

QDate DateFromOleDays(double days) {
  if (!std::isfinite(days)) return {};
  return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days)));
}

QString VoucherNumberText(const QDate& date, const QString& voucherId) {
  return VoucherNumberText(VoucherNumberPrefix(date), voucherId);
}

QString VoucherNumberPrefix(const QDate& date) {
  return QString::number(date.year()) + QLatin1Char('.') + QString::number(date.month()) +
         QChar(u'：');
}

QString VoucherNumberText(const QString& prefix, QStringView voucherId) {
  // Built in one piece: listings call this for every voucher.
  const QStringView id = voucherId.right(4);
  QString text;
  text.reserve(prefix.size() + id.size() + 1);
  text += prefix;
  text += id;
  text += QLatin1Char('#');
  return text;
}

QString AccountText(const QString& code, const QString& name) {
  return code + QStringLiteral("  ") + name;
}

QString LeadingNumberText(const QString& text) {
  int i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  QString digits;
  for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i)
    digits += text.at(i);
  while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  return digits.isEmpty() ? QStringLiteral("0") : digits;
}

}  // namespace text
