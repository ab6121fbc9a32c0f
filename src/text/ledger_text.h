// How the ledgers write amounts, balance sides, months, dates, voucher numbers
// and accounts as text, and how they read grid text back. Every ledger window
// of both editions formats through here so their figures agree to the cent.
#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

namespace text {

// A magnitude of at most this counts as zero where a value is not an amount
// shown to the user (an account code read as a number).
constexpr double AmountEpsilon = 1e-7;

// An amount's sign as shown, -1, 0 or 1: decided on the amount rounded to
// cents, never on the raw sum, whose floating-point residue (1.19e-7 after a
// year-end closing of hundreds of millions) would otherwise give a side word
// or a "0.00" to an amount that shows as zero. Not a number counts as zero.
int AmountSign(double x);
inline bool IsZeroAmount(double x) { return AmountSign(x) == 0; }

// Two decimals, no separators, sign kept; "0.00" for zero (never "-0.00").
QString AmountText(double x);
// As AmountText, with thousands separators ("1,234,567.89").
QString GroupedAmountText(double x);
// Debit and credit cells of line rows: blank when the amount counts as zero.
QString LineAmountText(double x);
// Grid text back to a number: every "," removed; empty or unreadable text is 0.
double ParseAmountText(const QString& text);
// An amount as its text reads back: ParseAmountText(AmountText(x)), without
// the text (x rounded to cents, as a running balance carries it on).
double ShownAmount(double x);
// Room to write an amount's text in where it is stored at once (a grid
// cell): the ledgers write a few a line, without a heap block for each.
struct AmountRoom {
  char16_t chars[32];
  QString big;  // amounts of 1e13 and more, and what is not made in `chars`
};
// As AmountText and GroupedAmountText, the text written in `room`: good
// until the room is written again.
QStringView AmountText(double x, AmountRoom& room);
QStringView GroupedAmountText(double x, AmountRoom& room);

// A line's debit or credit cell with separators: `cell` becomes "" when the
// amount counts as zero, else GroupedAmountText. Returns what the cell reads
// back as (ParseAmountText), so a listing totals its lines as shown without
// reading every cell back. Built in `cell`'s own buffer: listings call this
// twice a line.
double GroupedLineAmount(double x, QString& cell);
// A finished grid's amount cell: rewritten with separators when its number is
// not zero, otherwise left as it stands (blank stays blank, "0.00" stays).
QString GroupAmountCell(const QString& cell);

// The side opposite to a balance direction word; "" for any other word.
QString OppositeDirection(const QString& word);
// The normal word for a positive amount, the other word for a negative one,
// "平" for one that shows as 0.00 (see AmountSign).
// A word other than "借" or "贷" gives "".
QString BalanceDirection(double balance, const QString& normalWord);
// Signed balance (in the sense of the normal word) of a grid row's direction
// and magnitude texts: negative when the side is opposite to the normal word.
double SignedBalance(const QString& sideText, const QString& magnitudeText,
                     const QString& normalWord);

// "01" .. "12".
QString MonthCode(int month);
// February has 29 days in every year divisible by 4 (the package's rule).
int LastDayOfMonth(int year, int month);
// "#2013-1-31#": the Access date literal, without leading zeros.
QString AccessDateLiteral(int year, int month, int day);
// A date on screen and in statements: four-digit year so it reads back the same.
QString ShortDateText(const QDate& date);
// OLE automation day number (as the engine reads dates) to a date.
QDate DateFromOleDays(double days);

// "2013.3：0012#": year, month without leading zero, last four characters of
// the voucher identifier.
QString VoucherNumberText(const QDate& date, const QString& voucherId);
// The same from the part the date gives ("2013.3："), made once for a day's
// vouchers by VoucherNumberPrefix.
QString VoucherNumberPrefix(const QDate& date);
QString VoucherNumberText(const QString& prefix, QStringView voucherId);

// An account as "code  name".
QString AccountText(const QString& code, const QString& name);
// The number that leads a text, as text: "0101  现金" gives "101", a text
// that does not begin with a digit gives "0".
QString LeadingNumberText(const QString& text);

}  // namespace text
