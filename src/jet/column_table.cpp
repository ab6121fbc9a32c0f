#include "jet/column_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <type_traits>

#include "jet/letter_case.h"
#include "platform/memory.h"

namespace jet {
namespace {

// Texts compare as the connection's NOCASE does (letter_case.h).
int compareNoCase(const char* a, std::size_t na, const char* b, std::size_t nb) {
  return CompareFolded(a, na, b, nb);
}

int compareBinary(const char* a, std::size_t na, const char* b, std::size_t nb) {
  const int r = std::memcmp(a, b, std::min(na, nb));
  if (r != 0) return r < 0 ? -1 : 1;
  return na < nb ? -1 : na > nb ? 1 : 0;
}

template <typename T>
int sign(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// A value to compare rows with: from a statement, or a bound made from one.
struct Probe {
  int type = SQLITE_NULL;
  std::int64_t i = 0;
  double d = 0;
  const char* p = nullptr;
  std::size_t n = 0;

  static Probe of(sqlite3_value* v) {
    Probe probe;
    probe.type = sqlite3_value_type(v);
    switch (probe.type) {
      case SQLITE_INTEGER:
        probe.i = sqlite3_value_int64(v);
        break;
      case SQLITE_FLOAT:
        probe.d = sqlite3_value_double(v);
        break;
      case SQLITE_TEXT:
        probe.p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        probe.n = std::size_t(sqlite3_value_bytes(v));
        break;
      case SQLITE_BLOB:
        probe.p = static_cast<const char*>(sqlite3_value_blob(v));
        probe.n = std::size_t(sqlite3_value_bytes(v));
        break;
      default:
        break;
    }
    if (!probe.p) probe.p = "";
    return probe;
  }
};

constexpr double kExactInteger = 9007199254740992.0;  // 2^53

// Gives a vector's memory back: assigning an empty one would keep it.
template <typename T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// Merges the runs of `rows` that each start at one of `runs` (the first
// at 0) and are each in order by `before`, a strict order. Only the part of
// two runs that interleaves moves: a line entered late moves alone.
template <typename Before>
void MergeRuns(std::vector<std::uint32_t>* rows, std::vector<std::size_t> runs, Before before) {
  runs.push_back(rows->size());
  for (std::size_t width = 1; width + 1 < runs.size(); width *= 2)
    for (std::size_t i = 0; i + width + 1 < runs.size(); i += 2 * width) {
      auto first = rows->begin() + std::ptrdiff_t(runs[i]);
      auto middle = rows->begin() + std::ptrdiff_t(runs[i + width]);
      auto last = rows->begin() + std::ptrdiff_t(runs[std::min(i + 2 * width, runs.size() - 1)]);
      first = std::upper_bound(first, middle, *middle, before);
      last = std::lower_bound(middle, last, *(middle - 1), before);
      std::inplace_merge(first, middle, last, before);
    }
}

// One stable counting sort of `items` by `rank[item]` (reversed when
// `descending`), through `next`, which must hold as many.
void SortByRanks(std::vector<std::uint32_t>* items, std::vector<std::uint32_t>* next,
                 const std::vector<std::uint32_t>& rank, bool descending) {
  const std::uint32_t most = rank.empty() ? 0 : *std::max_element(rank.begin(), rank.end());
  auto key = [&](std::uint32_t i) { return descending ? most - rank[i] : rank[i]; };
  std::vector<std::uint32_t> start(std::size_t(most) + 2, 0);
  for (std::uint32_t i : *items) ++start[key(i) + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  for (std::uint32_t i : *items) (*next)[start[key(i)]++] = i;
  items->swap(*next);
}

}  // namespace

namespace {
std::uint64_t NewVersion() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}
}  // namespace

ColumnTable::ColumnTable(std::vector<Kind> kinds, std::size_t expectedRows)
    : expected_(expectedRows), version_(NewVersion()) {
  columns_.reserve(kinds.size());
  for (Kind k : kinds) {
    Column c;
    c.kind = k;
    c.nulls.reserve(expectedRows / 64 + 1);
    switch (k) {
      case Kind::Int:
        c.ints.reserve(expectedRows);
        break;
      case Kind::Real:
      case Kind::Date:
        c.reals.reserve(expectedRows);
        break;
      case Kind::Text:
        // Codes, months and summaries repeat: each distinct text is kept
        // once until the column proves mostly distinct.
        c.dictionary = true;
        c.ids.reserve(expectedRows);
        c.hashSlots.assign(1024, 0);
        break;
      default:
        c.ends.reserve(expectedRows);
    }
    platform::PreferHugePages(c.ints.data(), c.ints.capacity() * sizeof(std::int32_t));
    platform::PreferHugePages(c.reals.data(), c.reals.capacity() * sizeof(double));
    platform::PreferHugePages(c.ids.data(), c.ids.capacity() * sizeof(std::uint32_t));
    platform::PreferHugePages(c.ends.data(), c.ends.capacity() * sizeof(std::uint32_t));
    columns_.push_back(std::move(c));
  }
}

void ColumnTable::setNullBit(Column& c, bool null) {
  const std::size_t word = rows_ / 64;
  if (c.nulls.size() <= word) c.nulls.resize(word + 1, 0);
  if (null) c.nulls[word] |= std::uint64_t(1) << (rows_ % 64);
}

void ColumnTable::putNull(int column) {
  Column& c = columns_[std::size_t(column)];
  setNullBit(c, true);
  switch (c.kind) {
    case Kind::Int:
      c.ints.push_back(0);
      break;
    case Kind::Real:
    case Kind::Date:
      c.reals.push_back(0);
      break;
    default:
      if (c.dictionary)
        c.ids.push_back(0);
      else
        appendValue(c, "", 0);
  }
}

namespace {
std::uint64_t hashBytes(const char* p, std::size_t n) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    h = (h ^ chunk) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  h = (h ^ tail) * 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}
}  // namespace

// The hash keeps, beside each value's number, the top of its hash, so that
// a probe compares bytes only when those agree.
void ColumnTable::addDistinct(Column& c, const char* data, std::size_t size) {
  const std::uint64_t h = hashBytes(data, size);
  const std::uint64_t tag = h & 0xFFFFFFFF00000000ull;
  std::size_t mask = c.hashSlots.size() - 1;
  std::size_t slot = h & mask;
  for (;; slot = (slot + 1) & mask) {
    const std::uint64_t held = c.hashSlots[slot];
    if (held == 0) break;
    if ((held & 0xFFFFFFFF00000000ull) != tag) continue;
    const std::uint32_t id = std::uint32_t(held) - 1;
    const auto [p, n] = entry(c, id);
    if (n == size && std::memcmp(p, data, size) == 0) {
      c.ids.push_back(id);
      return;
    }
  }
  appendValue(c, data, size);
  c.hashSlots[slot] = tag | std::uint32_t(c.ends.size());
  c.ids.push_back(std::uint32_t(c.ends.size() - 1));
  if (c.ends.size() * 2 > c.hashSlots.size()) {
    std::vector<std::uint64_t> wider(c.hashSlots.size() * 2, 0);
    mask = wider.size() - 1;
    for (std::uint64_t held : c.hashSlots) {
      if (held == 0) continue;
      const auto [p, n] = entry(c, std::uint32_t(held) - 1);
      std::size_t s = hashBytes(p, n) & mask;
      while (wider[s]) s = (s + 1) & mask;
      wider[s] = held;
    }
    c.hashSlots = std::move(wider);
  }
}

// A column of mostly distinct texts is kept a value per row: the ids and
// the hash would only add to it.
void ColumnTable::undoDictionary(Column& c) {
  std::string bytes;
  std::vector<std::uint32_t> ends;
  bytes.reserve(c.bytes.size() / std::max<std::size_t>(c.ends.size(), 1) * expected_ * 9 / 8);
  ends.reserve(std::max(expected_, c.ids.size()));
  for (std::size_t r = 0; r < c.ids.size(); ++r) {
    const bool null = (c.nulls[r / 64] >> (r % 64)) & 1;
    const auto [p, n] = null ? std::pair<const char*, std::size_t>("", 0) : entry(c, c.ids[r]);
    bytes.append(p, n);
    ends.push_back(std::uint32_t(bytes.size()));
    bytes.push_back('\0');
  }
  c.bytes = std::move(bytes);
  c.ends = std::move(ends);
  c.ids.release();
  release(c.hashSlots);
  c.dictionary = false;
}

void ColumnTable::finishLoad() {
  for (Column& c : columns_) {
    release(c.hashSlots);
    if (c.kind == Kind::Date) pack(c, 1);
    if (c.kind == Kind::Real) pack(c, 100);
    c.ids.shrink_to_fit();
    c.ids.narrow();
    c.ints.narrow();
    c.ends.narrow();
    // A column without NULLs keeps no bits: isNull takes a row past them for not NULL.
    if (std::all_of(c.nulls.begin(), c.nulls.end(), [](std::uint64_t w) { return w == 0; }))
      release(c.nulls);
    // Distinct texts grow their bytes by doubling: up to half may be spare.
    if (c.bytes.capacity() > c.bytes.size() + c.bytes.size() / 8) c.bytes.shrink_to_fit();
  }
}

// Days without a time, and amounts in whole cents, are kept as 32-bit
// integers where that gives back the exact double; the few others (an
// opening balance of billions, a time of day) are kept aside by row.
void ColumnTable::pack(Column& c, int scale) {
  std::vector<std::int32_t> packed(c.reals.size());
  std::vector<std::pair<std::uint32_t, double>> aside;
  for (std::size_t r = 0; r < c.reals.size(); ++r) {
    const double v = c.reals[r];
    const double scaled = std::nearbyint(v * scale);
    bool fits = std::fabs(scaled) < 2147483647.0;
    if (fits) {
      const double back = double(std::int32_t(scaled)) / scale;
      fits = std::memcmp(&back, &v, sizeof v) == 0;
    }
    if (fits) {
      packed[r] = std::int32_t(scaled);
    } else {
      if (aside.size() >= c.reals.size() / 16) return;  // not worth it
      packed[r] = kAside;
      aside.push_back({std::uint32_t(r), v});
    }
  }
  c.ints = std::move(packed);
  c.aside = std::move(aside);
  release(c.reals);
  c.scale = scale;
}

void ColumnTable::putInt(int column, std::int32_t value) {
  Column& c = columns_[std::size_t(column)];
  if (c.kind != Kind::Int) return putReal(column, value);
  setNullBit(c, false);
  c.ints.push_back(value);
}

void ColumnTable::putReal(int column, double value) {
  Column& c = columns_[std::size_t(column)];
  if (std::isnan(value)) return putNull(column);  // SQLite keeps no NaN either
  setNullBit(c, false);
  c.reals.push_back(value);
}

// Each value is followed by a NUL, so that SQLite takes a text as it lies
// instead of copying it to end it.
void ColumnTable::appendValue(Column& c, const char* data, std::size_t size) {
  c.bytes.append(data, size);
  c.ends.push_back(std::uint32_t(c.bytes.size()));
  c.bytes.push_back('\0');
}

void ColumnTable::putBytes(int column, const char* data, std::size_t size) {
  Column& c = columns_[std::size_t(column)];
  setNullBit(c, false);
  if (!c.holdsNul && std::memchr(data, 0, size)) c.holdsNul = true;
  if (c.dictionary) {
    addDistinct(c, data, size);
    // Checked at 8,192 rows, 16,384...: a column of unique codes leaves the
    // dictionary early, while a chart's few thousand account codes, nearly
    // all distinct among the first thousand lines, stay.
    const std::size_t seen = rows_ + 1;
    if (seen >= 8192 && (seen & (seen - 1)) == 0 && c.ends.size() * 3 > seen * 2) undoDictionary(c);
    return;
  }
  if (c.bytes.size() + size > c.bytes.capacity() && rows_ >= 256) {
    // Grown to what the rows so far foretell for the whole table: doubling
    // would copy and touch fresh memory many times over.
    const std::size_t foretold =
        c.bytes.size() / rows_ * std::max(expected_, rows_ + 1) * 9 / 8 + size;
    platform::GrowForFilling(c.bytes, size + 1, foretold);
  }
  appendValue(c, data, size);
}

double ColumnTable::asideOf(const Column& c, std::uint32_t row) {
  const auto at = std::lower_bound(c.aside.begin(), c.aside.end(), row,
                                   [](const auto& e, std::uint32_t r) { return e.first < r; });
  return at->second;
}

std::int32_t ColumnTable::intValue(int column, std::uint32_t row) const {
  return columns_[std::size_t(column)].ints[row];
}

double ColumnTable::realValue(int column, std::uint32_t row) const {
  return realOf(columns_[std::size_t(column)], row);
}

std::pair<const char*, std::size_t> ColumnTable::bytesValue(int column, std::uint32_t row) const {
  const Column& c = columns_[std::size_t(column)];
  return entry(c, c.dictionary ? c.ids[row] : row);
}

std::int64_t ColumnTable::maxInt(int column) const {
  std::int64_t best = 0;
  bool any = false;
  for (std::uint32_t r = 0; r < rows_; ++r)
    if (!isNull(column, r) && (!any || intValue(column, r) > best)) {
      best = intValue(column, r);
      any = true;
    }
  return best;
}

bool ColumnTable::isDeleted(std::uint32_t row) const {
  const std::size_t word = row / 64;
  return word < deleted_.size() && (deleted_[word] >> (row % 64) & 1);
}

void ColumnTable::markDeleted(std::uint32_t row) {
  if (row >= rows_ || isDeleted(row)) return;
  if (deleted_.size() <= row / 64) deleted_.resize(row / 64 + 1, 0);
  deleted_[row / 64] |= std::uint64_t(1) << (row % 64);
  journal_.push_back(row);
  version_ = NewVersion();
}

void ColumnTable::rollbackJournal(std::size_t to) {
  if (journal_.size() > to) version_ = NewVersion();
  while (journal_.size() > to) {
    const std::uint32_t row = journal_.back();
    journal_.pop_back();
    deleted_[row / 64] &= ~(std::uint64_t(1) << (row % 64));
  }
}

std::size_t ColumnTable::memoryUse() const {
  std::size_t total = sizeof *this + deleted_.capacity() * 8 + journal_.capacity() * 4;
  for (const Column& c : columns_)
    total += c.ints.memoryUse() + c.reals.capacity() * 8 + c.ends.memoryUse() +
             c.aside.capacity() * 16 + c.bytes.capacity() + c.ids.memoryUse() +
             c.hashSlots.capacity() * 8 + c.nulls.capacity() * 8 + c.sorted.capacity() * 4 +
             c.valueRanks.capacity() * 4 + c.sampled.capacity() * 4;
  for (const auto& [keys, rows] : orders_) total += rows.capacity() * 4 + keys.size() * 4;
  for (const auto& [keys, places] : places_) total += places.capacity() * 4 + keys.size() * 4;
  return total;
}

int ColumnTable::compareRows(int column, std::uint32_t a, std::uint32_t b) const {
  const bool na = isNull(column, a), nb = isNull(column, b);
  if (na || nb) return na == nb ? 0 : na ? -1 : 1;
  const Column& c = columns_[std::size_t(column)];
  switch (c.kind) {
    case Kind::Int:
      return sign(c.ints[a], c.ints[b]);
    case Kind::Real:
    case Kind::Date:
      return sign(realOf(c, a), realOf(c, b));
    case Kind::Text:
    case Kind::Blob: {
      const auto [pa, la] = bytesValue(column, a);
      const auto [pb, lb] = bytesValue(column, b);
      return c.kind == Kind::Text ? compareNoCase(pa, la, pb, lb) : compareBinary(pa, la, pb, lb);
    }
  }
  return 0;
}

bool ColumnTable::sameValue(int column, std::uint32_t a, std::uint32_t b) const {
  const Column& c = columns_[std::size_t(column)];
  if (c.dictionary && c.valueRanks.size() == c.ends.size() && !isNull(column, a) &&
      !isNull(column, b))
    return c.ids[a] == c.ids[b] || c.valueRanks[c.ids[a]] == c.valueRanks[c.ids[b]];
  return compareRows(column, a, b) == 0;
}

bool ColumnTable::compare(int column, std::uint32_t row, sqlite3_value* value, int* result) const {
  const Probe probe = Probe::of(value);
  const Column& c = columns_[std::size_t(column)];
  if (isNull(column, row)) {
    *result = -1;  // NULL sorts first
    return probe.type != SQLITE_NULL;
  }
  switch (c.kind) {
    case Kind::Int:
    case Kind::Real:
    case Kind::Date: {
      const double mine = c.kind == Kind::Int ? double(c.ints[row]) : realOf(c, row);
      if (probe.type == SQLITE_INTEGER) {
        if (c.kind == Kind::Int) {
          *result = sign<std::int64_t>(c.ints[row], probe.i);
          return true;
        }
        if (std::fabs(double(probe.i)) >= kExactInteger) return false;
        *result = sign(mine, double(probe.i));
        return true;
      }
      if (probe.type != SQLITE_FLOAT) return false;
      *result = sign(mine, probe.d);
      return true;
    }
    case Kind::Text:
    case Kind::Blob: {
      if (probe.type != (c.kind == Kind::Text ? SQLITE_TEXT : SQLITE_BLOB)) return false;
      const auto [p, n] = bytesValue(column, row);
      *result = c.kind == Kind::Text ? compareNoCase(p, n, probe.p, probe.n)
                                     : compareBinary(p, n, probe.p, probe.n);
      return true;
    }
  }
  return false;
}

// A column's order is built once from ranks: each row's place among the
// column's distinct values (NULL 0). Texts are grouped by a hash of their
// folded bytes, so only the distinct values are sorted (a year's thousands
// of account codes, not its lines); a counting sort by rank then lists the
// rows, ties in row order. A dictionary column keeps the rank of each of
// its values; other columns' ranks are found again from the order.
// Whole numbers held as 32-bit integers (counts, days, amounts in cents)
// sort by two stable 16-bit passes over their offset from the least: ties
// stay in row order, as every order here keeps them.
bool ColumnTable::radixOrder(Column& c, int column) {
  const bool whole = c.kind == Kind::Int || (c.scale > 0 && c.aside.empty());
  if (!whole || c.ints.size() != rows_) return false;
  std::int32_t least = INT32_MAX;
  std::size_t nulls = 0;
  for (std::uint32_t r = 0; r < rows_; ++r) {
    if (isNull(column, r))
      ++nulls;
    else
      least = std::min(least, c.ints[r]);
  }
  auto key = [&](std::uint32_t r) { return std::uint32_t(std::int64_t(c.ints[r]) - least); };
  std::vector<std::uint32_t> rows, next(rows_ - nulls);
  rows.reserve(rows_ - nulls);
  c.sorted.clear();
  c.sorted.reserve(rows_);
  for (std::uint32_t r = 0; r < rows_; ++r) {
    if (isNull(column, r))
      c.sorted.push_back(r);
    else
      rows.push_back(r);
  }
  for (int shift : {0, 16}) {
    if (rows.empty()) break;
    std::vector<std::uint32_t> start(65537, 0);
    for (std::uint32_t r : rows) ++start[(key(r) >> shift & 0xFFFF) + 1];
    if (start[1 + (key(rows[0]) >> shift & 0xFFFF)] == rows.size()) continue;  // one bucket
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    for (std::uint32_t r : rows) next[start[key(r) >> shift & 0xFFFF]++] = r;
    rows.swap(next);
  }
  c.sortedNulls = nulls;
  c.sorted.insert(c.sorted.end(), rows.begin(), rows.end());
  return true;
}

// Rows stored in the column's order (lines by date, vouchers by number),
// but for a few entered late, are their own order but for those: the runs
// of the stored order merged, the texts' ranks counted along it.
bool ColumnTable::storedOrder(Column& c, int column) {
  const std::vector<int> key{column + 1};
  auto before = [&](std::uint32_t a, std::uint32_t b) { return compareByKeys(key, a, b) < 0; };
  const std::size_t fewRuns = 8 + rows_ / 4096;
  std::vector<std::size_t> runs{0};
  for (std::uint32_t r = 1; r < rows_; ++r)
    if (before(r, r - 1)) {
      runs.push_back(r);
      if (runs.size() > fewRuns) {
        inOrder_[key] = false;
        return false;
      }
    }
  inOrder_[key] = runs.size() == 1;
  c.sorted.resize(rows_);
  std::iota(c.sorted.begin(), c.sorted.end(), 0u);
  MergeRuns(&c.sorted, std::move(runs), before);
  std::uint32_t nulls = 0;
  while (nulls < rows_ && isNull(column, c.sorted[nulls])) ++nulls;
  c.sortedNulls = nulls;
  if (c.dictionary) {
    c.valueRanks.assign(c.ends.size(), 0);
    std::uint32_t distinct = 0;
    for (std::uint32_t i = nulls; i < rows_; ++i) {
      const std::uint32_t r = c.sorted[i], q = i > nulls ? c.sorted[i - 1] : r;
      if (i == nulls || (c.ids[q] != c.ids[r] && compareRows(column, q, r) != 0)) ++distinct;
      c.valueRanks[c.ids[r]] = distinct;
    }
  }
  return true;
}

void ColumnTable::buildOrder(int column) {
  Column& c = columns_[std::size_t(column)];
  if (storedOrder(c, column) || radixOrder(c, column)) return;
  std::vector<std::uint32_t> rank;
  std::uint32_t distinct = 0;
  // Texts holding a NUL compare oddly under NOCASE: they take the long way.
  const bool grouped = c.kind == Kind::Text && !c.holdsNul;
  if (grouped) {
    // The values to group: the dictionary's, or every row's.
    const std::size_t values = c.dictionary ? c.ends.size() : rows_;
    std::size_t slotCount = 16;
    while (slotCount < values * 2) slotCount *= 2;
    std::vector<std::uint32_t> table(slotCount, 0);  // 1 + index into `firsts`
    std::vector<std::uint32_t> firsts;               // a value of each class
    std::vector<std::uint32_t> classOf(values, 0);
    for (std::uint32_t v = 0; v < values; ++v) {
      if (!c.dictionary && isNull(column, v)) continue;
      const auto [p, n] = entry(c, v);
      const std::uint64_t h = FoldedHash(p, n);
      std::size_t slot = std::size_t(h ^ (h >> 29)) & (slotCount - 1);
      for (;; slot = (slot + 1) & (slotCount - 1)) {
        if (table[slot] == 0) {
          firsts.push_back(v);
          table[slot] = std::uint32_t(firsts.size());
          break;
        }
        const auto [q, m] = entry(c, firsts[table[slot] - 1]);
        if (compareNoCase(p, n, q, m) == 0) break;
      }
      classOf[v] = table[slot] - 1;
    }
    release(table);
    // Sort the classes by a value of each, as rows would sort.
    std::vector<std::uint32_t> byValue(firsts.size());
    std::iota(byValue.begin(), byValue.end(), 0u);
    std::vector<std::uint32_t> asRows(firsts.size());
    if (c.dictionary) {
      // sortByValue reads rows: give it a row holding each class's value.
      std::vector<std::uint32_t> rowOf(values, 0);
      for (std::uint32_t r = rows_; r-- > 0;)
        if (!isNull(column, r)) rowOf[c.ids[r]] = r;
      for (std::size_t i = 0; i < firsts.size(); ++i) asRows[i] = rowOf[firsts[i]];
    } else {
      asRows = firsts;
    }
    sortByValue(column, asRows, &byValue);
    std::vector<std::uint32_t> classRank(firsts.size(), 0);
    for (std::size_t i = 0; i < byValue.size(); ++i) classRank[byValue[i]] = std::uint32_t(i + 1);
    distinct = std::uint32_t(firsts.size());
    if (c.dictionary) {
      c.valueRanks.assign(values, 0);
      for (std::uint32_t v = 0; v < values; ++v) c.valueRanks[v] = classRank[classOf[v]];
    } else {
      rank.assign(rows_, 0);
      for (std::uint32_t r = 0; r < rows_; ++r)
        if (!isNull(column, r)) rank[r] = classRank[classOf[r]];
    }
  } else {
    std::vector<std::uint32_t> rows;
    rows.reserve(rows_);
    for (std::uint32_t r = 0; r < rows_; ++r)
      if (!isNull(column, r)) rows.push_back(r);
    std::vector<std::uint32_t> positions(rows.size());
    std::iota(positions.begin(), positions.end(), 0u);
    sortByValue(column, rows, &positions);
    if (c.dictionary) c.valueRanks.assign(c.ends.size(), 0);
    rank.assign(rows_, 0);
    for (std::size_t i = 0; i < positions.size(); ++i) {
      const std::uint32_t r = rows[positions[i]];
      if (i == 0 || compareRows(column, rows[positions[i - 1]], r) != 0) ++distinct;
      rank[r] = distinct;
      if (c.dictionary) c.valueRanks[c.ids[r]] = distinct;
    }
  }
  auto rankOf = [&](std::uint32_t r) {
    if (isNull(column, r)) return 0u;
    return c.dictionary ? c.valueRanks[c.ids[r]] : rank[r];
  };
  std::vector<std::uint32_t> start(std::size_t(distinct) + 2, 0);
  for (std::uint32_t r = 0; r < rows_; ++r) ++start[rankOf(r) + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  c.sortedNulls = start[1];
  c.sorted.assign(rows_, 0);
  for (std::uint32_t r = 0; r < rows_; ++r) c.sorted[start[rankOf(r)]++] = r;
}

std::vector<std::uint32_t> ColumnTable::rowRanks(int column) {
  std::size_t nulls = 0;
  const std::vector<std::uint32_t>& sorted = order(column, &nulls);
  const Column& c = columns_[std::size_t(column)];
  std::vector<std::uint32_t> rank(rows_, 0);
  if (c.dictionary) {
    for (std::uint32_t r = 0; r < rows_; ++r)
      if (!isNull(column, r)) rank[r] = c.valueRanks[c.ids[r]];
    return rank;
  }
  std::uint32_t next = 0;
  for (std::size_t i = nulls; i < sorted.size(); ++i) {
    if (i == nulls || compareRows(column, sorted[i - 1], sorted[i]) != 0) ++next;
    rank[sorted[i]] = next;
  }
  return rank;
}

// Sorts `positions` (indexes into `rows`) by the rows' values, ties by row.
void ColumnTable::sortByValue(int column, const std::vector<std::uint32_t>& rows,
                              std::vector<std::uint32_t>* positions) const {
  const Column& c = columns_[std::size_t(column)];
  if (c.kind == Kind::Text) {
    // Sixteen leading bytes of the folded text decide most comparisons
    // without touching the texts, and settle equal texts that short; a NUL
    // among them would read as the padding, so such keys defer to the full
    // comparison.
    struct Keyed {
      std::uint64_t high, low;
      std::uint32_t position;
      bool plain, whole;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(positions->size());
    platform::PreferHugePages(keyed.data(), keyed.capacity() * sizeof(Keyed));
    for (std::uint32_t i : *positions) {
      const auto [p, n] = bytesValue(column, rows[i]);
      unsigned char head[16];
      const std::size_t length = FoldedHead(p, n, head, 16);
      std::uint64_t key[2] = {0, 0};
      bool plain = true;
      for (std::size_t k = 0; k < 16; ++k) {
        if (k < length && head[k] == 0) plain = false;
        key[k / 8] = key[k / 8] << 8 | head[k];
      }
      keyed.push_back({key[0], key[1], i, plain, length <= 16});
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
      if (a.plain && b.plain) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        if (a.whole && b.whole) return rows[a.position] < rows[b.position];
      }
      const int r = compareRows(column, rows[a.position], rows[b.position]);
      return r != 0 ? r < 0 : rows[a.position] < rows[b.position];
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) (*positions)[i] = keyed[i].position;
  } else if (c.kind == Kind::Int || c.kind == Kind::Real || c.kind == Kind::Date) {
    std::vector<std::pair<double, std::uint32_t>> keyed;
    keyed.reserve(positions->size());
    platform::PreferHugePages(keyed.data(), keyed.capacity() * sizeof(keyed[0]));
    for (std::uint32_t i : *positions)
      keyed.push_back({c.kind == Kind::Int ? double(c.ints[rows[i]]) : realOf(c, rows[i]), i});
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return rows[a.second] < rows[b.second];
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) (*positions)[i] = keyed[i].second;
  } else {
    std::sort(positions->begin(), positions->end(), [&](std::uint32_t a, std::uint32_t b) {
      const int r = compareRows(column, rows[a], rows[b]);
      return r != 0 ? r < 0 : rows[a] < rows[b];
    });
  }
}

const std::vector<std::uint32_t>& ColumnTable::order(int column, std::size_t* nullCount) {
  Column& c = columns_[std::size_t(column)];
  if (c.sorted.size() != rows_) buildOrder(column);
  *nullCount = c.sortedNulls;
  return c.sorted;
}

bool ColumnTable::rowsInOrder(const std::vector<int>& keys) {
  const auto known = inOrder_.find(keys);
  if (known != inOrder_.end()) return known->second;
  // One column of integers (a year's dates, scaled) without NULLs or values
  // kept aside: its values as held, in one pass.
  if (keys.size() == 1 && keys[0] > 0) {
    const Column& c = columns_[std::size_t(keys[0] - 1)];
    if ((c.kind == Kind::Int || c.scale) && c.aside.empty() &&
        std::all_of(c.nulls.begin(), c.nulls.end(), [](std::uint64_t w) { return w == 0; }))
      return inOrder_[keys] = c.ints.ascending();
  }
  // The whole table is walked: values compared as held.
  bool ordered = true;
  for (std::uint32_t r = 1; r < rows_ && ordered; ++r)
    for (int key : keys) {
      const int c = compareHeld(std::abs(key) - 1, r - 1, r);
      if (c == 0) continue;
      ordered = key > 0 ? c < 0 : c > 0;
      break;
    }
  inOrder_[keys] = ordered;
  return ordered;
}

const std::vector<std::uint32_t>& ColumnTable::order(const std::vector<int>& keys) {
  if (keys.size() == 1 && keys[0] > 0) {
    // NULLs first, ties in row order: the column's own order is the walk.
    std::size_t nulls = 0;
    return order(keys[0] - 1, &nulls);
  }
  auto found = orders_.find(keys);
  if (found != orders_.end() && found->second.size() == rows_) return found->second;
  // The keys' own orders that only this one needs for their ranks are let
  // go again: a ledger's keys would each keep a list as long as the table.
  std::vector<int> unordered;
  for (int key : keys)
    if (columns_[std::size_t(std::abs(key) - 1)].sorted.size() != rows_)
      unordered.push_back(std::abs(key) - 1);
  // Stable counting sorts by each key's ranks, the last key first: the rows
  // end in the keys' order, ties in row order.
  std::vector<std::uint32_t> rows(rows_), next(rows_);
  std::iota(rows.begin(), rows.end(), 0u);
  for (std::size_t k = keys.size(); k-- > 0;)
    SortByRanks(&rows, &next, rowRanks(std::abs(keys[k]) - 1), keys[k] < 0);
  release(next);
  for (int column : unordered) release(columns_[std::size_t(column)].sorted);
  return orders_[keys] = std::move(rows);
}

const std::vector<std::uint32_t>& ColumnTable::orderPlaces(const std::vector<int>& keys) {
  auto found = places_.find(keys);
  if (found != places_.end() && found->second.size() == rows_) return found->second;
  const std::vector<std::uint32_t>& rows = order(keys);
  std::vector<std::uint32_t> place(rows_, 0);
  for (std::size_t i = 0; i < rows.size(); ++i) place[rows[i]] = std::uint32_t(i);
  return places_[keys] = std::move(place);
}

// Whole numbers rank by their offset from the rows' least when that spans
// few more places than there are rows (a month's days, a voucher's line
// numbers): no sort at all. Repeated texts sort just their distinct texts.
std::vector<std::uint32_t> ColumnTable::ranksAmong(int column,
                                                   const std::vector<std::uint32_t>& rows) const {
  const Column& c = columns_[std::size_t(column)];
  std::vector<std::uint32_t> rank(rows.size(), 0);
  if (c.dictionary && c.valueRanks.size() == c.ends.size()) {
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (!isNull(column, rows[i])) rank[i] = c.valueRanks[c.ids[rows[i]]];
    return rank;
  }
  const bool whole = c.kind == Kind::Int || (c.scale > 0 && c.aside.empty());
  if (whole && c.ints.size() == rows_) {
    std::int64_t least = INT64_MAX, most = INT64_MIN;
    for (std::uint32_t r : rows)
      if (!isNull(column, r)) {
        least = std::min<std::int64_t>(least, c.ints[r]);
        most = std::max<std::int64_t>(most, c.ints[r]);
      }
    if (least > most) return rank;  // every one NULL
    if (std::uint64_t(most - least) < 4 * rows.size() + 1024) {
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (!isNull(column, rows[i])) rank[i] = std::uint32_t(c.ints[rows[i]] - least + 1);
      return rank;
    }
  }
  // The values to sort: each distinct text once, by a row holding it;
  // which of them each row holds (1 + its index, 0 for NULL).
  std::vector<std::uint32_t> held, heldOf(rows.size(), 0);
  if (c.dictionary && c.ends.size() <= 8 * rows.size()) {
    std::vector<std::uint32_t> idHeld(c.ends.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (isNull(column, rows[i])) continue;
      std::uint32_t& k = idHeld[c.ids[rows[i]]];
      if (k == 0) {
        held.push_back(rows[i]);
        k = std::uint32_t(held.size());
      }
      heldOf[i] = k;
    }
  } else if (c.dictionary) {
    // A dictionary far larger than the rows: their ids sorted instead.
    std::vector<std::uint64_t> byId;
    byId.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (!isNull(column, rows[i])) byId.push_back(std::uint64_t(c.ids[rows[i]]) << 32 | i);
    std::sort(byId.begin(), byId.end());
    for (std::size_t j = 0; j < byId.size(); ++j) {
      const std::uint32_t i = std::uint32_t(byId[j]);
      if (j == 0 || byId[j] >> 32 != byId[j - 1] >> 32) held.push_back(rows[i]);
      heldOf[i] = std::uint32_t(held.size());
    }
  } else {
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (!isNull(column, rows[i])) {
        held.push_back(rows[i]);
        heldOf[i] = std::uint32_t(held.size());
      }
  }
  std::vector<std::uint32_t> positions(held.size());
  std::iota(positions.begin(), positions.end(), 0u);
  sortByValue(column, held, &positions);
  std::vector<std::uint32_t> heldRank(held.size(), 0);
  std::uint32_t distinct = 0;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (i == 0 || !sameValue(column, held[positions[i - 1]], held[positions[i]])) ++distinct;
    heldRank[positions[i]] = distinct;
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (heldOf[i]) rank[i] = heldRank[heldOf[i] - 1];
  return rank;
}

// Numbers held as integers (dates and amounts scaled) compare as held, and
// repeated texts by their numbers first: reading each value back costs most
// of a comparison.
int ColumnTable::compareHeld(int column, std::uint32_t a, std::uint32_t b) const {
  const Column& c = columns_[std::size_t(column)];
  if (c.dictionary && c.ids[a] == c.ids[b] && isNull(column, a) == isNull(column, b)) return 0;
  if (c.kind == Kind::Int || c.scale) {
    const std::int32_t va = c.ints[a], vb = c.ints[b];
    if ((c.kind == Kind::Int || (va != kAside && vb != kAside)) && !isNull(column, a) &&
        !isNull(column, b))
      return sign(va, vb);
  }
  return compareRows(column, a, b);
}

int ColumnTable::compareByKeys(const std::vector<int>& keys, std::uint32_t a,
                               std::uint32_t b) const {
  for (int key : keys) {
    const int r = compareHeld(std::abs(key) - 1, a, b);
    if (r != 0) return key > 0 ? r : -r;
  }
  return sign(a, b);
}

// A range's rows (a month's lines) are few beside the table, and mostly
// stored in the order asked for already (vouchers by date and number, a
// line entered late breaking it now and then): their own runs in that
// order, merged, cost their own count and not the table's, whose orders
// for every key would each be a list as long as the table. Rows out of
// order throughout are ranked among themselves, key by key; many rows, or
// places built already, go by the places.
void ColumnTable::sortRows(const std::vector<int>& keys, std::vector<std::uint32_t>* rows) {
  if (!std::is_sorted(rows->begin(), rows->end())) std::sort(rows->begin(), rows->end());
  auto before = [&](std::uint32_t a, std::uint32_t b) { return compareByKeys(keys, a, b) < 0; };
  const std::size_t fewRuns = 8 + rows->size() / 256;
  std::vector<std::size_t> runs{0};  // where each run starts
  for (std::size_t i = 1; i < rows->size() && runs.size() <= fewRuns; ++i)
    if (before((*rows)[i], (*rows)[i - 1])) runs.push_back(i);
  if (runs.size() <= fewRuns) {
    MergeRuns(rows, std::move(runs), before);
    return;
  }
  const auto built = places_.find(keys);
  if ((built != places_.end() && built->second.size() == rows_) || rows->size() > rows_ / 8) {
    const std::vector<std::uint32_t>& place = orderPlaces(keys);
    std::sort(rows->begin(), rows->end(),
              [&](std::uint32_t a, std::uint32_t b) { return place[a] < place[b]; });
    return;
  }
  // Stable counting sorts of the rows' positions by each key's ranks, the
  // last key first, as order(keys) does over the whole table.
  std::vector<std::uint32_t> at(rows->size()), next(rows->size());
  std::iota(at.begin(), at.end(), 0u);
  for (std::size_t k = keys.size(); k-- > 0;)
    SortByRanks(&at, &next, ranksAmong(std::abs(keys[k]) - 1, *rows), keys[k] < 0);
  for (std::size_t i = 0; i < at.size(); ++i) next[i] = (*rows)[at[i]];
  rows->swap(next);
}

const std::vector<std::uint32_t>& ColumnTable::sample(int column, std::size_t* nullCount,
                                                      std::size_t* distinct) {
  Column& c = columns_[std::size_t(column)];
  if (c.sampled.empty() && rows_ > 0) {
    constexpr std::size_t kSample = 1024;
    const std::size_t step = std::max<std::size_t>(1, rows_ / kSample);
    for (std::size_t r = step / 2; r < rows_; r += step) c.sampled.push_back(std::uint32_t(r));
    std::sort(c.sampled.begin(), c.sampled.end(), [&](std::uint32_t a, std::uint32_t b) {
      const int r = compareRows(column, a, b);
      return r != 0 ? r < 0 : a < b;
    });
    c.sampledNulls = 0;
    while (c.sampledNulls < c.sampled.size() && isNull(column, c.sampled[c.sampledNulls]))
      ++c.sampledNulls;
    c.sampledDistinct = 0;
    for (std::size_t i = c.sampledNulls; i < c.sampled.size(); ++i)
      if (i == c.sampledNulls || compareRows(column, c.sampled[i - 1], c.sampled[i]) != 0)
        ++c.sampledDistinct;
  }
  *nullCount = c.sampledNulls;
  *distinct = c.sampledDistinct;
  return c.sampled;
}

// ---- The virtual table -------------------------------------------------------

namespace {

struct Module {
  void* owner;
  ColumnTableFinder find;
};

struct VTab : sqlite3_vtab {
  std::shared_ptr<ColumnTable> table;
  std::vector<std::size_t> savepoints;
};

struct Cursor : sqlite3_vtab_cursor {
  ColumnTable* table = nullptr;
  // Columns of repeated texts, with whether each of their texts may pass.
  using Filter = std::pair<int, std::vector<char>>;
  std::vector<Filter> filters;
  // Numeric columns' bounds from terms the walk does not follow: a row out
  // of them is passed over here instead of being handed to SQLite to reject.
  struct Bounds {
    int column;
    double lo = -HUGE_VAL, hi = HUGE_VAL;
    bool loOpen = false, hiOpen = false;
  };
  std::vector<Bounds> ranges;
  std::vector<std::uint32_t> owned;     // a walk's own list of rows
  const std::uint32_t* list = nullptr;  // rows in the walk's order; nullptr: every row in order
  std::size_t pos = 0, end = 0;
  std::uint32_t row = 0;
  bool eof = true;
};

// Plans, as idxNum: every row in order; one row by rowid; a column's range
// (idxStr: column, then one letter per argument); every row in an order
// (idxStr: the signed keys); the rows where a column is NULL (idxStr: it).
enum Plan { kScan = 0, kRowid = 1, kRange = 2, kOrdered = 3, kNulls = 4 };

VTab* vtab(sqlite3_vtab* v) { return static_cast<VTab*>(v); }
Cursor* cursor(sqlite3_vtab_cursor* c) { return static_cast<Cursor*>(c); }

int connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
            char** error) {
  const auto* module = static_cast<const Module*>(aux);
  if (argc < 4) {
    *error = sqlite3_mprintf("column table: no columns");
    return SQLITE_ERROR;
  }
  std::shared_ptr<ColumnTable> table = module->find(module->owner, argv[2]);
  if (!table || table->columnCount() != std::size_t(argc - 3)) {
    *error = sqlite3_mprintf("column table %s is not loaded", argv[2]);
    return SQLITE_ERROR;
  }
  // The module's arguments are the column definitions, names quoted.
  std::string ddl = "CREATE TABLE x(";
  for (int i = 3; i < argc; ++i) {
    if (i > 3) ddl += ',';
    ddl += argv[i];
  }
  ddl += ')';
  const int rc = sqlite3_declare_vtab(db, ddl.c_str());
  if (rc != SQLITE_OK) return rc;
  auto* v = new VTab;
  std::memset(static_cast<sqlite3_vtab*>(v), 0, sizeof(sqlite3_vtab));
  v->table = std::move(table);
  *out = v;
  return SQLITE_OK;
}

int disconnect(sqlite3_vtab* v) {
  delete vtab(v);
  return SQLITE_OK;
}

bool isRangeOp(unsigned char op) {
  return op == SQLITE_INDEX_CONSTRAINT_GT || op == SQLITE_INDEX_CONSTRAINT_GE ||
         op == SQLITE_INDEX_CONSTRAINT_LT || op == SQLITE_INDEX_CONSTRAINT_LE;
}

char opLetter(unsigned char op) {
  switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ:
      return 'E';
    case SQLITE_INDEX_CONSTRAINT_GT:
      return 'G';
    case SQLITE_INDEX_CONSTRAINT_GE:
      return 'g';
    case SQLITE_INDEX_CONSTRAINT_LT:
      return 'L';
    case SQLITE_INDEX_CONSTRAINT_LE:
      return 'l';
    default:
      return 'K';  // like
  }
}

