// The voucher-search result grid both editions share: nine columns under one
// header row, line rows aligned alike, and the totals row that closes a list.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>

namespace grid {
class GridModel;
}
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

// One header row and nothing below it, with widths, stripes and print title.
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

// Texts that repeat down a listing of lines, made once instead of per line:
// the date (lines come in date order) and the account's code and name (a
// chart's worth of codes over any number of lines).
class VoucherLineTexts {
 public:
  // Names by code folded as the engine folds it (jet::FoldedText); none:
  // every name blank.
  explicit VoucherLineTexts(const QHash<QString, QString>* names) : names_(names) {}

  // The date of an OLE day number and its text (text::ShortDateText).
  const QDate& date(double days);
  const QString& dateText() const { return dateText_; }

  struct Account {
    QString code;  // as the line holds it
    QString name;  // the chart's name of the code, "" when it has none
  };
  // The account of the current line of `lines`, whose code is in `codeField`.
  const Account& account(const jet::RecordSet& lines, int codeField);

 private:
  const QHash<QString, QString>* names_;
  bool dated_ = false;
  double days_ = 0;
  QDate date_;
  QString dateText_;
  QHash<QByteArray, Account> accounts_;  // by the code's UTF-8 bytes
};

}  // namespace common
