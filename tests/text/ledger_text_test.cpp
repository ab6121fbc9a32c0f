#include "text/ledger_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace text {
namespace {

TEST(LedgerText, AmountsPlainGroupedAndBlank) {
  struct Case {
    double value;
    const char* plain;
    const char* grouped;
    const char* line;
  };
  const Case cases[] = {
      {0.0, "0.00", "0.00", ""},
      {1e-8, "0.00", "0.00", ""},
      {-0.004, "0.00", "0.00", ""},  // zero in cents is zero, however far from 0
      {0.005, "0.01", "0.01", "0.01"},
      {12.5, "12.50", "12.50", "12.50"},
      {-500, "-500.00", "-500.00", "-500.00"},
      {999.999, "1000.00", "1,000.00", "1000.00"},
      {1234567.89, "1234567.89", "1,234,567.89", "1234567.89"},
      {-1234567.891, "-1234567.89", "-1,234,567.89", "-1234567.89"},
      {100000, "100000.00", "100,000.00", "100000.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(AmountText(c.value), QString::fromUtf8(c.plain));
    EXPECT_EQ(GroupedAmountText(c.value), QString::fromUtf8(c.grouped));
    EXPECT_EQ(LineAmountText(c.value), QString::fromUtf8(c.line));
  }
}

TEST(LedgerText, AmountCellsReadBackAndRegroup) {
  EXPECT_DOUBLE_EQ(ParseAmountText("1,234,567.89"), 1234567.89);
  EXPECT_DOUBLE_EQ(ParseAmountText("-1,000.00"), -1000.0);
  EXPECT_DOUBLE_EQ(ParseAmountText(""), 0.0);
  EXPECT_DOUBLE_EQ(ParseAmountText("本月合计"), 0.0);
  EXPECT_EQ(GroupAmountCell("1234567.89"), "1,234,567.89");
  EXPECT_EQ(GroupAmountCell("-500.00"), "-500.00");
  EXPECT_EQ(GroupAmountCell(""), "");
  EXPECT_EQ(GroupAmountCell("0.00"), "0.00");
  EXPECT_EQ(GroupAmountCell("1,000.00"), "1,000.00");
}

// Amount texts as printing the cents' hundredth gives them: what the digit
// writer must match.
QString PrintedAmount(double x, bool grouped) {
  if (!std::isfinite(x)) return QStringLiteral("0.00");
  const double cents = std::round(x * 100.0);
  if (cents == 0.0) return QStringLiteral("0.00");
  QString digits = QString::number(std::fabs(cents) / 100.0, 'f', 2);
  if (grouped)
    for (int i = digits.indexOf(QLatin1Char('.')) - 3; i > 0; i -= 3)
      digits.insert(i, QLatin1Char(','));
  return cents < 0 ? QLatin1Char('-') + digits : digits;
}

// The listings' fast line cell must give the very text and read-back value of
// the slow path, or a total would move by a cent; and the texts written digit
// by digit, into a string or a room, must be those printing gives.
TEST(LedgerText, FastAmountTextsMatchPrintingAndReadBack) {
  std::vector<double> values = {0.0,     1e-8,    -0.004,     0.005,        0.01,   -0.015,
                                12.5,    -500,    999.999,    1234567.891,  0.1 + 0.2,
                                1e13,    -9.99e12, 9999999999999.995, 1e15, -3.7e17,
                                9999999999999.99, -9999999999999.99, 1e13 - 0.005, 0.995,
                                1e300,   NAN,     INFINITY,   -INFINITY};
  std::uint64_t seed = 88172645463325252ull;  // xorshift: the same values every run
  for (int i = 0; i < 20000; ++i) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    const double scale = std::pow(10.0, double(seed % 16) - 3);
    values.push_back((double(seed >> 11) / double(1ull << 53) - 0.3) * scale);
  }
  QString cell = QStringLiteral("stale");
  AmountRoom room;  // written again and again, as a listing does
  for (double x : values) {
    SCOPED_TRACE(x);
    ASSERT_EQ(AmountText(x), PrintedAmount(x, false));
    ASSERT_EQ(GroupedAmountText(x), PrintedAmount(x, true));
    ASSERT_EQ(AmountText(x, room), PrintedAmount(x, false));
    ASSERT_EQ(GroupedAmountText(x, room), PrintedAmount(x, true));
    const double value = GroupedLineAmount(x, cell);
    const QString expected = IsZeroAmount(x) ? QString() : GroupedAmountText(x);
    ASSERT_EQ(cell, expected);
    const double readBack = ParseAmountText(expected);
    ASSERT_EQ(std::memcmp(&value, &readBack, sizeof value), 0) << value << " " << readBack;
  }
}

// Sums of hundreds of millions that are zero in cents carry a residue far above
// 1e-7; side word, zero test and text must all agree with the shown "0.00".
// A running balance carried on without its text reads back exactly as the
// text would, and an amount grouped at once is the plain text regrouped:
// whole cents, halves away from zero, residues and huge amounts.
TEST(LedgerText, ShownAmountIsTheTextReadBack) {
  std::vector<double> values = {0,       -0.0,     0.004,        -0.004,    0.005,
                                -0.005,  0.1 + 0.2, 1.005,       2.675,     -1234567.895,
                                1e13,    -9.1e13,  123456789012345.67, 1e300, INFINITY,
                                NAN,     1.19e-7,  -99999999.995};
  std::uint64_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double unit = double(seed >> 11) / double(1ULL << 53);
    const double magnitude = std::pow(10.0, double(i % 16) - 3);
    values.push_back((unit - 0.5) * magnitude);
  }
  for (const double x : values) {
    SCOPED_TRACE(x);
    const double shown = text::ShownAmount(x);
    const double read = text::ParseAmountText(text::AmountText(x));
    EXPECT_TRUE(shown == read && std::signbit(shown) == std::signbit(read)) << shown << " " << read;
    // Grouped at once, the text is what regrouping the plain text gives.
    if (std::fabs(x) < 1e13)
      EXPECT_EQ(text::GroupedAmountText(x), text::GroupAmountCell(text::AmountText(x)));
  }
}

