// The voucher-search result grid both editions share: nine columns under one
// header row, line rows aligned alike, and the totals row that closes a list.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "grid/grid_model.h"

namespace jet {
class RecordSet;
}

namespace common {

enum VoucherColumn {
  VoucherDate = 1,
  VoucherSummary,
  VoucherAccount,
  VoucherAccountName,
  VoucherDebit,
  VoucherCredit,
  VoucherNumber,
  VoucherLineNumber,
  VoucherColumnCount
};

// The summary and account-code columns are sized per edition.
struct VoucherGridWidths {
  int summary = 190;
  int account = 70;
};

// The grid emptied (cells, looks and merges), then one header row and nothing
// below it, with widths, stripes and print title.
void SetUpVoucherGrid(grid::GridModel& grid, VoucherGridWidths widths = {});
// A line or totals row, or rows first to last: left throughout, amounts to
// the right.
void AlignVoucherRow(grid::GridModel& grid, int row);
void AlignVoucherRows(grid::GridModel& grid, int first, int last);
// Appends "合      计" with the sums of the amount columns of every row above,
// both written even when zero.
void AppendVoucherTotals(grid::GridModel& grid);
// The same with the sums already known: the amounts' cells as they read back
// (see text::GroupedLineAmount), added in row order.
void AppendVoucherTotals(grid::GridModel& grid, double debit, double credit);

// Texts of few values down a listing (words, line and day numbers), each
// stored in the grid the first time it is met. References given are good
// until the next call: write them at once.
class SharedWords {
 public:
  using Shared = grid::GridModel::SharedText;

  explicit SharedWords(grid::GridModel& grid) : grid_(grid) {}

  const Shared& text(const QString& text);
  // QString::number(value).
  const Shared& number(qint64 value);

 private:
  // Beyond these, a text is stored for the cell at hand only.
  static constexpr qsizetype MostTexts = 4096;
  static constexpr qint64 MostNumbers = 4096;
  grid::GridModel& grid_;
  QHash<QString, Shared> texts_;
  std::vector<std::optional<Shared>> numbers_;  // by value
  Shared loose_;
};

// Texts that repeat down a listing of lines, made and stored in the grid once
// instead of per line: the date (lines come in date order), the account's
// code and name (a chart's worth of codes over any number of lines), the
// summaries and the line numbers.
class VoucherLineTexts {
 public:
  using Shared = grid::GridModel::SharedText;

  // Names by code folded as the engine folds it (jet::FoldedText); none:
  // every name blank.
  VoucherLineTexts(grid::GridModel& grid, const QHash<QString, QString>* names)
      : grid_(grid), names_(names), words_(grid) {}

  // The date of an OLE day number and its text (text::ShortDateText).
  const QDate& date(double days);
  const Shared& dateText() const { return dateText_; }
  // The date's part of a voucher number (text::VoucherNumberPrefix).
  const QString& voucherPrefix() const { return voucherPrefix_; }

  struct Account {
    Shared code;  // as the line holds it
    Shared name;  // the chart's name of the code, "" when it has none
  };
  // The account of the current line of `lines`, whose code is in `codeField`.
  const Account& account(const jet::RecordSet& lines, int codeField);

  // The current line's text in `field` (a summary, a line number): a text the
  // result holds once for many lines (a table's repeated texts) is made and
  // stored once.
  const Shared& text(const jet::RecordSet& lines, int field);
  // A small whole number's text (a line number), made once per value.
  const Shared& number(qint64 value) { return words_.number(value); }

 private:
  grid::GridModel& grid_;
  const QHash<QString, QString>* names_;
  SharedWords words_;
  bool dated_ = false;
  double days_ = 0;
  QDate date_;
  Shared dateText_;
  QString voucherPrefix_;
  std::vector<Account> accounts_;
  QHash<QByteArray, int> accountByCode_;  // by the code's UTF-8 bytes
  // The last texts met at each of a few places in the result: bytes the
  // result holds at one place are the same text while it is open.
  struct Seen {
    const char* data = nullptr;
    qsizetype size = -1;
    int field = -1;
    int index = 0;  // accounts_'s, or texts_'s
  };
  // A chart's codes; a year's summaries, tens of thousands of them.
  static constexpr std::size_t SeenAccountSlots = 4096;
  static constexpr std::size_t SeenTextSlots = 32768;
  std::vector<Seen> seenAccounts_;
  std::vector<Seen> seenTexts_;
  std::vector<Shared> texts_;
  QString buffer_;
};

}  // namespace common
