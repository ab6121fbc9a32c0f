/*
 * Appends ledger rows with their column alignments and helps the row writer avoid rebuilding texts
 * that repeat from line to line. The writer flushes pending writes before each append and keeps
 * the last converted date. RepeatedField keeps its own copy of the last value it read from a
 * field.
 */
#include "common/ledger_rows.h"

#include <cstring>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "text/ledger_text.h"

namespace common {

int AppendLedgerRows(grid::GridModel& grid, int count, const LedgerColumns& columns) {
  const int first = grid.rowCount();
  // A zero or negative count adds no rows and returns the current row count.
  if (count <= 0) return first;
  grid.setRowCount(first + count);
  const int last = first + count - 1;
  // Three blocks over the new rows: text columns left, amount columns right, and then the side
  // column centred.
  grid.alignBlock(first, columns.first, last, columns.summary, grid::AlignLeft);
  grid.alignBlock(first, columns.debit, last, columns.balance, grid::AlignRight);
  grid.alignBlock(first, columns.side, last, columns.side, grid::AlignCentre);
  return first;
}

int LedgerRowWriter::append(int count) {
  rows_.flush();
  return AppendLedgerRows(grid_, count, columns_);
}

const LedgerRowWriter::Shared& LedgerRowWriter::month(int month) {
  return words_.text(text::MonthCode(month));
}

const LedgerRowWriter::Date& LedgerRowWriter::date(double days) {
  // Equal day numbers give equal dates; a NaN never equals and is made anew.
  if (!dated_ || days != days_) {
    const QDate date = text::DateFromOleDays(days);
    dated_ = true;
    days_ = days;
    date_.month = month(date.month());
    date_.day = day(date.day());
  }
  return date_;
}

bool RepeatedField::same(const jet::RecordSet& lines, int field) {
  const std::optional<QByteArrayView> bytes = lines.utf8(field);
  bool same = false;
  if (bytes) {
    // Bytes match only when the previous read was also text, so a text never equals a number that
    // reads the same.
    same = known_ && text_ && bytes_.size() == bytes->size() &&
           std::memcmp(bytes_.constData(), bytes->data(), std::size_t(bytes->size())) == 0;
    if (!same) {
      bytes_.resize(bytes->size());
      std::memcpy(bytes_.data(), bytes->data(), std::size_t(bytes->size()));
    }
  } else {
    // Numbers, dates and NULL compared as the texts they read as.
    lines.readText(field, buffer_);
    same = known_ && !text_ && buffer_ == last_;
    if (!same) last_ = buffer_;
  }
  // The value just read becomes the one the next line is compared with, whether or not it matched.
  known_ = true;
  text_ = bool(bytes);
  return same;
}

}  // namespace common