// The bytes a like pattern's matches all start with (folded letters aside).
std::string likePrefix(const char* pattern, std::size_t size) {
  std::string prefix;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = pattern[i];
    if (c == '%' || c == '_' || c == 0) break;
    prefix.push_back(c);
  }
  return prefix;
}

// The first position from `first` to before `last` that `holds` is false
// for, when it holds for all positions before that one and none after.
template <typename Index, typename Holds>
Index FirstNotHolding(std::type_identity_t<Index> first, Index last, const Holds& holds) {
  while (first < last) {
    const Index m = first + (last - first) / 2;
    if (holds(m))
      first = m + 1;
    else
      last = m;
  }
  return first;
}

// Positions [lo, hi) in `sorted` (after its `nulls`) of the rows meeting
// every term. A term whose value cannot bound the column (a type the column
// does not hold, a like without a prefix) is passed over: SQLite checks it.
void bounds(ColumnTable& t, int column, const std::vector<std::uint32_t>& sorted, std::size_t nulls,
            const char* ops, sqlite3_value** values, int count, std::size_t* lo, std::size_t* hi) {
  *lo = nulls;
  *hi = sorted.size();
  const bool text = t.kind(column) == ColumnTable::Kind::Text;
  // The first position from `from` whose text is > (after) or >= the given
  // one, as NOCASE compares them; `folded`: the given text is folded already.
  auto firstText = [&](const char* p, std::size_t n, bool after, std::size_t from,
                       bool folded = false) {
    return FirstNotHolding(from, sorted.size(), [&](std::size_t m) {
      const auto [q, k] = t.bytesValue(column, sorted[m]);
      const int r = folded ? CompareWithFolded(q, k, p, n) : compareNoCase(q, k, p, n);
      return after ? r <= 0 : r < 0;
    });
  };
  auto first = [&](sqlite3_value* v, bool after, std::size_t* at, std::size_t from) {
    // The first position from `from` whose row is > v (after) or >= v.
    if (text && sqlite3_value_type(v) == SQLITE_TEXT) {
      // A text against a text column: its bytes read once.
      const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      *at = firstText(p ? p : "", p ? std::size_t(sqlite3_value_bytes(v)) : 0, after, from);
      return true;
    }
    std::size_t a = from, b = sorted.size();
    while (a < b) {
      const std::size_t m = a + (b - a) / 2;
      int r = 0;
      if (!t.compare(column, sorted[m], v, &r)) return false;
      if (after ? r <= 0 : r < 0)
        a = m + 1;
      else
        b = m;
    }
    *at = a;
    return true;
  };
  for (int i = 0; i < count; ++i) {
    sqlite3_value* v = values[i];
    if (sqlite3_value_type(v) == SQLITE_NULL) {  // compares true with nothing
      *lo = *hi = nulls;
      return;
    }
    std::size_t at = 0;
    switch (ops[i]) {
      case 'E': {
        std::size_t to = 0;
        if (!first(v, false, &at, nulls) || !first(v, true, &to, at)) break;
        *lo = std::max(*lo, at);
        *hi = std::min(*hi, to);
        break;
      }
      case 'G':
      case 'g':
        if (!first(v, ops[i] == 'G', &at, nulls)) break;
        *lo = std::max(*lo, at);
        break;
      case 'L':
      case 'l':
        if (!first(v, ops[i] == 'l', &at, nulls)) break;
        *hi = std::min(*hi, at);
        break;
      default: {  // like: the rows from its prefix to the prefix's successor
        if (t.kind(column) != ColumnTable::Kind::Text || sqlite3_value_type(v) != SQLITE_TEXT)
          break;
        std::string prefix = likePrefix(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                        std::size_t(sqlite3_value_bytes(v)));
        if (prefix.empty()) break;
        // Matches are the texts whose folded form starts with the folded
        // prefix: they sort from it up to its successor.
        std::string folded;
        AppendFolded(prefix.data(), prefix.size(), &folded);
        const std::string upper = FoldedSuccessor(folded);
        *lo = std::max(*lo, firstText(folded.data(), folded.size(), false, nulls, true));
        if (!upper.empty())
          *hi = std::min(*hi, firstText(upper.data(), upper.size(), false, nulls, true));
      }
    }
  }
  if (*hi < *lo) *hi = *lo;
}

