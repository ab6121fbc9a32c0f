/*
 * Sets up and fills the voucher grid: SetUpVoucherGrid empties it and writes the header row, the
 * alignment helpers and totals rows format line rows, and two caches hand out grid-shared texts so
 * that repeated dates, codes, names, summaries and numbers are stored once. VoucherLineTexts keys
 * on the byte pointers a jet::RecordSet's current row exposes, remembering per hashed slot which
 * pointer, size and field gave which stored text. SharedWords caches by value and, past its
 * limits, hands back one reused slot.
 */
#include "common/voucher_grid.h"

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "jet/letter_case.h"
#include "text/ledger_text.h"

namespace common {

void SetUpVoucherGrid(grid::GridModel& grid, VoucherGridWidths widths) {
  // Cut back before clearing: clearing empties every cell a whole-year list
  // left, cutting back drops them at once.
  grid.setRowCount(1);
  grid.clear();
  grid.setColumnCount(VoucherColumnCount);
  grid.setFixedRows(1);
  const struct {
    int column;
    const char* header;
    int width;
  } columns[] = {{0, "", 0},
                 {VoucherDate, "日   期", 75},
                 {VoucherSummary, "摘   要", widths.summary},
                 {VoucherAccount, "科目号", widths.account},
                 {VoucherAccountName, "末级科目名称", 140},
                 {VoucherDebit, "借方金额", 100},
                 {VoucherCredit, "贷方金额", 100},
                 {VoucherNumber, "凭证号", 95},
                 {VoucherLineNumber, "行号", 35}};
  for (const auto& c : columns) {
    grid.setCellText(0, c.column, QString::fromUtf8(c.header));
    grid.setColumnWidth(c.column, c.width);
  }
  // Header row 0 is centred across columns 0 to VoucherLineNumber.
  grid.alignBlock(0, 0, 0, VoucherLineNumber, grid::AlignCentre);
  grid.setRowStripes(1, grid::White, grid::StripeGreen);
  grid.setPrintTitle(QStringLiteral("记账凭证明细汇总"), QStringLiteral("宋体"), 12, 1);
}

// Everything goes left first, then the amount columns are set right; swapping the two calls would
// leave the amounts left.
void AlignVoucherRows(grid::GridModel& grid, int first, int last) {
  grid.alignBlock(first, 0, last, VoucherLineNumber, grid::AlignLeft);
  grid.alignBlock(first, VoucherDebit, last, VoucherCredit, grid::AlignRight);
}

void AlignVoucherRow(grid::GridModel& grid, int row) { AlignVoucherRows(grid, row, row); }

void AppendVoucherTotals(grid::GridModel& grid) {
  double debit = 0;
  double credit = 0;
  // Starts below the fixed header row and parses each amount back from its shown text.
  for (int row = grid.fixedRows(); row < grid.rowCount(); ++row) {
    debit += text::ParseAmountText(grid.cellText(row, VoucherDebit));
    credit += text::ParseAmountText(grid.cellText(row, VoucherCredit));
  }
  AppendVoucherTotals(grid, debit, credit);
}

void AppendVoucherTotals(grid::GridModel& grid, double debit, double credit) {
  grid.insertRow();
  // The totals row is written at the last row after the insert.
  const int row = grid.rowCount() - 1;
  AlignVoucherRow(grid, row);
  // Date and summary merge so the label spans both columns.
  grid.mergeBlock(row, VoucherDate, row, VoucherSummary);
  grid.setCellText(row, VoucherDate, QStringLiteral("合      计"));
  grid.setCellText(row, VoucherDebit, text::GroupedAmountText(debit));
  grid.setCellText(row, VoucherCredit, text::GroupedAmountText(credit));
}

const QDate& VoucherLineTexts::date(double days) {
  // Equal day numbers give equal dates; a NaN never equals and is made anew.
  if (!dated_ || days != days_) {
    dated_ = true;
    days_ = days;
    date_ = text::DateFromOleDays(days);
    dateText_ = grid_.shareText(text::ShortDateText(date_));
    voucherPrefix_ = text::VoucherNumberPrefix(date_);
  }
  return date_;
}

namespace {

std::size_t SeenSlot(const char* data, std::size_t count) {
  // Scrambles the pointer, keeps the bits from 40 up and masks with count-1; the mask reaches
  // every slot only when count is a power of two, as 4096 and 32768 are.
  return std::size_t((reinterpret_cast<std::uintptr_t>(data) * 0x9e3779b97f4a7c15ull) >> 40) &
         (count - 1);
}

}  // namespace

const VoucherLineTexts::Account& VoucherLineTexts::account(const jet::RecordSet& lines,
                                                           int codeField) {
  // Keyed by the bytes the result holds, so a code seen before costs no
  // QString; any other field type keys by its text, which is what it shows.
  const std::optional<QByteArrayView> bytes = lines.utf8(codeField);
  Seen* seen = nullptr;
  if (bytes) {
    if (seenAccounts_.empty()) seenAccounts_.resize(SeenAccountSlots);
    seen = &seenAccounts_[SeenSlot(bytes->data(), SeenAccountSlots)];
    // A hit needs the same pointer, size and field; another code landing in this slot just misses
    // and overwrites it below.
    if (seen->data == bytes->data() && seen->size == bytes->size() && seen->field == codeField)
      return accounts_[std::size_t(seen->index)];
  }
  // fromRawData does not copy, so this key only serves the lookup until the insert copies it.
  const QByteArray key = bytes ? QByteArray::fromRawData(bytes->data(), bytes->size())
                               : lines.text(codeField).toUtf8();
  // -1 marks a code not met yet; it then gets the next index in accounts_.
  int index = accountByCode_.value(key, -1);
  if (index < 0) {
    const QString code = lines.text(codeField);
    Account account;
    account.code = grid_.shareText(code);
    // Without names_ the name stays a default Shared.
    if (names_) account.name = grid_.shareText(names_->value(jet::FoldedText(code)));
    index = int(accounts_.size());
    accounts_.push_back(account);
    // The stored key owns its bytes: the result's buffer goes when it closes.
    accountByCode_.insert(QByteArray(key.constData(), key.size()), index);
  }
  // Only byte-keyed reads fill a slot; fields keyed by their text skip the slot cache.
  if (seen) *seen = Seen{bytes->data(), bytes->size(), codeField, index};
  return accounts_[std::size_t(index)];
}

const VoucherLineTexts::Shared& VoucherLineTexts::text(const jet::RecordSet& lines, int field) {
  const std::optional<QByteArrayView> bytes = lines.utf8(field);
  if (!bytes) {
    // Whole numbers use the per-value number cache; other values are cached by their text.
    if (const std::optional<qint64> value = lines.wholeNumber(field)) return number(*value);
    // Another number or a date: texts of few values down a listing.
    lines.readText(field, buffer_);
    return words_.text(buffer_);
  }
  if (seenTexts_.empty()) seenTexts_.resize(SeenTextSlots);
  Seen& seen = seenTexts_[SeenSlot(bytes->data(), SeenTextSlots)];
  if (seen.data == bytes->data() && seen.size == bytes->size() && seen.field == field)
    return texts_[std::size_t(seen.index)];
  lines.readText(field, buffer_);
  // Texts met once stay only while their place does.
  if (texts_.size() >= 2 * SeenTextSlots) {
    texts_.clear();
    seenTexts_.assign(SeenTextSlots, Seen{});
  }
  texts_.push_back(grid_.shareText(buffer_));
  // The slot is found again rather than reusing seen, because assign above invalidates references
  // into the table.
  seenTexts_[SeenSlot(bytes->data(), SeenTextSlots)] =
      Seen{bytes->data(), bytes->size(), field, int(texts_.size() - 1)};
  return texts_.back();
}

const SharedWords::Shared& SharedWords::text(const QString& text) {
  auto known = texts_.constFind(text);
  if (known != texts_.constEnd()) return *known;
  // Past 4096 distinct texts, a new one goes into loose_, which the next such call overwrites.
  if (texts_.size() >= MostTexts) {
    loose_ = grid_.shareText(text);
    return loose_;
  }
  return *texts_.insert(text, grid_.shareText(text));
}

const SharedWords::Shared& SharedWords::number(qint64 value) {
  // Negative values and values from 4096 up skip the table; e.g. 7 grows numbers_ to 8 entries and
  // fills entry 7 once.
  if (value < 0 || value >= MostNumbers) {
    loose_ = grid_.shareText(QString::number(value));
    return loose_;
  }
  if (std::size_t(value) >= numbers_.size()) numbers_.resize(std::size_t(value) + 1);
  std::optional<Shared>& known = numbers_[std::size_t(value)];
  if (!known) known = grid_.shareText(QString::number(value));
  return *known;
}

}  // namespace common