TEST(LedgerText, DecisionsTakenOnCents) {
  double sum = 0;
  for (double x : {496348069.67, 459592851.83, 621274378.18, 730978680.91, -2308193980.59})
    sum += x;
  ASSERT_GT(std::fabs(sum), 1e-7);  // the residue the decisions must not see
  const QString debit = QStringLiteral("借"), credit = QStringLiteral("贷");
  for (double x : {sum, -sum}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(AmountSign(x), 0);
    EXPECT_TRUE(IsZeroAmount(x));
    EXPECT_EQ(BalanceDirection(x, debit), QStringLiteral("平"));
    EXPECT_EQ(LineAmountText(x), QString());
    EXPECT_EQ(AmountText(x), QStringLiteral("0.00"));
  }
  EXPECT_EQ(AmountSign(sum + 0.006), 1);
  EXPECT_EQ(BalanceDirection(sum - 0.006, credit), debit);
  EXPECT_EQ(AmountSign(std::nan("")), 0);
}

TEST(LedgerText, BalanceDirectionBySignAndNormalSide) {
  const QString debit = QStringLiteral("借"), credit = QStringLiteral("贷");
  EXPECT_EQ(BalanceDirection(10, debit), debit);
  EXPECT_EQ(BalanceDirection(-10, debit), credit);
  EXPECT_EQ(BalanceDirection(10, credit), credit);
  EXPECT_EQ(BalanceDirection(-10, credit), debit);
  EXPECT_EQ(BalanceDirection(5e-8, debit), QStringLiteral("平"));
  EXPECT_EQ(BalanceDirection(-5e-8, credit), QStringLiteral("平"));
  EXPECT_EQ(BalanceDirection(10, QString()), QString());
  EXPECT_EQ(BalanceDirection(10, QStringLiteral("借方")), QString());

  EXPECT_DOUBLE_EQ(SignedBalance(credit, "1,030.00", debit), -1030.0);
  EXPECT_DOUBLE_EQ(SignedBalance(debit, "30.00", debit), 30.0);
  EXPECT_DOUBLE_EQ(SignedBalance(QStringLiteral("平"), "0.00", credit), 0.0);
  // The opening row carries a signed amount with the opposite side.
  EXPECT_DOUBLE_EQ(SignedBalance(credit, "-500.00", debit), -500.0);
}

TEST(LedgerText, MonthsAndDates) {
  EXPECT_EQ(MonthCode(1), "01");
  EXPECT_EQ(MonthCode(9), "09");
  EXPECT_EQ(MonthCode(10), "10");
  const struct {
    int year, month, last;
  } days[] = {{2013, 1, 31}, {2013, 4, 30},  {2013, 2, 28}, {2012, 2, 29},
              {2100, 2, 29}, {2013, 12, 31}, {2013, 11, 30}};
  for (const auto& d : days)
    EXPECT_EQ(LastDayOfMonth(d.year, d.month), d.last) << d.year << d.month;
  EXPECT_EQ(AccessDateLiteral(2013, 1, 1), "#2013-1-1#");
  EXPECT_EQ(AccessDateLiteral(2013, 10, 31), "#2013-10-31#");
  EXPECT_EQ(ShortDateText(QDate(2013, 3, 5)), "2013-03-05");
  EXPECT_EQ(DateFromOleDays(41275.0), QDate(2013, 1, 1));
  EXPECT_EQ(DateFromOleDays(41275.75), QDate(2013, 1, 1));
}

TEST(LedgerText, VoucherNumbersAndAccounts) {
  EXPECT_EQ(VoucherNumberText(QDate(2013, 3, 20), "20130012"), QStringLiteral("2013.3：0012#"));
  EXPECT_EQ(VoucherNumberText(QDate(2013, 11, 2), "7"), QStringLiteral("2013.11：7#"));
  EXPECT_EQ(AccountText("101", QStringLiteral("现金")), QStringLiteral("101  现金"));
  EXPECT_EQ(LeadingNumberText(QStringLiteral("0101  现金")), "101");
  EXPECT_EQ(LeadingNumberText(QStringLiteral("10102  工资")), "10102");
  EXPECT_EQ(LeadingNumberText(QStringLiteral("现金")), "0");
  EXPECT_EQ(LeadingNumberText(""), "0");
  EXPECT_EQ(LeadingNumberText(" 501"), "501");
}

}  // namespace
}  // namespace text