// Whether a like pattern matches exactly the rows of its prefix's range: a
// prefix then one final %, whose folded form has a successor.
bool exactPrefix(sqlite3_value* pattern) {
  if (sqlite3_value_type(pattern) != SQLITE_TEXT) return false;
  const char* p = reinterpret_cast<const char*>(sqlite3_value_text(pattern));
  const std::size_t n = std::size_t(sqlite3_value_bytes(pattern));
  const std::string prefix = likePrefix(p, n);
  if (prefix.empty() || prefix.size() + 1 != n || p[n - 1] != '%') return false;
  std::string folded;
  AppendFolded(prefix.data(), prefix.size(), &folded);
  return !FoldedSuccessor(folded).empty();
}

// Whether the walk meets a comparison exactly, by its bounds or its
// numeric filter, so that SQLite need not check it again: a value known
// now, of a type the column compares without conversion (a text under
// NOCASE, a number a double holds exactly).
bool exactTerm(ColumnTable& t, sqlite3_index_info* info, int i) {
  const auto& c = info->aConstraint[i];
  if (c.iColumn < 0 || (c.op != SQLITE_INDEX_CONSTRAINT_EQ && !isRangeOp(c.op)) ||
      (c.op == SQLITE_INDEX_CONSTRAINT_EQ && sqlite3_vtab_in(info, i, -1)))
    return false;
  sqlite3_value* v = nullptr;
  if (sqlite3_vtab_rhs_value(info, i, &v) != SQLITE_OK || !v) return false;
  const int type = sqlite3_value_type(v);
  switch (t.kind(c.iColumn)) {
    case ColumnTable::Kind::Text:
      return type == SQLITE_TEXT && sqlite3_stricmp(sqlite3_vtab_collation(info, i), "NOCASE") == 0;
    case ColumnTable::Kind::Int:
    case ColumnTable::Kind::Real:
    case ColumnTable::Kind::Date:
      return (type == SQLITE_FLOAT && !std::isnan(sqlite3_value_double(v))) ||
             (type == SQLITE_INTEGER && std::fabs(double(sqlite3_value_int64(v))) < kExactInteger);
    case ColumnTable::Kind::Blob:
      return false;
  }
  return false;
}

