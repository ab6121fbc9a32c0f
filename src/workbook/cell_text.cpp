/*
 * Turns a cell's stored value and its number-format string into the text a spreadsheet would
 * display. FormatNumber splits the format at ";" into positive, negative, zero and text sections
 * and picks one by the value's sign. It then routes the value to General, to a date layout or to a
 * number layout. Tokens breaks a section into literals, number placeholders and date codes, which
 * NumberSection or DateSection lay out. Fixed and Digits round on the decimal digit string rather
 * than on the binary double. CellText dispatches on the cell type and applies the text section
 * only to text cells.
 */
#include "workbook/cell_text.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <vector>

namespace workbook {

namespace {

// Splits a format at ";" outside quotes, escapes and brackets.
QStringList Sections(const QString& format) {
  QStringList sections;
  QString current;
  bool quoted = false;
  int bracket = 0;
  for (int i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (quoted) {
      if (c == u'"') quoted = false;
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u'\\' && i + 1 < format.size()) {
      // An escaped character is copied with its backslash and skips every check, so "\;" never
      // splits a section and "\"" never opens a quote.
      current += c;
      current += format[++i];
      continue;
    } else if (c == u'[') {
      ++bracket;
    } else if (c == u']' && bracket > 0) {
      --bracket;
    } else if (c == u';' && bracket == 0) {
      sections << current;
      current.clear();
      continue;
    }
    current += c;
  }
  // The last piece is always pushed, so the list is never empty and sections[0] is valid even for
  // an empty format.
  sections << current;
  return sections;
}

// |v| with the given decimals, rounded half away from zero on its fifteen
// significant digits, the precision a spreadsheet displays: 1.005 gives 1.01.
// v is finite: FormatNumber turns the others away first.
QString Fixed(double v, int decimals) {
  // Fourteen decimals in e-notation give fifteen significant digits. For 1.005 that is
  // "1.00500000000000e+00", which hides the binary error below.
  const QString e = QString::number(std::fabs(v), 'e', 14);  // d.dddddddddddddde±x
  QString digits = e.left(1) + e.mid(2, 14);
  const int exponent = e.mid(e.indexOf(u'e') + 1).toInt();
  int point = exponent + 1;  // digits before the decimal point
  // keep is the index of the first dropped digit. For 1.005 with 2 decimals: exponent 0, point 1,
  // keep 3, digits[3] is '5', so "100" rounds up to "101", giving "1.01".
  const int keep = point + decimals;
  // The value lies wholly below the last kept place, for example 0.0004 with 2 decimals (keep -1),
  // so it shows as zeros.
  if (keep < 0)
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
  if (keep < digits.size()) {
    const bool up = digits[keep] >= u'5';
    digits.truncate(keep);
    if (up) {
      int i = keep - 1;
      while (i >= 0 && digits[i] == u'9') digits[i--] = u'0';
      // A carry through all nines adds a leading digit. 9.996 with 2 decimals turns "999" into
      // "000", then "1000" with point 2 gives "10.00".
      if (i >= 0)
        digits[i] = QChar(digits[i].unicode() + 1);
      else {
        digits.prepend(u'1');
        ++point;
      }
    }
  }
  // For values below one, zeros are padded in front so the digits start at the units place. 0.05
  // with 3 decimals becomes "050" with point 0, giving "0.050".
  if (point <= 0) {
    digits.prepend(QString(-point, u'0'));
    point = 0;
  }
  while (digits.size() < point + decimals) digits += u'0';
  digits.truncate(point + decimals);
  QString integer = digits.left(point);
  if (integer.isEmpty()) integer = QStringLiteral("0");
  while (integer.size() > 1 && integer.startsWith(u'0')) integer.remove(0, 1);
  return decimals > 0 ? integer + u'.' + digits.mid(point) : integer;
}

// General: integers in full up to eleven digits, otherwise ten significant
// digits without trailing zeros, and scientific notation for the very large or small.
QString General(double v) {
  if (v == 0) return QStringLiteral("0");
  const double magnitude = std::fabs(v);
  if (magnitude >= 1e11 || magnitude < 1e-9) {
    // Six significant digits. 1.5e12 gives "1.50000E+12", which is trimmed to "1.5E+12". The
    // exponent keeps at least two digits.
    QString s = QString::number(v, 'E', 5);
    const int e = int(s.indexOf(u'E'));
    QString mantissa = s.left(e);
    while (mantissa.endsWith(u'0')) mantissa.chop(1);
    if (mantissa.endsWith(u'.')) mantissa.chop(1);
    QString exponent = s.mid(e + 1);  // "+11" or "-05"
    const QChar sign = exponent[0];
    exponent = exponent.mid(1);
    while (exponent.size() > 2 && exponent.startsWith(u'0')) exponent.remove(0, 1);
    return mantissa + u'E' + sign + exponent;
  }
  // Counts digits before the point so the total stays at ten. For 12345.678, 5 digits leave 5
  // decimals: "12345.67800" trims to "12345.678". Values below one count as one digit and get 9
  // decimals.
  const int integerDigits = magnitude < 1 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
  QString s = Fixed(v, std::max(0, 10 - integerDigits));
  // Fixed works on the magnitude, so the sign is put back here.
  if (v < 0) s.prepend(u'-');
  if (s.contains(u'.')) {
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
  }
  if (s == u"-0") s = QStringLiteral("0");
  return s;
}

// What a cell shows when its number cannot be laid out: a date before 1900 or
// after 9999, or a figure that overflows on its way to the format (a percent
// of 1e308). A spreadsheet fills the cell with "#"; the view widens the run.
const QString kUnshowable = QStringLiteral("########");

// v / 10^exponent without the power running out of range: below 1e-308 the
// power underflows to 0 (or loses its digits), above 1e308 it overflows.
double ScaledDown(double v, int exponent) {
  // For exponent -320 this computes (v·1e300) / 1e-20, keeping both factors inside the double
  // range.
  if (exponent < -300) return (v * 1e300) / std::pow(10.0, exponent + 300);
  return v / std::pow(10.0, exponent);
}

// True when the section holds "@" outside quotes, escapes and brackets: a
// text section, which has no say over how a number is shown.
bool HasTextPlaceholder(const QString& section) {
  for (int i = 0; i < section.size(); ++i) {
    const QChar c = section[i];
    if (c == u'"') {
      const int end = int(section.indexOf(u'"', i + 1));
      if (end < 0) return false;
      i = end;
    } else if (c == u'\\' || c == u'_' || c == u'*') {
      ++i;
    } else if (c == u'[') {
      const int end = int(section.indexOf(u']', i));
      if (end < 0) return false;
      i = end;
    } else if (c == u'@') {
      return true;
    }
  }
  return false;
}

// Literal text is copied as it stands, Number tokens are digit-layout characters, and Date tokens
// are date or time codes.
enum class Kind { Literal, Number, Date };
struct Token {
  Kind kind;
  QString text;  // literal text, one placeholder character, or a date code
};

bool IsDateLetter(QChar c) {
  const QChar l = c.toLower();
  return l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's';
}

// text replaces each "@". Adjacent literals merge into one token, so a section with no
// placeholders yields a single literal.
std::vector<Token> Tokens(const QString& section, const QString& text) {
  std::vector<Token> tokens;
  auto literal = [&](const QString& s) {
    if (!tokens.empty() && tokens.back().kind == Kind::Literal)
      tokens.back().text += s;
    else
      tokens.push_back({Kind::Literal, s});
  };
  for (int i = 0; i < section.size(); ++i) {
    const QChar c = section[i];
    if (c == u'"') {
      const int end = int(section.indexOf(u'"', i + 1));
      const int stop = end < 0 ? int(section.size()) : end;
      literal(section.mid(i + 1, stop - i - 1));
      i = stop;
    } else if (c == u'\\' && i + 1 < section.size()) {
      literal(QString(section[++i]));
    } else if (c == u'_' && i + 1 < section.size()) {
      // "_x" reserves the width of x, which is shown as one space.
      literal(QStringLiteral(" "));
      ++i;
    } else if (c == u'*' && i + 1 < section.size()) {
      // "*x" repeats x to fill the cell; here it is dropped.
      ++i;
    } else if (c == u'[') {
      const int end = int(section.indexOf(u']', i));
      const int stop = end < 0 ? int(section.size()) : end;
      const QString inside = section.mid(i + 1, stop - i - 1);
      // Only "[$...]" produces text: the part before the first "-", so "[$abc-1]" gives "abc".
      // Colour and condition brackets vanish.
      if (inside.startsWith(u'$')) literal(inside.mid(1).section(u'-', 0, 0));
      i = stop;
    } else if (c == u'@') {
      literal(text);
    } else if (section.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
      tokens.push_back({Kind::Date, QStringLiteral("AM/PM")});
      i += 4;
    } else if (IsDateLetter(c)) {
      int j = i;
      while (j < section.size() && section[j].toLower() == c.toLower()) ++j;
      tokens.push_back({Kind::Date, section.mid(i, j - i).toLower()});
      i = j - 1;
    } else if (c == u'0' || c == u'#' || c == u'?' || c == u'.' || c == u',' || c == u'%') {
      tokens.push_back({Kind::Number, QString(c)});
    } else if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
               (section[i + 1] == u'+' || section[i + 1] == u'-')) {
      tokens.push_back({Kind::Number, QString(c.toUpper()) + section[i + 1]});
      ++i;
    } else {
      literal(QString(c));
    }
  }
  return tokens;
}

// Inserts a comma every three digits from the right: "1234567" becomes "1,234,567".
QString Group(const QString& digits) {
  QString out;
  const int n = int(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += u',';
    out += digits[i];
  }
  return out;
}

// The digits of a placeholder run: integer part, then fraction.
QString Digits(double v, const QString& pattern) {
  const int point = int(pattern.indexOf(u'.'));
  const QString integerPattern = point < 0 ? pattern : pattern.left(point);
  const QString fractionPattern = point < 0 ? QString() : pattern.mid(point + 1);
  int decimals = 0, minDecimals = 0, minInteger = 0;
  for (QChar c : fractionPattern)
    if (c == u'0' || c == u'#' || c == u'?') ++decimals;
  for (int i = 0; i < fractionPattern.size(); ++i)
    if (fractionPattern[i] == u'0') minDecimals = i + 1;
  for (QChar c : integerPattern)
    if (c == u'0') ++minInteger;
  const bool grouped = integerPattern.contains(u',');

  const QString s = Fixed(v, decimals);
  QString integer = s.section(u'.', 0, 0);
  QString fraction = s.section(u'.', 1);
  // Without a '0' before the point, a zero integer part disappears: "#.00" shows 0.5 as ".50".
  if (integer == u"0" && minInteger == 0) integer.clear();
  while (integer.size() < minInteger) integer.prepend(u'0');
  if (grouped) integer = Group(integer);
  while (fraction.size() > minDecimals && fraction.endsWith(u'0')) fraction.chop(1);
  QString out = integer;
  if (point >= 0) out += u'.' + fraction;
  return out;
}

QString NumberSection(double v, const std::vector<Token>& tokens) {
  QString pattern;
  int percents = 0;
  bool scientific = false;
  QString exponentSign;
  QString exponentPattern;
  for (const auto& t : tokens) {
    if (t.kind != Kind::Number) continue;
    if (t.text == u"%") {
      ++percents;
    } else if (t.text.startsWith(u'E')) {
      scientific = true;
      exponentSign = t.text.mid(1);
    } else if (scientific) {
      exponentPattern += t.text;
    } else {
      pattern += t.text;
    }
  }
  // Each '%' multiplies by 100 before rounding.
  for (int i = 0; i < percents; ++i) v *= 100;
  // Commas after the last placeholder divide by a thousand each.
  while (pattern.endsWith(u',')) {
    pattern.chop(1);
    v /= 1000;
  }
  // Overflow here, such as a percent of 1e308, cannot be laid out.
  if (!std::isfinite(v)) return kUnshowable;

  QString number;
  if (scientific) {
    // 12345 with "0.00E+00" gives exponent 4 and mantissa 1.2345, which shows as "1.23E+04".
    int exponent = v == 0 ? 0 : int(std::floor(std::log10(std::fabs(v))));
    double mantissa = v == 0 ? 0 : ScaledDown(v, exponent);
    QString m = Digits(mantissa, pattern);
    // 9.999 with "0.00" rounds to "10.00", so the exponent becomes 1 and the mantissa 0.9999 shows
    // as "1.00".
    if (m.startsWith(u"10")) {  // rounding carried into a new digit
      ++exponent;
      m = Digits(ScaledDown(v, exponent), pattern);
    }
    QString e = QString::number(std::abs(exponent));
    int minExponent = 0;
    for (QChar c : exponentPattern)
      if (c == u'0') ++minExponent;
    while (e.size() < minExponent) e.prepend(u'0');
    // A negative exponent always shows "-"; "+" appears only when the pattern wrote "E+".
    number = m + u'E' +
             (exponent < 0 ? QStringLiteral("-")
                           : (exponentSign == u"+" ? QStringLiteral("+") : QString())) +
             e;
  } else {
    number = Digits(v, pattern);
  }

  // Literals keep their places around the number.
  QString out;
  bool placed = false;
  // The whole number goes where the first placeholder stands, and later placeholders add nothing.
  // '%' is re-emitted in place, so "$#,##0.00" with 1234.5 gives "$1,234.50".
  for (const auto& t : tokens) {
    if (t.kind == Kind::Literal) {
      out += t.text;
    } else if (t.kind == Kind::Number && !placed && t.text != u"%") {
      out += number;
      placed = true;
    } else if (t.text == u"%") {
      out += u'%';
    }
  }
  if (!placed) out += number;
  return out;
}

QString DateSection(double serial, const std::vector<Token>& tokens) {
  // Serial 2958466 is 10000-01-01, the first day no spreadsheet shows.
  if (!(serial >= 0 && serial < 2958466)) return kUnshowable;
  const QDate epoch(1899, 12, 30);
  const double days = std::floor(serial);
  // The day fraction is rounded to whole seconds. Serial 2.5 is day 2 after the epoch, at
  // 12:00:00.
  qint64 seconds = qint64(std::llround((serial - days) * 86400.0));
  QDate date = epoch.addDays(qint64(days));
  // Rounding can reach a full day (0.9999999 of a day gives 86400 s), so it rolls over to midnight
  // of the next day.
  if (seconds >= 86400) {
    date = date.addDays(1);
    seconds -= 86400;
  }
  const int hour = int(seconds / 3600), minute = int(seconds / 60 % 60), second = int(seconds % 60);
  bool twelveHour = false;
  for (const auto& t : tokens)
    if (t.text == u"AM/PM") twelveHour = true;

  QString out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind != Kind::Date) {
      // Literals and any number placeholders print their own text in a date section.
      out += t.text;
      continue;
    }
    const QChar c = t.text[0];
    const int n = int(t.text.size());
    auto two = [](int x) { return QString::number(x).rightJustified(2, u'0'); };
    if (t.text == u"AM/PM") {
      out += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    } else if (c == u'y') {
      // One or two y's give the year modulo 100, zero-padded; three or more give the full year.
      out += n <= 2 ? two(date.year() % 100) : QString::number(date.year());
    } else if (c == u'm') {
      // "m" next to hours or seconds means minutes.
      bool minutes = false;
      // The nearest date code before this one decides first; if it is not an hour, the nearest one
      // after is checked for seconds. "h:mm" and "mm:ss" give minutes, while "mm/dd" gives the
      // month.
      for (std::size_t j = i; j-- > 0;)
        if (tokens[j].kind == Kind::Date) {
          minutes = tokens[j].text[0] == u'h';
          break;
        }
      for (std::size_t j = i + 1; j < tokens.size() && !minutes; ++j)
        if (tokens[j].kind == Kind::Date) {
          minutes = tokens[j].text[0] == u's';
          break;
        }
      if (minutes)
        out += n >= 2 ? two(minute) : QString::number(minute);
      else if (n >= 4)
        out += QLocale(QLocale::English).monthName(date.month());
      else if (n == 3)
        out += QLocale(QLocale::English).monthName(date.month(), QLocale::ShortFormat);
      else
        out += n == 2 ? two(date.month()) : QString::number(date.month());
    } else if (c == u'd') {
      if (n >= 4)
        out += QLocale(QLocale::English).dayName(date.dayOfWeek());
      else if (n == 3)
        out += QLocale(QLocale::English).dayName(date.dayOfWeek(), QLocale::ShortFormat);
      else
        out += n == 2 ? two(date.day()) : QString::number(date.day());
    } else if (c == u'h') {
      int h = hour;
      // In 12-hour mode, hour 0 shows as 12 and hour 13 as 1.
      if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
      out += n >= 2 ? two(h) : QString::number(h);
    } else if (c == u's') {
      out += n >= 2 ? two(second) : QString::number(second);
    }
  }
  return out;
}

}  // namespace

