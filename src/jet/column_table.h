// A table of a year file held column by column, as read from its pages, and
// shown to SQLite as a virtual table: loading costs one append per value
// instead of one insert per row, a value costs its own size, and an index is
// a sorted list of row numbers built when a statement first filters on it.
//
// SQLite checks every row it receives against the statement's own terms,
// so a lookup only has to find at least the rows that match. The exceptions
// are exact by construction and tested against SQLite's own tables: a plain
// prefix match walked as its range, and equalities and IN lists on repeated
// texts decided once per distinct text, and so prefix matches on them whose
// column has no order yet. The orders it promises (an ORDER BY
// or GROUP BY walked in order) follow SQLite's own comparisons exactly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_value;

namespace jet {

// A column's integers, a dictionary's ids or a text column's ends as loading
// appends them, then, once loaded, in one, two or three bytes each above
// their least when their range allows: a year's account ids, days and line
// numbers need no more than two.
template <typename T>
class NarrowInts {
 public:
  void reserve(std::size_t n) { wide_.reserve(n); }
  void push_back(T v) { wide_.push_back(v); }
  NarrowInts& operator=(std::vector<T>&& wide) {
    release();
    wide_ = std::move(wide);
    return *this;
  }
  std::size_t size() const { return width_ ? narrowSize_ : wide_.size(); }
  T operator[](std::size_t i) const {
    switch (width_) {
      case 1:
        return T(least_ + std::int64_t(bytes_[i]));
      case 2:
        return T(least_ + std::int64_t(halves_[i]));
      case 3: {
        std::uint32_t v;  // little-endian, as every target; a spare byte ends the list
        std::memcpy(&v, bytes_.data() + 3 * i, sizeof v);
        return T(least_ + std::int64_t(v & 0xFFFFFF));
      }
      default:
        return wide_[i];
    }
  }
  int width() const { return width_ ? width_ : int(sizeof(T)); }  // bytes a value takes
  // Whether no value is below the one before: one pass over the values as
  // held, each width read by its own loop.
  bool ascending() const {
    auto holds = [](const auto& values) { return std::is_sorted(values.begin(), values.end()); };
    switch (width_) {
      case 1:
        return holds(bytes_);
      case 2:
        return holds(halves_);
      case 3:
        for (std::size_t i = 1; i < narrowSize_; ++i)
          if ((*this)[i] < (*this)[i - 1]) return false;
        return true;
      default:
        return holds(wide_);
    }
  }
  // Calls `each(i, value)` for i from `from` to before `to`, the width
  // decided once rather than for every value.
  template <typename Each>
  void forEach(std::size_t from, std::size_t to, Each&& each) const {
    switch (width_) {
      case 1:
        for (std::size_t i = from; i < to; ++i) each(i, T(least_ + std::int64_t(bytes_[i])));
        break;
      case 2:
        for (std::size_t i = from; i < to; ++i) each(i, T(least_ + std::int64_t(halves_[i])));
        break;
      case 3:
        for (std::size_t i = from; i < to; ++i) each(i, (*this)[i]);
        break;
      default:
        for (std::size_t i = from; i < to; ++i) each(i, wide_[i]);
    }
  }
  T* data() { return wide_.data(); }
  void shrink_to_fit() { wide_.shrink_to_fit(); }
  std::size_t capacity() const { return wide_.capacity(); }
  std::size_t memoryUse() const {
    return wide_.capacity() * sizeof(T) + halves_.capacity() * 2 + bytes_.capacity();
  }
  void release() {
    std::vector<T>().swap(wide_);
    std::vector<std::uint16_t>().swap(halves_);
    std::vector<std::uint8_t>().swap(bytes_);
    width_ = 0;
  }
  // After the last append.
  void narrow() {
    if (wide_.empty() || width_) return;
    const auto [low, high] = std::minmax_element(wide_.begin(), wide_.end());
    const std::uint64_t range = std::uint64_t(std::int64_t(*high) - std::int64_t(*low));
    const int width = range <= 0xFF ? 1 : range <= 0xFFFF ? 2 : range <= 0xFFFFFF ? 3 : 4;
    if (width >= int(sizeof(T))) return;
    least_ = *low;
    narrowSize_ = wide_.size();
    if (width == 2) {
      halves_.resize(wide_.size());
      for (std::size_t i = 0; i < wide_.size(); ++i)
        halves_[i] = std::uint16_t(wide_[i] - least_);
    } else {
      bytes_.resize(wide_.size() * std::size_t(width) + (width == 3));
      for (std::size_t i = 0; i < wide_.size(); ++i) {
        const std::uint32_t v = std::uint32_t(wide_[i] - least_);
        std::memcpy(bytes_.data() + i * std::size_t(width), &v, std::size_t(width));
      }
    }
    width_ = width;
    std::vector<T>().swap(wide_);
  }

 private:
  std::vector<T> wide_;
  std::vector<std::uint16_t> halves_;
  std::vector<std::uint8_t> bytes_;
  std::int64_t least_ = 0;
  std::size_t narrowSize_ = 0;
  int width_ = 0;  // 0 while as loaded, in `wide_`
};

class ColumnTable {
 public:
  // How a column's values are kept and handed to SQLite. `Date` is a real
  // that reads back as an integer when it has no fraction, as SQLite's
  // numeric affinity stores it in a table.
  enum class Kind : std::uint8_t { Int, Real, Date, Text, Blob };