// The ORDER BY as signed column keys ("2,-5"), when every key is a column
// of ours: "-" for an order by row number alone, "" when there is none or
// it cannot be walked.
std::string orderKeys(const sqlite3_index_info* info) {
  if (info->nOrderBy <= 0) return {};
  std::string keys;
  for (int i = 0; i < info->nOrderBy; ++i) {
    const auto& o = info->aOrderBy[i];
    if (o.iColumn < 0) {
      // The row number breaks every tie already; nothing after it counts.
      if (o.desc) return {};
      break;
    }
    keys += (keys.empty() ? "" : ",") + std::to_string(o.desc ? -(o.iColumn + 1) : o.iColumn + 1);
  }
  return keys.empty() ? "-" : keys;
}

std::vector<int> parseKeys(const char* p) {
  std::vector<int> keys;
  while (*p) {
    char* after = nullptr;
    keys.push_back(int(std::strtol(p, &after, 10)));
    if (after == p) break;
    p = *after == ',' ? after + 1 : after;
  }
  return keys;
}

int bestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
  ColumnTable& t = *vtab(v)->table;
  const double rows = double(std::max<std::size_t>(t.rowCount(), 1));
  const int columns = int(t.columnCount());

  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.usable && c.iColumn == -1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
      info->aConstraintUsage[i].argvIndex = 1;
      info->idxNum = kRowid;
      info->estimatedCost = 1;
      info->estimatedRows = 1;
      info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
      return SQLITE_OK;
    }
  }

  // The column whose terms leave the fewest rows, estimated on a sample.
  int best = -1;
  double bestShare = 1;
  std::vector<int> bestTerms;
  for (int column = 0; column < columns; ++column) {
    std::vector<int> terms;
    bool equal = false, like = false, in = false;
    int sides = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
      const auto& c = info->aConstraint[i];
      if (!c.usable || c.iColumn != column) continue;
      const bool text = t.kind(column) == ColumnTable::Kind::Text;
      if (c.op == SQLITE_INDEX_CONSTRAINT_LIKE) {
        if (!text) continue;
        sqlite3_value* pattern = nullptr;
        if (sqlite3_vtab_rhs_value(info, i, &pattern) == SQLITE_OK && pattern &&
            (sqlite3_value_type(pattern) != SQLITE_TEXT ||
             likePrefix(reinterpret_cast<const char*>(sqlite3_value_text(pattern)),
                        std::size_t(sqlite3_value_bytes(pattern)))
                 .empty()))
          continue;
        like = true;
      } else if (c.op == SQLITE_INDEX_CONSTRAINT_EQ || isRangeOp(c.op)) {
        // A text range under another collation is not a range of this order.
        if (text && isRangeOp(c.op) && sqlite3_stricmp(sqlite3_vtab_collation(info, i), "NOCASE"))
          continue;
        if (c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
          const bool list = sqlite3_vtab_in(info, i, -1);
          // A text column's IN may hold a subquery's numbers, which SQLite
          // compares as numbers ('01' equals 1): no range of texts. The
          // filters below take it whole and leave the check to SQLite.
          if (text && list) continue;
          equal = true;
          in = in || list;
        } else
          ++sides;
      } else {
        continue;
      }
      terms.push_back(i);
    }
    if (terms.empty()) continue;
    std::size_t nulls = 0, distinct = 0;
    const std::vector<std::uint32_t>& sample = t.sample(column, &nulls, &distinct);
    // An equality of an IN list is looked up once per value of the list.
    double share = in           ? std::min(1.0, 10.0 / double(std::max<std::size_t>(distinct, 1)))
                   : equal      ? 1.0 / double(std::max<std::size_t>(distinct, 1))
                   : like       ? 0.1
                   : sides >= 2 ? 0.1
                                : 0.3;
    // With every value at hand, count the sample's rows within them.
    std::vector<sqlite3_value*> values;
    std::string ops;
    for (int i : terms) {
      sqlite3_value* value = nullptr;
      if (sqlite3_vtab_rhs_value(info, i, &value) != SQLITE_OK || !value) break;
      values.push_back(value);
      ops.push_back(opLetter(info->aConstraint[i].op));
    }
    std::size_t lo = 0, hi = 0;
    if (values.size() == terms.size() && !sample.empty() && !in) {
      bounds(t, column, sample, nulls, ops.c_str(), values.data(), int(values.size()), &lo, &hi);
      share = (double(hi - lo) + 0.5) / double(sample.size());
    }
    if (share < bestShare) {
      best = column;
      bestShare = share;
      bestTerms = terms;
    }
  }

  // A column's NULLs lead its order: "is null" walks just them.
  int nullColumn = -1;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (!c.usable || c.iColumn < 0 || c.op != SQLITE_INDEX_CONSTRAINT_ISNULL) continue;
    std::size_t nulls = 0, distinct = 0;
    const std::vector<std::uint32_t>& sample = t.sample(c.iColumn, &nulls, &distinct);
    const double share = sample.empty() ? 1.0 : (double(nulls) + 0.5) / double(sample.size());
    if (share < bestShare) {
      best = -1;
      bestShare = share;
      nullColumn = c.iColumn;
    }
  }
  std::string plan;
  std::vector<bool> used(std::size_t(info->nConstraint), false);
  int arg = 0;
  double found = rows;
  if (nullColumn >= 0 && bestShare <= 0.25) {
    info->idxNum = kNulls;
    plan = std::to_string(nullColumn);
    found = std::max(1.0, bestShare * rows);
    info->estimatedCost = std::log2(rows) + found * 1.5;
  } else if (best >= 0 && bestShare <= 0.25) {
    plan = std::to_string(best) + ':';
    for (int i : bestTerms) {
      info->aConstraintUsage[i].argvIndex = ++arg;
      used[std::size_t(i)] = true;
      plan.push_back(opLetter(info->aConstraint[i].op));
      // A prefix match walked as its range needs no second look at each row,
      // nor does a comparison the walk's bounds meet exactly.
      sqlite3_value* pattern = nullptr;
      if ((info->aConstraint[i].op == SQLITE_INDEX_CONSTRAINT_LIKE &&
           sqlite3_vtab_rhs_value(info, i, &pattern) == SQLITE_OK && pattern &&
           exactPrefix(pattern)) ||
          exactTerm(t, info, i))
        info->aConstraintUsage[i].omit = 1;
    }
    info->idxNum = kRange;
    found = std::max(1.0, bestShare * rows);
    info->estimatedCost = std::log2(rows) + found * 1.5;
    // The few rows of a range come in the order asked for, sorted here by
    // their places in that order, rather than through SQLite's sorter.
    const std::string keys = orderKeys(info);
    if (!keys.empty()) {
      info->orderByConsumed = 1;
      plan += '@' + (keys == "-" ? std::string("0") : keys);  // 0: by row number
    }
  } else {
    // Every row: in the order asked for when every key is a column of ours.
    info->idxNum = kScan;
    info->estimatedCost = rows;
    const std::string keys = orderKeys(info);
    if (!keys.empty()) {
      info->orderByConsumed = 1;
      if (keys != "-") {
        info->idxNum = kOrdered;
        plan = keys;
      }
    }
  }
  // Equalities and IN lists on a column of repeated texts are answered for
  // each distinct text once, then each row by its text's number. SQLite
  // need not compare them again when the value is a constant of the
  // statement, compared as text. A value known only when the statement runs
  // may come from a subquery ("in (select N ...)", "= (select N ...)"),
  // whose numeric affinity SQLite applies to the column's texts ('01' equals
  // 1): those terms it checks itself, after a filter that lets through at
  // least every row it keeps (lower-case letters, see filter()).
  std::string filters;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (used[std::size_t(i)] || !c.usable || c.iColumn < 0 || c.op != SQLITE_INDEX_CONSTRAINT_EQ ||
        !t.isDictionary(c.iColumn) || sqlite3_stricmp(sqlite3_vtab_collation(info, i), "NOCASE"))
      continue;
    const bool list = sqlite3_vtab_in(info, i, 1);
    sqlite3_value* value = nullptr;
    const bool constant =
        !list && sqlite3_vtab_rhs_value(info, i, &value) == SQLITE_OK && value != nullptr;
    info->aConstraintUsage[i].argvIndex = ++arg;
    info->aConstraintUsage[i].omit = constant;
    filters += (filters.empty() ? "" : ",") + std::to_string(c.iColumn) +
               (list       ? 'i'
                : constant ? 'E'
                           : 'e');
  }
  // Other terms comparing a numeric column: bounds the walk checks first.
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (used[std::size_t(i)] || !c.usable || c.iColumn < 0 || info->aConstraintUsage[i].argvIndex ||
        (c.op != SQLITE_INDEX_CONSTRAINT_EQ && !isRangeOp(c.op)) ||
        (t.kind(c.iColumn) != ColumnTable::Kind::Int &&
         t.kind(c.iColumn) != ColumnTable::Kind::Real &&
         t.kind(c.iColumn) != ColumnTable::Kind::Date) ||
        (c.op == SQLITE_INDEX_CONSTRAINT_EQ && sqlite3_vtab_in(info, i, -1)))
      continue;
    info->aConstraintUsage[i].argvIndex = ++arg;
    info->aConstraintUsage[i].omit = exactTerm(t, info, i);
    filters += (filters.empty() ? "" : ",") + std::to_string(c.iColumn) + opLetter(c.op);
  }
  if (!filters.empty()) plan += ';' + filters;
  if (!plan.empty()) {
    info->idxStr = sqlite3_mprintf("%s", plan.c_str());
    info->needToFreeIdxStr = 1;
  }
  info->estimatedRows = sqlite3_int64(found);
  return SQLITE_OK;
}

