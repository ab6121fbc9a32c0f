// The reads the older edition's ledgers and summaries share: the chart of
// accounts, an account's T_KMHZ row and its balance at a month's end,
// cumulative totals, a month's voucher lines and their category words, and
// the grid steps common to the result grids.
#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "common/ledger_rows.h"
#include "grid/grid_model.h"
#include "jet/connection.h"
#include "text/ledger_text.h"

namespace jet {
class Connection;
}
namespace grid {
class GridModel;
}

namespace palvex {

struct PalvexAccount {
  QString code;
  QString name;
};

// Every account of t_gakm with a code, as "code  name", in code order.
QStringList ListPalvexAccountTexts(jet::Connection& connection);
// The first account whose code begins with the text, or whose code equals it.
std::optional<PalvexAccount> FindPalvexAccountByPrefix(jet::Connection& connection,
                                                       const QString& code);
std::optional<PalvexAccount> FindPalvexAccount(jet::Connection& connection, const QString& code);
// Accounts whose code or name contains the text, in code order.
std::vector<PalvexAccount> SearchPalvexAccounts(jet::Connection& connection, const QString& text);

// An account's row of T_KMHZ. Without a row: not found, no direction word and
// every amount 0, so nothing of an earlier account or year carries over.
struct PalvexAccountTotals {
  bool found = false;
  QString directionWord;  // F_NCFH: "借" or "贷" as stored
  double openingBalance = 0;
  std::array<double, 13> monthDebit{};   // [1..12]
  std::array<double, 13> monthCredit{};  // [1..12]
};
PalvexAccountTotals ReadPalvexAccountTotals(jet::Connection& connection, const QString& code);

// Every account's row of T_KMHZ, read at once for the windows that list the
// whole chart: what ReadPalvexAccountTotals gives for each code, without a
// statement per account.
class PalvexAccountTotalsTable {
 public:
  explicit PalvexAccountTotalsTable(jet::Connection& connection);
  PalvexAccountTotals totalsOf(const QString& code) const;

 private:
  QHash<QString, PalvexAccountTotals> byCode_;  // by the code as the engine matches it
};

// Debit and credit of months 1..month of a T_KMHZ row, and the balance at the
// end of that month signed in the sense of the stored word: "借" closes the
// debit way, any other word the credit way.
struct PalvexPeriodBalance {
  double debit = 0;
  double credit = 0;
  double closing = 0;
};
PalvexPeriodBalance PeriodBalance(const PalvexAccountTotals& totals, int month);

// Sums of months 1..m of the account's exact code; 0 without a row.
struct CumulativeTotals {
  double debit = 0;
  double credit = 0;
};
// Taken from the account's row already read: the months are added here, not
// in a statement, where one NULL month would make the whole sum NULL.
CumulativeTotals CumulativeTotalsOf(const PalvexAccountTotals& totals, int month);

// The fields of a month's voucher lines, by position.
struct PalvexLineFields {
  int date = -1, summary = -1, debit = -1, credit = -1, voucher = -1;
};
// Opens on `lines` the lines of the account and its sub-accounts dated
// within one month, in voucher order. Nothing when the year text is no year
// or the statement fails.
std::optional<PalvexLineFields> OpenPalvexVoucherLines(jet::RecordSet& lines, const QString& code,
                                                       const QString& yearText, int month);

// Category words of vouchers, looked up once per voucher within one build.
class VoucherCategoryLookup {
 public:
  explicit VoucherCategoryLookup(jet::Connection& connection) : connection_(connection) {}
  // "" when the voucher or its selected category has no row.
  QString LookupVoucherCategory(const QString& voucherId);
  // The same for an id given as its UTF-8 bytes, as a line's field holds it:
  // looked up without making a text of it once the vouchers are indexed.
  QString LookupVoucherCategoryUtf8(QByteArrayView voucherId);

  // Every voucher's id and the category of its first row, by the id's hash.
  struct Index;

 private:
  // Every voucher indexed in one pass once lookups one by one would cost
  // more, or the index of an earlier build of the same rows taken; false
  // when the table cannot be read so (the lookups then go on one by one).
  bool readAllVouchers();
  bool adoptKnownIndex();
  bool indexed();
  QString categoryWord(const QString& category);
  QString indexedWord(QByteArrayView voucherId);
  QString wordOf(std::uint32_t category);  // by the index's category number
  QString lookUp(const QString& voucherId);

  jet::Connection& connection_;
  // A voucher's lines come one after another: its word is found once.
  QString lastVoucher_, lastWord_;
  bool looked_ = false;
  QHash<QString, QString> words_;          // by voucher
  QHash<QString, QString> categoryWords_;  // by category: a year has few
  int misses_ = 0;
  enum class Bulk { NotYet, Read, Refused } bulk_ = Bulk::NotYet;
  bool askedForKnownIndex_ = false;
  // Shared with the index kept for later builds.
  std::shared_ptr<const Index> index_;
  std::vector<std::optional<QString>> indexWords_;  // by the index's category number
  std::size_t near_ = 0;  // the entry found last
};

// Writes the text cells of the ledgers' voucher lines: month, day, category
// word, voucher number (the id's last four characters) and summary. A
// voucher's lines come together: its word and number are made once.
class PalvexLineTexts {
 public:
  struct Columns {
    int month, day, category, number, summary;
  };
  PalvexLineTexts(common::LedgerRowWriter& rows, VoucherCategoryLookup& categories,
                  const Columns& columns)
      : rows_(rows), categories_(categories), columns_(columns) {}

  // The current line of `lines`, opened by OpenPalvexVoucherLines, into `row`.
  void write(int row, const jet::RecordSet& lines, const PalvexLineFields& fields);

 private:
  common::LedgerRowWriter& rows_;
  VoucherCategoryLookup& categories_;
  Columns columns_;
  common::RepeatedField voucher_;
  grid::GridModel::SharedText category_, number_;
};

// Rewrites the amount cells of the given columns, rows 1 to the last, with
// thousands separators; zero and empty cells stay as they are.
void FormatAmountColumns(grid::GridModel& grid, std::initializer_list<int> columns);
// What FormatAmountColumns makes of a cell of text::AmountText(x) and of
// text::LineAmountText(x), for cells written grouped at once.
QString GroupedAmountCell(double x);
QString GroupedLineCell(double x);
// The same written in `room`, for a cell written at once.
QStringView GroupedAmountCell(double x, text::AmountRoom& room);
QStringView GroupedLineCell(double x, text::AmountRoom& room);

// Result rows alternate white and light green.
void SetLedgerStripes(grid::GridModel& grid);

}  // namespace palvex