QString FormatNumber(double value, const QString& numberFormat) {
  // No spreadsheet holds these; a crafted file may. They show as the error a
  // calculation yielding them would.
  if (!std::isfinite(value)) return QStringLiteral("#NUM!");
  const QStringList sections = Sections(numberFormat);
  QString section = sections[0];
  double v = value;
  bool sign = false;
  // The negative section supplies its own signs, so it gets the magnitude. A lone section instead
  // gets a "-" added afterwards.
  if (value < 0 && sections.size() >= 2) {
    section = sections[1];
    v = -value;
  } else if (value == 0 && sections.size() >= 3) {
    section = sections[2];
  } else if (value < 0) {
    sign = true;
    v = -value;
  }
  // With several sections, an empty chosen one hides the value: "0;;" shows nothing for negatives
  // and zero.
  if (section.trimmed().isEmpty() && sections.size() > 1) return {};
  QString bare = section;
  // Compiled once: every cell shown or read passes here.
  static const QRegularExpression brackets(QStringLiteral("\\[[^$\\]][^\\]]*\\]"));
  bare.remove(brackets);
  // A negative shown by its own "General" section loses its sign: "0;General" shows -5 as "5".
  if (bare.trimmed().compare(u"General", Qt::CaseInsensitive) == 0 || section.isEmpty())
    return sign ? General(value) : General(v);
  // A number in a cell formatted as text ("@") shows as General.
  if (HasTextPlaceholder(section)) return General(value);

  const auto tokens = Tokens(section, QString());
  bool date = false, number = false;
  for (const auto& t : tokens) {
    date = date || t.kind == Kind::Date;
    number = number || t.kind == Kind::Number;
  }
  // Dates use the raw value, so a negative value shows as the fill of "#".
  if (date) return DateSection(value, tokens);
  // With no placeholders, the merged literal is the whole output.
  QString out = number ? NumberSection(v, tokens) : tokens.empty() ? QString() : tokens[0].text;
  // The minus is added only when a nonzero digit is shown, so -0.001 under "0.00" gives "0.00",
  // not "-0.00".
  if (sign) {
    bool nonZero = false;
    for (QChar c : out)
      if (c.isDigit() && c != u'0') nonZero = true;
    if (nonZero) out.prepend(u'-');
  }
  return out;
}

QString CellText(const Cell& cell, const QString& numberFormat) {
  switch (cell.type) {
    case ValueType::Empty:
      return {};
    case ValueType::Error:
      return cell.text;
    case ValueType::Boolean:
      return cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ValueType::Text: {
      const QStringList sections = Sections(numberFormat);
      // Text is unchanged unless the format has a fourth section or its first section contains
      // "@", even inside quotes.
      if (sections.size() < 4 && !sections[0].contains(u'@')) return cell.text;
      QString out;
      // Only literals survive, with each "@" replaced by the text. `"Note: "@` with "abc" gives
      // "Note: abc".
      for (const auto& t : Tokens(sections.size() >= 4 ? sections[3] : sections[0], cell.text))
        if (t.kind == Kind::Literal) out += t.text;
      return out;
    }
    case ValueType::Number:
      return FormatNumber(cell.number, numberFormat);
  }
  return {};
}

}  // namespace workbook