int open(sqlite3_vtab* v, sqlite3_vtab_cursor** out) {
  auto* c = new Cursor;
  std::memset(static_cast<sqlite3_vtab_cursor*>(c), 0, sizeof(sqlite3_vtab_cursor));
  c->table = vtab(v)->table.get();
  *out = c;
  return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* c) {
  delete cursor(c);
  return SQLITE_OK;
}

bool passes(const Cursor* c, std::uint32_t row) {
  const ColumnTable& t = *c->table;
  for (const auto& [column, allowed] : c->filters)
    if (t.isNull(column, row) || !allowed[t.dictionaryId(column, row)]) return false;
  for (const Cursor::Bounds& b : c->ranges) {
    if (t.isNull(b.column, row)) return false;  // compares true with nothing
    const double v = t.kind(b.column) == ColumnTable::Kind::Int ? double(t.intValue(b.column, row))
                                                                : t.realValue(b.column, row);
    // Written so that a NaN, which SQLite reads as NULL, fails too.
    if (!(b.loOpen ? v > b.lo : v >= b.lo) || !(b.hiOpen ? v < b.hi : v <= b.hi)) return false;
  }
  return true;
}

void settle(Cursor* c) {
  // Deleted rows are passed over wherever the walk goes.
  for (; c->pos < c->end; ++c->pos) {
    c->row = c->list ? c->list[c->pos] : std::uint32_t(c->pos);
    if (!c->table->isDeleted(c->row) &&
        ((c->filters.empty() && c->ranges.empty()) || passes(c, c->row))) {
      c->eof = false;
      return;
    }
  }
  c->eof = true;
}

