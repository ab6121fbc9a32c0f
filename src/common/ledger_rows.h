// The line rows the ledgers of both editions append: texts to the left,
// amounts and balance to the right, the balance's side centred; and the
// writer that fills them.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "common/voucher_grid.h"
#include "grid/grid_model.h"

namespace jet {
class RecordSet;
}

namespace common {

// A ledger's columns: texts from `first` to `summary`, amounts from `debit`
// to `balance`, and `side` among them.
struct LedgerColumns {
  int first, summary, debit, balance, side;
};

// Appends `count` rows aligned as a ledger's lines; gives the first one's
// index (the row count when `count` is 0). A month's lines take theirs at
// once, not a row at a time.
int AppendLedgerRows(grid::GridModel& grid, int count, const LedgerColumns& columns);

// Fills a ledger's rows through one batch writer. A multi-year ledger is a
// million cells whose texts mostly repeat (the year, months and days, side
// words, voucher numbers and summaries): those are stored in the grid once
// and shared; amounts and balances are written as they come. The grid must
// change only through this writer while it lives (see GridModel::SharedText).
class LedgerRowWriter {
 public:
  using Shared = grid::GridModel::SharedText;

  LedgerRowWriter(grid::GridModel& grid, const LedgerColumns& columns)
      : grid_(grid), columns_(columns), rows_(grid) {
    newLines();
  }

  // As AppendLedgerRows, after telling the view what was written.
  int append(int count);
  // Tells the view what was written: before the window paints.
  void flush() { rows_.flush(); }

  void setText(int row, int column, const QString& text) { rows_.setText(row, column, text); }
  void setText(int row, int column, QStringView text) { rows_.setText(row, column, text); }
  void setText(int row, int column, const Shared& text) { rows_.setText(row, column, text); }
  // Reads back what a cell holds.
  QString cellText(int row, int column) const { return grid_.cellText(row, column); }

  // A text of few values (a year, a side or category word, a fixed summary),
  // stored the first time it is met. References given are good until the
  // next call: write them at once.
  const Shared& share(const QString& text) { return words_.text(text); }
  // A text stored for the lines that follow to share (a voucher's number).
  Shared store(const QString& text) { return grid_.shareText(text); }
  // text::MonthCode(month) and the day's number.
  const Shared& month(int month);
  const Shared& day(int day) { return words_.number(day); }
  // The month and day of an OLE day number, as text::DateFromOleDays gives
  // them; lines come in date order, so a date is made once per day.
  struct Date {
    Shared month;
    Shared day;
  };
  const Date& date(double days);
  // The current line's text in `field` (a summary, a voucher's word): made
  // and stored once for the lines that hold the same bytes. Keyed by where
  // the result holds them, so each statement's lines begin with newLines().
  const Shared& text(const jet::RecordSet& lines, int field) {
    return lineTexts_->text(lines, field);
  }
  void newLines() { lineTexts_.emplace(grid_, nullptr); }

 private:
  grid::GridModel& grid_;
  LedgerColumns columns_;
  grid::GridModel::RowWriter rows_;
  std::optional<VoucherLineTexts> lineTexts_;
  SharedWords words_{grid_};
  bool dated_ = false;
  double days_ = 0;
  Date date_;
};

// Whether the current line's field holds what it held on the line before:
// a voucher's lines come together, so what is made of its number is made
// once per voucher.
class RepeatedField {
 public:
  bool same(const jet::RecordSet& lines, int field);
  // The next line is compared with nothing (a new statement or year).
  void reset() { known_ = false; }

 private:
  bool known_ = false;
  bool text_ = false;
  QByteArray bytes_;  // a copy: the result's bytes go when it closes
  QString last_, buffer_;
};

}  // namespace common
