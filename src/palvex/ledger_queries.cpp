#include "palvex/ledger_queries.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "jet/letter_case.h"
#include "palvex/sql_values.h"
#include "text/ledger_text.h"

namespace palvex {

namespace {

std::vector<PalvexAccount> readAccounts(jet::Connection& connection, const QString& sql,
                                        int limit = -1) {
  std::vector<PalvexAccount> accounts;
  jet::RecordSet records(connection);
  if (!records.open(sql)) return accounts;
  const int count = records.recordCount();
  records.first();
  for (int i = 0; i < count && (limit < 0 || int(accounts.size()) < limit); ++i) {
    const QString code = records.text(QStringLiteral("F_KMH"));
    if (!code.isEmpty()) accounts.push_back({code, records.text(QStringLiteral("F_KMM"))});
    records.next();
  }
  records.close();
  return accounts;
}

std::optional<PalvexAccount> firstAccount(jet::Connection& connection, const QString& sql) {
  auto accounts = readAccounts(connection, sql, 1);
  if (accounts.empty()) return std::nullopt;
  return accounts.front();
}

}  // namespace

QStringList ListPalvexAccountTexts(jet::Connection& connection) {
  QStringList texts;
  for (const auto& account :
       readAccounts(connection, QStringLiteral("select F_KMH,F_KMM from t_gakm order by F_KMH")))
    texts << text::AccountText(account.code, account.name);
  return texts;
}

std::optional<PalvexAccount> FindPalvexAccountByPrefix(jet::Connection& connection,
                                                       const QString& code) {
  return firstAccount(connection, "select F_KMH,F_KMM from t_gakm where F_KMH like " +
                                      PrefixPattern(code) + " order by F_KMH");
}

std::optional<PalvexAccount> FindPalvexAccount(jet::Connection& connection, const QString& code) {
  return firstAccount(
      connection, "select F_KMH,F_KMM from t_gakm where F_KMH=" + Quoted(code) + " order by F_KMH");
}

std::vector<PalvexAccount> SearchPalvexAccounts(jet::Connection& connection, const QString& text) {
  return readAccounts(connection, "select F_KMH,F_KMM from t_gakm where (F_KMH like " +
                                      ContainsPattern(text) + " or F_KMM like " +
                                      ContainsPattern(text) + ") order by F_KMH");
}

PalvexAccountTotals ReadPalvexAccountTotals(jet::Connection& connection, const QString& code) {
  PalvexAccountTotals totals;
  jet::RecordSet records(connection);
  if (!records.open("select * from T_KMHZ where F_KMH=" + Quoted(code) + " order by F_KMH"))
    return totals;
  if (records.recordCount() > 0) {
    records.first();
    totals.found = true;
    totals.directionWord = records.text(QStringLiteral("F_NCFH"));
    totals.openingBalance = records.number(QStringLiteral("F_NCY"));
    for (int m = 1; m <= 12; ++m) {
      totals.monthDebit[m] = records.number(QStringLiteral("F_JHJ") + QString::number(m));
      totals.monthCredit[m] = records.number(QStringLiteral("F_DHJ") + QString::number(m));
    }
  }
  records.close();
  return totals;
}

namespace {

// A text as the engine's equality on a text column matches it: letters
// A to Z without regard to case, everything else as it stands.
QString EngineTextKey(const QString& text) {
  QString key = text;
  for (QChar& c : key)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
  return key;
}

}  // namespace

PalvexAccountTotalsTable::PalvexAccountTotalsTable(jet::Connection& connection) {
  jet::RecordSet records(connection);
  if (!records.open(QStringLiteral("select * from T_KMHZ"))) return;
  auto field = [&](const QString& name) {
    for (int c = 0; c < records.fieldCount(); ++c)
      if (records.fieldName(c).compare(name, Qt::CaseInsensitive) == 0) return c;
    return -1;
  };
  const int code = field(QStringLiteral("F_KMH")), word = field(QStringLiteral("F_NCFH")),
            opening = field(QStringLiteral("F_NCY"));
  int debit[13], credit[13];
  for (int m = 1; m <= 12; ++m) {
    debit[m] = field(QStringLiteral("F_JHJ") + QString::number(m));
    credit[m] = field(QStringLiteral("F_DHJ") + QString::number(m));
  }
  // A code's first row counts, as the first record of its own statement
  // would; a row without a code matches no code.
  for (records.first(); !records.atEnd(); records.next()) {
    if (code < 0 || records.isNull(QStringLiteral("F_KMH"))) continue;
    const QString key = EngineTextKey(records.text(code));
    if (byCode_.contains(key)) continue;
    PalvexAccountTotals totals;
    totals.found = true;
    totals.directionWord = records.text(word);
    totals.openingBalance = records.number(opening);
    for (int m = 1; m <= 12; ++m) {
      totals.monthDebit[m] = records.number(debit[m]);
      totals.monthCredit[m] = records.number(credit[m]);
    }
    byCode_.insert(key, totals);
  }
}

PalvexAccountTotals PalvexAccountTotalsTable::totalsOf(const QString& code) const {
  return byCode_.value(EngineTextKey(code));
}

PalvexPeriodBalance PeriodBalance(const PalvexAccountTotals& totals, int month) {
  PalvexPeriodBalance period;
  for (int m = 1; m <= std::min(month, 12); ++m) {
    period.debit += totals.monthDebit[m];
    period.credit += totals.monthCredit[m];
  }
  period.closing = totals.directionWord == QStringLiteral("借")
                       ? totals.openingBalance + period.debit - period.credit
                       : totals.openingBalance + period.credit - period.debit;
  return period;
}

CumulativeTotals CumulativeTotalsOf(const PalvexAccountTotals& totals, int month) {
  CumulativeTotals cumulative;
  if (month < 1 || month > 12) return cumulative;
  for (int m = 1; m <= month; ++m) {
    cumulative.debit += totals.monthDebit[m];
    cumulative.credit += totals.monthCredit[m];
  }
  return cumulative;
}

std::optional<PalvexLineFields> OpenPalvexVoucherLines(jet::RecordSet& lines, const QString& code,
                                                       const QString& yearText, int month) {
  bool isYear = false;
  const int year = yearText.trimmed().toInt(&isYear);
  if (!isYear || year < 1 || month < 1 || month > 12) return std::nullopt;
  const QString sql = "select * from T_GAPD1 where F_KMH like " + PrefixPattern(code) +
                      " and F_FDATE between " + text::AccessDateLiteral(year, month, 1) + " and " +
                      text::AccessDateLiteral(year, month, text::LastDayOfMonth(year, month)) +
                      " order by F_FDATE,F_ZH,F_XH";
  if (!lines.open(sql)) return std::nullopt;
  // Fields found once by name, then read by position down the listing.
  PalvexLineFields fields;
  fields.date = lines.fieldIndex(QStringLiteral("F_FDATE"));
  fields.summary = lines.fieldIndex(QStringLiteral("f_zy"));
  fields.debit = lines.fieldIndex(QStringLiteral("F_JIE"));
  fields.credit = lines.fieldIndex(QStringLiteral("F_DAI"));
  fields.voucher = lines.fieldIndex(QStringLiteral("F_ZH"));
  return fields;
}

void PalvexLineTexts::write(int row, const jet::RecordSet& lines, const PalvexLineFields& fields) {
  const common::LedgerRowWriter::Date& date = rows_.date(lines.date(fields.date));
  rows_.setText(row, columns_.month, date.month);
  rows_.setText(row, columns_.day, date.day);
  if (!voucher_.same(lines, fields.voucher)) {
    // The id as the result holds it: its last four characters are its last
    // four bytes when those are ASCII.
    const std::optional<QByteArrayView> bytes = lines.utf8(fields.voucher);
    const QByteArrayView tail = bytes ? bytes->last(std::min<qsizetype>(bytes->size(), 4)) : "";
    if (bytes && std::all_of(tail.begin(), tail.end(), [](char b) { return (b & 0x80) == 0; })) {
      category_ = rows_.share(categories_.LookupVoucherCategoryUtf8(*bytes));
      number_ = rows_.store(QString::fromLatin1(tail));
    } else {
      const QString id = lines.text(fields.voucher);
      category_ = rows_.share(categories_.LookupVoucherCategory(id));
      number_ = rows_.store(id.right(4));
    }
  }
  rows_.setText(row, columns_.category, category_);
  rows_.setText(row, columns_.number, number_);
  rows_.setText(row, columns_.summary, rows_.text(lines, fields.summary));
}

namespace {

// "F_ZH=" compares the texts as the engine does: the hash and the test of
// the voucher index follow it.
std::uint64_t foldedHash(QByteArrayView bytes) {
  return jet::FoldedHash(bytes.data(), std::size_t(bytes.size()));
}

bool sameFolded(QByteArrayView a, QByteArrayView b) {
  return jet::CompareFolded(a.data(), std::size_t(a.size()), b.data(), std::size_t(b.size())) == 0;
}

// Past this many vouchers looked up one by one, the year's vouchers are
// indexed at once: a busy account's year names thousands of them.
constexpr int kLookupsBeforeBulk = 256;
// The voucher index keeps the top of each hash beside the entry, so that a
// probe compares ids only when they agree.
// Eight bits of tag and 24 of entry: a year's voucher table is far below 16
// million rows, and a bigger one is looked up one by one.
constexpr std::uint32_t kTagBits = 0xFF000000u;
constexpr int kMostRows = 0xFFFFFE;
std::uint32_t tagOf(std::uint64_t hash) { return std::uint32_t(hash >> 32) & kTagBits; }

const QString kVoucherTable = QStringLiteral("T_GAPD");

}  // namespace

// A copy of each voucher's id and its first row's category, apart from the
// table: a lookup reads one entry beside the hash slot instead of the
// voucher's row through the result, the table's offsets and its texts.
struct VoucherCategoryLookup::Index {
  struct Entry {
    std::uint32_t begin, size;  // of the id in `ids`
    std::uint32_t category;     // in `categories`
  };
  std::vector<std::uint32_t> hashSlots;  // open addressing: hash tag, 1 + entry
  std::vector<Entry> entries;
  std::string ids;
  std::vector<QString> categories;  // as the category field reads as text
  // Whether each voucher's id sorts after the one before, as the package
  // numbers them: a ledger's vouchers, met in number order, are then found
  // near the one found last instead of by a probe anywhere in the index.
  bool ascending = true;