// Which of a column's distinct texts equal one of the values, as SQLite
// compares a text column: the value in the column's text form (numbers as
// SQLite writes them), NOCASE; NULL and blobs equal nothing.
void allowText(const ColumnTable& t, int column, sqlite3_value* v, std::vector<char>* allowed) {
  const int type = sqlite3_value_type(v);
  if (type == SQLITE_NULL || type == SQLITE_BLOB) return;
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  const std::size_t size = std::size_t(sqlite3_value_bytes(v));
  if (!text) return;
  for (std::uint32_t id = 0; id < allowed->size(); ++id) {
    const auto [p, n] = t.dictionaryEntry(column, id);
    if (!(*allowed)[id] && compareNoCase(p, n, text, size) == 0) (*allowed)[id] = 1;
  }
}

// Tightens the bounds of a numeric column by one term. Only a number is
// taken, and an integer only where a double holds it exactly: other values
// compare by rules SQLite applies itself.
void narrow(Cursor* c, int column, char op, sqlite3_value* v) {
  const int type = sqlite3_value_type(v);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return;
  double d = sqlite3_value_double(v);
  if (type == SQLITE_INTEGER && std::fabs(double(sqlite3_value_int64(v))) >= kExactInteger) return;
  if (std::isnan(d)) return;
  auto it = std::find_if(c->ranges.begin(), c->ranges.end(),
                         [&](const Cursor::Bounds& b) { return b.column == column; });
  if (it == c->ranges.end()) {
    c->ranges.push_back({column});
    it = c->ranges.end() - 1;
  }
  const bool lower = op == 'E' || op == 'G' || op == 'g';
  const bool upper = op == 'E' || op == 'L' || op == 'l';
  if (lower && (d > it->lo || (d == it->lo && op == 'G'))) {
    it->lo = d;
    it->loOpen = op == 'G';
  }
  if (upper && (d < it->hi || (d == it->hi && op == 'L'))) {
    it->hi = d;
    it->hiOpen = op == 'L';
  }
}