  ColumnTable(std::vector<Kind> kinds, std::size_t expectedRows);

  // Loading: one call per column, in column order, then endRow().
  void putNull(int column);
  void putInt(int column, std::int32_t value);
  void putReal(int column, double value);
  void putBytes(int column, const char* data, std::size_t size);
  void endRow() { ++rows_; }
  // After the last row: drops what only loading needed.
  void finishLoad();

  std::size_t rowCount() const { return rows_; }
  std::size_t columnCount() const { return columns_.size(); }
  Kind kind(int column) const { return columns_[std::size_t(column)].kind; }
  bool isNull(int column, std::uint32_t row) const;
  std::int32_t intValue(int column, std::uint32_t row) const;
  double realValue(int column, std::uint32_t row) const;
  std::pair<const char*, std::size_t> bytesValue(int column, std::uint32_t row) const;
  std::int64_t maxInt(int column) const;  // 0 when every value is NULL
  // A value as SQLite receives it from the table: a date without a fraction
  // reads as an integer, a NaN as NULL. Texts and bytes point into the table.
  struct Value {
    enum Type : std::uint8_t { Null, Integer, Real, Text, Blob } type = Null;
    bool terminated = false;  // a text ended by a NUL with none inside
    std::int64_t i = 0;
    double d = 0;
    const char* data = nullptr;
    std::size_t size = 0;
  };
  Value value(int column, std::uint32_t row) const;
  bool holdsNul(int column) const { return columns_[std::size_t(column)].holdsNul; }
  // Texts kept once each: how many, each one, and which a row holds.
  bool isDictionary(int column) const { return columns_[std::size_t(column)].dictionary; }
  std::size_t dictionarySize(int column) const { return columns_[std::size_t(column)].ends.size(); }
  std::pair<const char*, std::size_t> dictionaryEntry(int column, std::uint32_t id) const {
    return entry(columns_[std::size_t(column)], id);
  }
  std::uint32_t dictionaryId(int column, std::uint32_t row) const {
    return columns_[std::size_t(column)].ids[row];
  }
  // Appends the rows from `from` to before `to` whose dictionary id is
  // allowed: a month's stretch of a year's lines read in one tight pass over
  // the ids. NULL and deleted rows are among them, to be told apart after.
  void appendAllowedRows(int column, std::uint32_t from, std::uint32_t to,
                         const std::vector<char>& allowed, std::vector<std::uint32_t>* out) const {
    const char* allow = allowed.data();
    columns_[std::size_t(column)].ids.forEach(from, to, [&](std::size_t row, std::uint32_t id) {
      if (allow[id]) out->push_back(std::uint32_t(row));
    });
  }

  // Deleted rows stay in place (row numbers index the file's row places)
  // and are skipped by every walk. A journal lets a transaction undo them.
  bool isDeleted(std::uint32_t row) const;
  void markDeleted(std::uint32_t row);
  // Tells these rows from every other table's, and from themselves before a
  // row was deleted or brought back: what is derived from them can be kept
  // by it.
  std::uint64_t version() const { return version_; }
  void beginJournal() { journal_.clear(); }
  void commitJournal() { journal_.clear(); }
  void rollbackJournal(std::size_t to = 0);
  std::size_t journalSize() const { return journal_.size(); }

  // Bytes held, indexes included: what the store cache counts.
  std::size_t memoryUse() const;

  // Rows of `column` sorted by value (NULLs first, then row number): built on
  // first use. `nullCount` of them lead the list.
  const std::vector<std::uint32_t>& order(int column, std::size_t* nullCount);
  bool hasOrder(int column) const { return columns_[std::size_t(column)].sorted.size() == rows_; }
  // Rows sorted by several columns (negative = descending), ties by row.
  const std::vector<std::uint32_t>& order(const std::vector<int>& keys);
  // Each row's place in order(keys).
  const std::vector<std::uint32_t>& orderPlaces(const std::vector<int>& keys);
  // Puts `rows` in order(keys), ties by row.
  void sortRows(const std::vector<int>& keys, std::vector<std::uint32_t>* rows);
  // Whether the rows as stored are already in that order (ties by row).
  bool rowsInOrder(const std::vector<int>& keys);
  // An evenly spread sorted sample of the column, for estimates.
  const std::vector<std::uint32_t>& sample(int column, std::size_t* nullCount,
                                           std::size_t* distinct);

  // -1, 0, 1 comparing row `row` of `column` with `value` as SQLite compares
  // them under the column's collation; false when the value's type is not the
  // column's, so that no range can be derived from it.
  bool compare(int column, std::uint32_t row, sqlite3_value* value, int* result) const;
  int compareRows(int column, std::uint32_t a, std::uint32_t b) const;
  // Whether compareRows(column, a, b) is 0: on repeated texts whose order is
  // built, decided by their places in it without reading them.
  bool sameValue(int column, std::uint32_t a, std::uint32_t b) const;