  QByteArrayView idOf(const Entry& e) const { return {ids.data() + e.begin, qsizetype(e.size)}; }
};

namespace {

// The indexes of the years built last, by the version of the voucher
// table's rows: a ledger built again (another account over the same years)
// finds each year's index made.
struct KnownIndex {
  std::uint64_t version = 0;
  std::shared_ptr<const VoucherCategoryLookup::Index> index;
};
constexpr std::size_t kKnownIndexes = 16;
std::mutex gKnownIndexesMutex;
std::deque<KnownIndex>& KnownIndexes() {
  static std::deque<KnownIndex> known;
  return known;
}

}  // namespace

bool VoucherCategoryLookup::adoptKnownIndex() {
  const std::uint64_t version = connection_.tableVersion(kVoucherTable);
  if (version == 0) return false;
  std::lock_guard<std::mutex> lock(gKnownIndexesMutex);
  const auto& all = KnownIndexes();
  const auto it = std::find_if(all.begin(), all.end(),
                               [&](const KnownIndex& k) { return k.version == version; });
  if (it == all.end()) return false;
  index_ = it->index;
  return true;
}

bool VoucherCategoryLookup::readAllVouchers() {
  const std::uint64_t version = connection_.tableVersion(kVoucherTable);
  jet::RecordSet all(connection_);
  if (!all.open(QStringLiteral("select * from T_GAPD"))) return false;
  const int idField = all.fieldIndex(QStringLiteral("F_ZH"));
  const int categoryField = all.fieldIndex(QStringLiteral("F_ZI"));
  const int rows = all.recordCount();
  if (idField < 0 || categoryField < 0 || rows > kMostRows) return false;
  auto index = std::make_shared<Index>();
  std::size_t size = 16;
  while (size * 2 < std::size_t(rows) * 3) size *= 2;  // at most two thirds full
  index->hashSlots.assign(size, 0);
  // A year has a few categories: each is read as text once.
  QHash<QByteArray, std::uint32_t> textCategories;
  QHash<QString, std::uint32_t> otherCategories;  // NULL, or a category of another type
  auto categoryOf = [&]() -> std::uint32_t {
    if (const std::optional<QByteArrayView> bytes = all.utf8(categoryField)) {
      const auto known =
          textCategories.constFind(QByteArray::fromRawData(bytes->data(), bytes->size()));
      if (known != textCategories.constEnd()) return *known;
      index->categories.push_back(all.text(categoryField));
      return textCategories[bytes->toByteArray()] = std::uint32_t(index->categories.size() - 1);
    }
    const QString text = all.text(categoryField);
    const auto known = otherCategories.constFind(text);
    if (known != otherCategories.constEnd()) return *known;
    index->categories.push_back(text);
    return otherCategories[text] = std::uint32_t(index->categories.size() - 1);
  };
  // Rows in the table's order: the first of a voucher's rows names it, as
  // the first row of its own lookup would.
  for (all.first(); !all.atEnd(); all.next()) {
    const std::optional<QByteArrayView> id = all.utf8(idField);
    if (!id && all.isNull(idField)) continue;  // equal to nothing
    // A number or a text holding a NUL compares by other rules: such tables
    // are looked up one by one.
    if (!id || id->contains('\0')) return false;
    const std::uint64_t h = foldedHash(*id);
    const std::uint32_t tag = tagOf(h);
    for (std::size_t s = h & (size - 1);; s = (s + 1) & (size - 1)) {
      std::uint32_t& slot = index->hashSlots[s];
      if (slot == 0) {
        if (index->ascending && !index->entries.empty() &&
            jet::CompareFolded(index->ids.data() + index->entries.back().begin,
                               index->entries.back().size, id->data(),
                               std::size_t(id->size())) >= 0)
          index->ascending = false;
        index->entries.push_back(
            {std::uint32_t(index->ids.size()), std::uint32_t(id->size()), categoryOf()});
        index->ids.append(id->data(), std::size_t(id->size()));
        slot = tag | std::uint32_t(index->entries.size());
        break;
      }
      if ((slot & kTagBits) != tag) continue;
      if (sameFolded(index->idOf(index->entries[(slot & ~kTagBits) - 1]), *id)) break;
    }
  }
  index_ = index;
  if (version != 0 && connection_.tableVersion(kVoucherTable) == version) {
    std::lock_guard<std::mutex> lock(gKnownIndexesMutex);
    auto& known = KnownIndexes();
    known.push_front({version, std::move(index)});
    if (known.size() > kKnownIndexes) known.pop_back();
  }
  return true;
}

QString VoucherCategoryLookup::categoryWord(const QString& category) {
  auto known = categoryWords_.constFind(category);
  if (known == categoryWords_.constEnd()) {
    QString word;
    jet::RecordSet records(connection_);
    if (records.open("select F_PZLB from T_PZLB where F_xuanze=-1 and F_LBH=" + Quoted(category))) {
      if (records.recordCount() > 0) {
        records.first();
        word = records.text(QStringLiteral("F_PZLB"));
      }
      records.close();
    }
    known = categoryWords_.insert(category, word);
  }
  return *known;
}

QString VoucherCategoryLookup::LookupVoucherCategory(const QString& voucherId) {
  if (looked_ && voucherId == lastVoucher_) return lastWord_;
  lastWord_ = lookUp(voucherId);
  lastVoucher_ = voucherId;
  looked_ = true;
  return lastWord_;
}

QString VoucherCategoryLookup::LookupVoucherCategoryUtf8(QByteArrayView voucherId) {
  if (indexed()) return indexedWord(voucherId);
  return LookupVoucherCategory(QString::fromUtf8(voucherId));
}

bool VoucherCategoryLookup::indexed() {
  if (!askedForKnownIndex_) {
    askedForKnownIndex_ = true;
    if (adoptKnownIndex()) bulk_ = Bulk::Read;
  }
  return bulk_ == Bulk::Read;
}

QString VoucherCategoryLookup::lookUp(const QString& voucherId) {
  if (indexed()) return indexedWord(voucherId.toUtf8());
  const auto known = words_.constFind(voucherId);
  if (known != words_.constEnd()) return *known;
  if (bulk_ == Bulk::NotYet && ++misses_ > kLookupsBeforeBulk) {
    bulk_ = readAllVouchers() ? Bulk::Read : Bulk::Refused;
    if (bulk_ == Bulk::Read) return indexedWord(voucherId.toUtf8());
  }
  QString word;
  jet::RecordSet records(connection_);
  if (records.open("select F_ZI from T_GAPD where F_ZH=" + Quoted(voucherId))) {
    const bool found = records.recordCount() > 0;
    QString category;
    if (found) {
      records.first();
      category = records.text(QStringLiteral("F_ZI"));
    }
    records.close();
    if (found) word = categoryWord(category);
  }
  words_.insert(voucherId, word);
  return word;
}

QString VoucherCategoryLookup::wordOf(std::uint32_t category) {
  const Index& index = *index_;
  if (indexWords_.size() < index.categories.size()) indexWords_.resize(index.categories.size());
  std::optional<QString>& word = indexWords_[category];
  if (!word) word = categoryWord(index.categories[category]);
  return *word;
}

QString VoucherCategoryLookup::indexedWord(QByteArrayView voucherId) {
  const Index& index = *index_;
  if (index.ascending && !index.entries.empty()) {
    // Galloping from the voucher found last, either way, then halving.
    const std::size_t count = index.entries.size();
    auto order = [&](std::size_t i) {
      const QByteArrayView id = index.idOf(index.entries[i]);
      return jet::CompareFolded(id.data(), std::size_t(id.size()), voucherId.data(),
                                std::size_t(voucherId.size()));
    };
    std::size_t at = std::min(near_, count - 1);
    const int here = order(at);
    std::size_t lo, hi;  // the voucher, if any, is the first of [lo, hi) not below it
    if (here == 0) {
      lo = hi = at;
    } else if (here < 0) {
      lo = at + 1;
      hi = lo;
      for (std::size_t step = 1; hi < count && order(hi) < 0; step *= 2) {
        lo = hi + 1;
        hi = std::min(count, hi + step);
      }
    } else {
      hi = at;
      lo = at;
      for (std::size_t step = 1; lo > 0;) {
        const std::size_t probe = lo > step ? lo - step : 0;
        if (order(probe) < 0) {
          lo = probe + 1;
          break;
        }
        hi = probe;
        lo = probe;
        step *= 2;
      }
    }
    while (lo < hi) {
      const std::size_t m = lo + (hi - lo) / 2;
      if (order(m) < 0)
        lo = m + 1;
      else
        hi = m;
    }
    if (lo >= count || order(lo) != 0) return {};
    near_ = lo;
    return wordOf(index.entries[lo].category);
  }
  const std::size_t size = index.hashSlots.size();
  const std::uint64_t h = foldedHash(voucherId);
  for (std::size_t s = h & (size - 1); index.hashSlots[s] != 0; s = (s + 1) & (size - 1)) {
    if ((index.hashSlots[s] & kTagBits) != tagOf(h)) continue;
    const Index::Entry& entry = index.entries[(index.hashSlots[s] & ~kTagBits) - 1];
    if (!sameFolded(index.idOf(entry), voucherId)) continue;
    return wordOf(entry.category);
  }
  return {};
}

void FormatAmountColumns(grid::GridModel& grid, std::initializer_list<int> columns) {
  for (int row = 1; row < grid.rowCount(); ++row) {
    for (int column : columns) {
      const QString cell = grid.cellText(row, column);
      if (cell.isEmpty()) continue;  // half of all amount cells: nothing to group
      const QString grouped = text::GroupAmountCell(cell);
      if (grouped != cell) grid.setCellText(row, column, grouped);
    }
  }
}

QString GroupedAmountCell(double x) {
  // Grouping the plain text of an amount below 10^13 gives its grouped text.
  return std::fabs(x) < 1e13 ? text::GroupedAmountText(x)
                             : text::GroupAmountCell(text::AmountText(x));
}

QString GroupedLineCell(double x) {
  return text::IsZeroAmount(x) ? QString() : GroupedAmountCell(x);
}

QStringView GroupedAmountCell(double x, text::AmountRoom& room) {
  if (std::fabs(x) < 1e13) return text::GroupedAmountText(x, room);
  room.big = GroupedAmountCell(x);
  return room.big;
}

QStringView GroupedLineCell(double x, text::AmountRoom& room) {
  return text::IsZeroAmount(x) ? QStringView() : GroupedAmountCell(x, room);
}

void SetLedgerStripes(grid::GridModel& grid) {
  grid.setRowStripes(1, grid::White, grid::StripeGreen);
}

}  // namespace palvex