// The cursor walks these rows, which it holds itself.
void WalkOwnRows(Cursor* c, std::vector<std::uint32_t> rows) {
  c->owned = std::move(rows);
  c->list = c->owned.data();
  c->pos = 0;
  c->end = c->owned.size();
}

// The first of the statement's bounds on a column other than `column` that
// the rows are stored in the order of, or nullptr.
const Cursor::Bounds* StoredOrderBound(ColumnTable& t, const Cursor& c, int column) {
  for (const Cursor::Bounds& b : c.ranges)
    if (b.column != column && t.rowsInOrder({b.column + 1})) return &b;
  return nullptr;
}

// Where a row lies against bounds on a column the rows are stored in the
// order of. NULLs lead the stored order: below every bound.
struct AgainstStoredBound {
  const ColumnTable& t;
  const Cursor::Bounds& by;

  double value(std::uint32_t row) const {
    return t.kind(by.column) == ColumnTable::Kind::Int ? double(t.intValue(by.column, row))
                                                       : t.realValue(by.column, row);
  }
  bool below(std::uint32_t row) const {
    if (t.isNull(by.column, row)) return true;
    const double v = value(row);
    return by.loOpen ? v <= by.lo : v < by.lo;
  }
  bool within(std::uint32_t row) const {
    const double v = value(row);
    return by.hiOpen ? v < by.hi : v <= by.hi;
  }
};

// A range walks its column's order, where the rows of each value lie in
// stored order. When the rows are stored in the order of another column the
// statement bounds (a year's lines by date), each value's rows hold those
// bounds as one stretch, found by halving: the walk reads only the rows
// within them, not every row of the range.
void narrowByStoredOrder(Cursor* c, int column) {
  ColumnTable& t = *c->table;
  const Cursor::Bounds* by = StoredOrderBound(t, *c, column);
  if (!by) return;
  const AgainstStoredBound against{t, *by};
  auto below = [&](std::uint32_t row) { return against.below(row); };
  auto within = [&](std::uint32_t row) { return against.within(row); };
  std::vector<std::uint32_t> rows;
  const std::uint32_t* list = c->list;
  for (std::size_t p = c->pos; p < c->end;) {
    // The end of the run of list[p]'s value, galloping: a run is short
    // beside the range. Rows before `a` hold the value; `b` is the probe.
    auto same = [&](std::size_t i) { return t.sameValue(column, list[i], list[p]); };
    std::size_t a = p + 1, b = p + 1;
    for (std::size_t step = 1; b < c->end && same(b); step *= 2) {
      a = b + 1;
      b += step;
    }
    a = FirstNotHolding(a, std::min(b, c->end), same);
    const std::uint32_t* from = std::partition_point(list + p, list + a, below);
    const std::uint32_t* to = std::partition_point(from, list + a, within);
    for (const std::uint32_t* r = from; r < to; ++r)
      if (!t.isDeleted(*r) && passes(c, *r)) rows.push_back(*r);
    p = a;
  }
  WalkOwnRows(c, std::move(rows));
}

// Rows as stored, from the first to before the second.
using Stretch = std::pair<std::uint32_t, std::uint32_t>;

// The stretches of stored rows that hold every row passing an equality or
// IN list on repeated texts (a year's lines of one month), when the rows
// are stored in that column's order: each allowed text's rows lie
// together, found by halving. Texts equal under NOCASE are allowed alike,
// so each of them gives the same stretch. Nothing when the rows lie
// otherwise or the list is long.
std::optional<std::vector<Stretch>> storedStretchesOf(ColumnTable& t, const Cursor::Filter& f) {
  const auto& [column, allowed] = f;
  constexpr std::size_t kMostTexts = 16;
  if (!t.isDictionary(column) || t.kind(column) != ColumnTable::Kind::Text ||
      std::size_t(std::count(allowed.begin(), allowed.end(), 1)) > kMostTexts ||
      !t.rowsInOrder({column + 1}))
    return std::nullopt;
  const std::uint32_t rows = std::uint32_t(t.rowCount());
  std::vector<Stretch> stretches;
  for (std::uint32_t id = 0; id < allowed.size(); ++id) {
    if (!allowed[id]) continue;
    const auto [p, n] = t.dictionaryEntry(column, id);
    // NULLs lead the stored order, below every text.
    auto order = [&](std::uint32_t row) {
      if (t.isNull(column, row)) return -1;
      const auto [q, k] = t.dictionaryEntry(column, t.dictionaryId(column, row));
      return compareNoCase(q, k, p, n);
    };
    const std::uint32_t from =
        FirstNotHolding(0, rows, [&](std::uint32_t r) { return order(r) < 0; });
    stretches.push_back(
        {from, FirstNotHolding(from, rows, [&](std::uint32_t r) { return order(r) <= 0; })});
  }
  std::sort(stretches.begin(), stretches.end());
  stretches.erase(std::unique(stretches.begin(), stretches.end()), stretches.end());
  return stretches;
}

// Whether a range plan's terms on `column` can be decided once per distinct
// text: comparisons and likes on repeated texts whose order is not built.
bool textRangeOps(const ColumnTable& t, int column, const std::string& ops) {
  return t.isDictionary(column) && !t.holdsNul(column) &&
         t.kind(column) == ColumnTable::Kind::Text && !t.hasOrder(column) && !ops.empty() &&
         ops.find_first_not_of("KEgGlL") == std::string::npos;
}

// A range on repeated texts without an order yet (a code's prefix, which
// SQLite hands over as two comparisons or a like), when the rows lie in the
// order of another bound column (a month's lines of a year by date): each
// distinct text is tried once against the terms as bounds() would place it,
// and the rows within the other bounds, found by halving, pass by their
// text's number. Rows stored in the order of an equality's texts (a year's
// lines by month) give the equality's stretches the same way. The order a
// year's codes would need is a list as long as the table, built for a
// month's few thousand lines. False, with nothing
// done, when the walk cannot be so: a term of another type is compared by
// rules the column's order applies.
bool walkTextRangeInStoredOrder(Cursor* c, int column, const std::string& ops,
                                sqlite3_value** values) {
  ColumnTable& t = *c->table;
  if (!textRangeOps(t, column, ops)) return false;
  const Cursor::Bounds* by = StoredOrderBound(t, *c, column);
  std::optional<std::vector<Stretch>> among;
  for (std::size_t i = 0; !by && !among && i < c->filters.size(); ++i)
    if (c->filters[i].first != column) among = storedStretchesOf(t, c->filters[i]);
  if (!by && !among) return false;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const int type = sqlite3_value_type(values[i]);
    if (type != SQLITE_TEXT && type != SQLITE_NULL) return false;
  }
  std::vector<char> allowed(t.dictionarySize(column), 1);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    sqlite3_value* v = values[i];
    if (sqlite3_value_type(v) == SQLITE_NULL) {  // compares true with nothing
      std::fill(allowed.begin(), allowed.end(), 0);
      break;
    }
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const std::size_t n = p ? std::size_t(sqlite3_value_bytes(v)) : 0;
    if (!p) p = "";
    if (ops[i] == 'K') {
      // Matches sort from the folded prefix up to its successor.
      const std::string prefix = likePrefix(p, n);
      if (prefix.empty()) continue;
      std::string folded;
      AppendFolded(prefix.data(), prefix.size(), &folded);
      const std::string upper = FoldedSuccessor(folded);
      for (std::uint32_t id = 0; id < allowed.size(); ++id) {
        if (!allowed[id]) continue;
        const auto [q, k] = t.dictionaryEntry(column, id);
        allowed[id] = CompareWithFolded(q, k, folded.data(), folded.size()) >= 0 &&
                      (upper.empty() || CompareWithFolded(q, k, upper.data(), upper.size()) < 0);
      }
      continue;
    }
    for (std::uint32_t id = 0; id < allowed.size(); ++id) {
      if (!allowed[id]) continue;
      const auto [q, k] = t.dictionaryEntry(column, id);
      const int r = compareNoCase(q, k, p, n);
      switch (ops[i]) {
        case 'E':
          allowed[id] = r == 0;
          break;
        case 'G':
          allowed[id] = r > 0;
          break;
        case 'g':
          allowed[id] = r >= 0;
          break;
        case 'L':
          allowed[id] = r < 0;
          break;
        default:  // 'l'
          allowed[id] = r <= 0;
      }
    }
  }
  std::vector<Stretch> stretches;
  if (by) {
    const AgainstStoredBound against{t, *by};
    const std::uint32_t rows = std::uint32_t(t.rowCount());
    const std::uint32_t from =
        FirstNotHolding(0, rows, [&](std::uint32_t r) { return against.below(r); });
    stretches.push_back(
        {from, FirstNotHolding(from, rows, [&](std::uint32_t r) { return against.within(r); })});
  } else {
    stretches = std::move(*among);
  }
  // The few rows of allowed texts are found in one pass over the ids, then
  // told from NULLs (which hold id 0), deleted rows and the other terms.
  std::vector<std::uint32_t> rows;
  if (!allowed.empty())
    for (const auto& [from, to] : stretches) t.appendAllowedRows(column, from, to, allowed, &rows);
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](std::uint32_t r) {
                              return t.isNull(column, r) || t.isDeleted(r) || !passes(c, r);
                            }),
             rows.end());
  WalkOwnRows(c, std::move(rows));
  return true;
}