 private:
  struct Column {
    Kind kind;
    NarrowInts<std::int32_t> ints;
    std::vector<double> reals;
    int scale = 0;  // Real, Date: kept in `ints` as value * scale when set
    std::vector<std::pair<std::uint32_t, double>> aside;  // rows whose ints say kAside
    // Text, Blob: where each value's bytes end; a value per row, or per
    // distinct value when `dictionary` (then `ids` gives each row's).
    NarrowInts<std::uint32_t> ends;
    std::string bytes;
    bool dictionary = false;
    bool holdsNul = false;  // a value has a NUL inside
    NarrowInts<std::uint32_t> ids;
    std::vector<std::uint64_t> hashSlots;  // while loading: the distinct values, hashed
    std::vector<std::uint64_t> nulls;  // a set bit is a NULL
    std::vector<std::uint32_t> sorted;
    std::size_t sortedNulls = 0;
    std::vector<std::uint32_t> valueRanks;  // dictionary: each value's place in the order
    std::vector<std::uint32_t> sampled;
    std::size_t sampledNulls = 0, sampledDistinct = 0;
  };
  void setNullBit(Column& c, bool null);
  void addDistinct(Column& c, const char* data, std::size_t size);
  static void appendValue(Column& c, const char* data, std::size_t size);
  static double realOf(const Column& c, std::uint32_t row) {
    if (!c.scale) return c.reals[row];
    const std::int32_t v = c.ints[row];
    return v != kAside ? double(v) / c.scale : asideOf(c, row);
  }
  static double asideOf(const Column& c, std::uint32_t row);
  static void pack(Column& c, int scale);
  void undoDictionary(Column& c);
  std::pair<const char*, std::size_t> entry(const Column& c, std::uint32_t i) const {
    const std::uint32_t begin = i ? c.ends[i - 1] + 1 : 0;
    return {c.bytes.data() + begin, c.ends[i] - begin};
  }
  void buildOrder(int column);
  bool storedOrder(Column& c, int column);
  bool radixOrder(Column& c, int column);
  // Each row's place among the column's distinct values (NULL 0).
  std::vector<std::uint32_t> rowRanks(int column);
  // The same for just `rows`, among their own values: no list as long as the table.
  std::vector<std::uint32_t> ranksAmong(int column, const std::vector<std::uint32_t>& rows) const;
  // -1, 0, 1 comparing two rows' values in the column, as compareRows.
  int compareHeld(int column, std::uint32_t a, std::uint32_t b) const;
  // -1, 0, 1 comparing two rows as order(keys) places them.
  int compareByKeys(const std::vector<int>& keys, std::uint32_t a, std::uint32_t b) const;
  void sortByValue(int column, const std::vector<std::uint32_t>& rows,
                   std::vector<std::uint32_t>* positions) const;

  static constexpr std::int32_t kAside = INT32_MIN;
  std::vector<Column> columns_;
  std::size_t rows_ = 0;
  std::size_t expected_ = 0;
  std::vector<std::uint64_t> deleted_;
  std::vector<std::uint32_t> journal_;
  std::uint64_t version_;
  std::map<std::vector<int>, std::vector<std::uint32_t>> orders_;
  std::map<std::vector<int>, bool> inOrder_;
  std::map<std::vector<int>, std::vector<std::uint32_t>> places_;
};

inline bool ColumnTable::isNull(int column, std::uint32_t row) const {
  const Column& c = columns_[std::size_t(column)];
  const std::size_t word = row / 64;
  return word < c.nulls.size() && (c.nulls[word] >> (row % 64) & 1);
}

inline ColumnTable::Value ColumnTable::value(int column, std::uint32_t row) const {
  Value v;
  if (isNull(column, row)) return v;
  const Column& c = columns_[std::size_t(column)];
  switch (c.kind) {
    case Kind::Int:
      v.type = Value::Integer;
      v.i = c.ints[row];
      break;
    case Kind::Real:
    case Kind::Date: {
      const double d = realOf(c, row);
      if (std::isnan(d)) break;  // SQLite takes a NaN for NULL
      if (c.kind == Kind::Date && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
        v.type = Value::Integer;
        v.i = static_cast<std::int64_t>(d);
      } else {
        v.type = Value::Real;
        v.d = d;
      }
      break;
    }
    case Kind::Text:
    case Kind::Blob: {
      const auto [p, n] = entry(c, c.dictionary ? c.ids[row] : row);
      v.type = c.kind == Kind::Text ? Value::Text : Value::Blob;
      v.terminated = c.kind == Kind::Text && !c.holdsNul;
      v.data = p;
      v.size = n;
      break;
    }
  }
  return v;
}

// Registers the module that shows column tables to SQLite; `find` gives the
// table by the name CREATE VIRTUAL TABLE used.
using ColumnTableFinder = std::shared_ptr<ColumnTable> (*)(void* owner, const char* name);
bool RegisterColumnModule(sqlite3* db, void* owner, ColumnTableFinder find);
// The module's name, for CREATE VIRTUAL TABLE ... USING.
const char* ColumnModuleName();

}  // namespace jet