int filter(sqlite3_vtab_cursor* cur, int idxNum, const char* idxStr, int argc,
           sqlite3_value** argv) {
  Cursor* c = cursor(cur);
  ColumnTable& t = *c->table;
  c->list = nullptr;
  c->pos = 0;
  c->end = t.rowCount();
  c->filters.clear();
  c->ranges.clear();
  std::vector<int> sortKeys;  // a range's rows to be put in this order
  std::string deferredOps;    // a range left until the filters are known
  // The range's rows as its column's order holds them, between its bounds.
  auto walkInColumnOrder = [&](int column, const std::string& ops) {
    std::size_t nulls = 0, lo = 0, hi = 0;
    const std::vector<std::uint32_t>& sorted = t.order(column, &nulls);
    bounds(t, column, sorted, nulls, ops.c_str(), argv, int(ops.size()), &lo, &hi);
    c->list = sorted.data();
    c->pos = lo;
    c->end = hi;
  };
  // The plan's own part, then after ';' the filters, each taking the next
  // argument.
  const std::string text = idxStr ? idxStr : "";
  const std::size_t split = text.find(';');
  const std::string own = text.substr(0, split);
  int next = 0;
  if (idxNum == kRowid && argc >= 1) {
    const int type = sqlite3_value_numeric_type(argv[0]);
    const sqlite3_int64 rowid = sqlite3_value_int64(argv[0]);
    const bool whole = type == SQLITE_INTEGER ||
                       (type == SQLITE_FLOAT && sqlite3_value_double(argv[0]) == double(rowid));
    if (!whole || rowid < 1 || rowid > sqlite3_int64(t.rowCount())) {
      c->end = 0;
    } else {
      c->pos = std::size_t(rowid - 1);
      c->end = c->pos + 1;
    }
    next = 1;
  } else if (idxNum == kRange) {
    const std::size_t colon = own.find(':');
    const std::size_t at = own.find('@');
    const int column = std::atoi(own.c_str());
    const std::string ops =
        colon == std::string::npos
            ? ""
            : own.substr(colon + 1, at == std::string::npos ? std::string::npos : at - colon - 1);
    if (at != std::string::npos) sortKeys = parseKeys(own.c_str() + at + 1);
    // Rows put in an order of their own afterwards need not come in the
    // column's: a range of repeated texts may be walked without it, once
    // the other bounds are known.
    if (int(ops.size()) <= argc && !sortKeys.empty() &&
        !(sortKeys.size() == 1 && sortKeys[0] == column + 1) && textRangeOps(t, column, ops)) {
      deferredOps = ops;
      next = int(ops.size());
    } else if (int(ops.size()) <= argc) {
      walkInColumnOrder(column, ops);
      next = int(ops.size());
    }
  } else if (idxNum == kNulls) {
    std::size_t nulls = 0;
    c->list = t.order(std::atoi(own.c_str()), &nulls).data();
    c->end = nulls;
  } else if (idxNum == kOrdered) {
    const std::vector<int> keys = parseKeys(own.c_str());
    // Rows stored in the order asked for (vouchers by date and number, as
    // the package writes them) are walked as they lie.
    if (!t.rowsInOrder(keys)) c->list = t.order(keys).data();
  }
  if (split != std::string::npos) {
    for (const char* p = text.c_str() + split + 1; *p && next < argc;) {
      char* after = nullptr;
      const int column = int(std::strtol(p, &after, 10));
      if (after == p) break;
      if (t.kind(column) != ColumnTable::Kind::Text) {
        narrow(c, column, *after, argv[next++]);
        p = after + 1;
        if (*p == ',') ++p;
        continue;
      }
      // Each value of a list is read before the next replaces it. A term
      // SQLite checks again ('e', 'i') is left to it whole when a value is
      // no text: it may be compared as a number.
      std::vector<char> allowed(t.dictionarySize(column), 0);
      const bool checked = *after == 'e' || *after == 'i';
      bool filtered = true;
      auto allow = [&](sqlite3_value* v) {
        const int type = sqlite3_value_type(v);
        if (checked && type != SQLITE_TEXT && type != SQLITE_NULL) filtered = false;
        allowText(t, column, v, &allowed);
      };
      if (*after == 'i') {
        sqlite3_value* v = nullptr;
        for (int rc = sqlite3_vtab_in_first(argv[next], &v); rc == SQLITE_OK && v;
             rc = sqlite3_vtab_in_next(argv[next], &v))
          allow(v);
      } else {
        allow(argv[next]);
      }
      ++next;
      if (filtered) c->filters.push_back({column, std::move(allowed)});
      p = after + 1;
      if (*p == ',') ++p;
    }
  }
  const bool walked = !deferredOps.empty() &&
                      walkTextRangeInStoredOrder(c, std::atoi(own.c_str()), deferredOps, argv);
  if (!deferredOps.empty() && !walked) walkInColumnOrder(std::atoi(own.c_str()), deferredOps);
  if (idxNum == kRange && c->list && c->end - c->pos > 64 && !walked)
    narrowByStoredOrder(c, std::atoi(own.c_str()));
  // A range's rows in the order asked for, unless the range's own order is it.
  if (!sortKeys.empty() && !(sortKeys.size() == 1 && sortKeys[0] == std::atoi(own.c_str()) + 1)) {
    std::vector<std::uint32_t> rows;
    for (; c->pos < c->end; ++c->pos) {
      const std::uint32_t row = c->list ? c->list[c->pos] : std::uint32_t(c->pos);
      if (!t.isDeleted(row) && passes(c, row)) rows.push_back(row);
    }
    if (sortKeys == std::vector<int>{0} || t.rowsInOrder(sortKeys))
      std::sort(rows.begin(), rows.end());
    else
      t.sortRows(sortKeys, &rows);
    WalkOwnRows(c, std::move(rows));
  }
  settle(c);
  return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* cur) {
  Cursor* c = cursor(cur);
  ++c->pos;
  settle(c);
  return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* cur) { return cursor(cur)->eof; }

int column(sqlite3_vtab_cursor* cur, sqlite3_context* context, int i) {
  const Cursor* c = cursor(cur);
  const ColumnTable::Value v = c->table->value(i, c->row);
  switch (v.type) {
    case ColumnTable::Value::Null:
      break;  // the result is NULL unless set
    case ColumnTable::Value::Integer:
      sqlite3_result_int64(context, v.i);
      break;
    case ColumnTable::Value::Real:
      sqlite3_result_double(context, v.d);
      break;
    case ColumnTable::Value::Text:
      // Ended by a NUL: a length of -1 lets SQLite use the text in place.
      sqlite3_result_text(context, v.data, v.terminated ? -1 : int(v.size), SQLITE_STATIC);
      break;
    case ColumnTable::Value::Blob:
      sqlite3_result_blob(context, v.data, int(v.size), SQLITE_STATIC);
      break;
  }
  return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* cur, sqlite3_int64* out) {
  *out = sqlite3_int64(cursor(cur)->row) + 1;
  return SQLITE_OK;
}

int update(sqlite3_vtab* v, int argc, sqlite3_value** argv, sqlite3_int64*) {
  // A year file only loses rows, in place; the store refuses other writes
  // before they get here.
  if (argc != 1) {
    sqlite3_free(v->zErrMsg);
    v->zErrMsg = sqlite3_mprintf("read-only table");
    return SQLITE_READONLY;
  }
  const sqlite3_int64 id = sqlite3_value_int64(argv[0]);
  if (id >= 1) vtab(v)->table->markDeleted(std::uint32_t(id - 1));
  return SQLITE_OK;
}

int begin(sqlite3_vtab* v) {
  vtab(v)->table->beginJournal();
  vtab(v)->savepoints.clear();
  return SQLITE_OK;
}
int sync(sqlite3_vtab*) { return SQLITE_OK; }
int commit(sqlite3_vtab* v) {
  vtab(v)->table->commitJournal();
  return SQLITE_OK;
}
int rollback(sqlite3_vtab* v) {
  vtab(v)->table->rollbackJournal();
  return SQLITE_OK;
}
int savepoint(sqlite3_vtab* v, int n) {
  auto& marks = vtab(v)->savepoints;
  marks.resize(std::size_t(n) + 1, vtab(v)->table->journalSize());
  marks[std::size_t(n)] = vtab(v)->table->journalSize();
  return SQLITE_OK;
}
int release(sqlite3_vtab* v, int n) {
  auto& marks = vtab(v)->savepoints;
  if (std::size_t(n) < marks.size()) marks.resize(std::size_t(n));
  return SQLITE_OK;
}
int rollbackTo(sqlite3_vtab* v, int n) {
  auto& marks = vtab(v)->savepoints;
  if (std::size_t(n) < marks.size()) vtab(v)->table->rollbackJournal(marks[std::size_t(n)]);
  return SQLITE_OK;
}

sqlite3_module makeModule() {
  sqlite3_module m;
  std::memset(&m, 0, sizeof m);
  m.iVersion = 2;
  m.xCreate = connect;
  m.xConnect = connect;
  m.xBestIndex = bestIndex;
  m.xDisconnect = disconnect;
  m.xDestroy = disconnect;
  m.xOpen = open;
  m.xClose = close;
  m.xFilter = filter;
  m.xNext = next;
  m.xEof = eof;
  m.xColumn = column;
  m.xRowid = rowid;
  m.xUpdate = update;
  m.xBegin = begin;
  m.xSync = sync;
  m.xCommit = commit;
  m.xRollback = rollback;
  m.xSavepoint = savepoint;
  m.xRelease = release;
  m.xRollbackTo = rollbackTo;
  return m;
}

const sqlite3_module kModule = makeModule();

}  // namespace

const char* ColumnModuleName() { return "orvessa_columns"; }

bool RegisterColumnModule(sqlite3* db, void* owner, ColumnTableFinder find) {
  auto* module = new Module{owner, find};
  return sqlite3_create_module_v2(db, ColumnModuleName(), &kModule, module,
                                  [](void* p) { delete static_cast<Module*>(p); }) == SQLITE_OK;
}

}  // namespace jet
