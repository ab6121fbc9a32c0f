// Writes a complete new Jet 4 file: header page, system catalog, one table
// definition per table, packed data pages, long-value pages and the page
// usage maps that readers follow to find a table's rows.
#include "jet/jet_writer.h"

#include <QDateTime>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "jet/jet_format.h"

namespace jet {
namespace {

using namespace jet::format;

// Every page, in the image and in the written file, is this many bytes; the write loop at the end
// sends each page whole.
constexpr int kPage = 4096;
constexpr int kDataHeader = 14;                        // Jet 4 data page header
// 4096 - 14 - 2 = 4080: the data area of an empty page less one 2-byte row offset slot, so a row
// this long still fits alone. Longer rows are refused, and memo chains are cut to fit under it.
constexpr int kMaxRowBytes = kPage - kDataHeader - 2;  // one row alone on a page
// PageFiller starts a new page once a page holds this many rows, even if room remains, because
// add() returns the row number in the low byte of its pointer.
constexpr int kMaxRowsPerPage = 255;                   // a row number is one byte
// Compared with the encoded byte count, not with characters: up to 256 bytes stay in the row after
// the 12-byte memo field.
constexpr int kInlineMemoLimit = 256;                  // longer memos go to long-value pages
// 64 bytes of bitmap cover 512 consecutive pages from the map's start page; a wider spread makes
// UsageMap switch to bitmap pages.
constexpr int kMapBitmapBytes = 64;                    // type 0 usage map
// (4096 - 4) * 8 = 32736 pages per bitmap page, since the page's first four bytes are its header.
constexpr int kMapPageBits = (kPage - 4) * 8;          // pages covered by one map page
constexpr std::uint32_t kFormatStamp = 0x0659;         // repeated in every definition
constexpr std::uint32_t kLongValueTag = 0x4c41564c;    // "LVAL"
constexpr std::uint32_t kTablesContainer = 0x0f000001;
constexpr std::uint32_t kSystemFlag = 0x80000000;

enum : std::uint8_t {
  kBool = 0x01,
  kByte = 0x02,
  kInt = 0x03,
  kLong = 0x04,
  kMoney = 0x05,
  kDouble = 0x07,
  kDate = 0x08,
  kBinary = 0x09,
  kText = 0x0a,
  kOle = 0x0b,
  kMemo = 0x0c,
};
enum : std::uint8_t { kFixed = 0x01, kUpdatable = 0x02, kAutoLong = 0x04, kSystemColumn = 0x10 };

// One column's place in a row: fixed columns by byte offset in the fixed area, the others by
// position among the variable-length columns. MakeLayout fills both from the order given.
struct Column {
  QString name;
  std::uint8_t type = kText;
  int length = 0;  // bytes in the definition
  bool fixed = false;
  bool compress = false;
  std::uint8_t flags = 0;
  // Byte offset counted after the row's 2-byte column count. It stays 0 for Yes/No columns, which
  // take no fixed bytes.
  int fixedOffset = 0;
  int varIndex = 0;
};

// A table as laid out in the file: where each column sits in a row.
struct Layout {
  QString name;
  bool system = false;
  std::vector<Column> columns;
  // Count of variable-length columns, which sizes the offset tail of every row.
  int numVar = 0;
  // Total bytes of the fixed area; Yes/No columns add nothing to it.
  int fixedSize = 0;
  // Highest auto number used by the rows. DefinitionBytes writes it into the definition.
  std::uint32_t autoNumber = 0;
};

// One encoded value, passed from EncodeCell to PackRow. One vector of cells is reused for every
// row of a table; `flag` is read only for Yes/No columns.
struct Cell {
  bool null = true;
  bool flag = false;  // Yes/No value, kept in the null mask
  QByteArray bytes;
};

// Assigns offsets in column order. For example, Long, Text, Double, YesNo gives Long offset 0,
// Double offset 4, fixedSize 12, Text varIndex 0 and numVar 1. The Yes/No value lives in the null
// mask instead of the fixed area.
Layout MakeLayout(const QString& name, const std::vector<Column>& columns, bool system) {
  Layout layout{name, system, columns};
  for (Column& c : layout.columns) {
    if (c.fixed) {
      if (c.type != kBool) {
        c.fixedOffset = layout.fixedSize;
        layout.fixedSize += c.length;
      }
      c.varIndex = 0;
    } else {
      c.varIndex = layout.numVar++;
    }
  }
  return layout;
}

// kFixed is added to whatever flags are passed, so every fixed column carries it.
Column FixedColumn(const QString& name, std::uint8_t type, int length, std::uint8_t flags) {
  Column c;
  c.name = name;
  c.type = type;
  c.length = length;
  c.fixed = true;
  c.flags = flags | kFixed;
  return c;
}

// Leaves `fixed` false and the offsets zero; MakeLayout then numbers the column among the variable
// ones.
Column VarColumn(const QString& name, std::uint8_t type, int length, std::uint8_t flags,
                 bool compress) {
  Column c;
  c.name = name;
  c.type = type;
  c.length = length;
  c.flags = flags;
  c.compress = compress;
  return c;
}

std::optional<Column> UserColumn(const ColumnDef& def, QString* error) {
  const std::uint8_t flags = kUpdatable;
  switch (def.type) {
    case ColumnType::Text:
      if (def.size < 1 || def.size > 255) {
        *error = QString("字段 %1 的长度 %2 不在 1 到 255 之间").arg(def.name).arg(def.size);
        return std::nullopt;
      }
      // Length is in bytes at two per character, so 50 characters gives 100. Text columns ask for
      // compression.
      return VarColumn(def.name, kText, def.size * 2, flags, true);
    case ColumnType::Memo:
      // A memo's length stays 0: its value goes through LongValueStore, and the definition records
      // no size.
      return VarColumn(def.name, kMemo, 0, flags, true);
    case ColumnType::Byte:
      return FixedColumn(def.name, kByte, 1, flags);
    case ColumnType::Integer:
      return FixedColumn(def.name, kInt, 2, flags);
    case ColumnType::Long:
      return FixedColumn(def.name, kLong, 4, def.autoNumber ? flags | kAutoLong : flags);
    case ColumnType::Double:
      return FixedColumn(def.name, kDouble, 8, flags);
    case ColumnType::Currency:
      return FixedColumn(def.name, kMoney, 8, flags);
    case ColumnType::DateTime:
      return FixedColumn(def.name, kDate, 8, flags);
    case ColumnType::YesNo:
      return FixedColumn(def.name, kBool, 1, flags);
  }
  return std::nullopt;
}

// The system catalog's columns. The catalog rows in WriteDatabase supply values for the first
// eight in this order; the rest are stored as nulls. Catalog names are not compressed.
Layout CatalogLayout() {
  const std::uint8_t f = kUpdatable | kSystemColumn;
  return MakeLayout("MSysObjects",
                    {
                        FixedColumn("Id", kLong, 4, f),
                        FixedColumn("ParentId", kLong, 4, f),
                        VarColumn("Name", kText, 510, f, false),
                        FixedColumn("Type", kInt, 2, f),
                        FixedColumn("DateCreate", kDate, 8, f),
                        FixedColumn("DateUpdate", kDate, 8, f),
                        VarColumn("Owner", kBinary, 510, f | 0x20, false),
                        FixedColumn("Flags", kLong, 4, f),
                        VarColumn("Database", kMemo, 0, f, false),
                        VarColumn("Connect", kMemo, 0, f, false),
                        VarColumn("ForeignName", kText, 510, f, false),
                        VarColumn("RmtInfoShort", kBinary, 510, f, false),
                        VarColumn("RmtInfoLong", kOle, 0, f, false),
                        VarColumn("Lv", kOle, 0, f, false),
                        VarColumn("LvProp", kOle, 0, f, false),
                        VarColumn("LvModule", kOle, 0, f, false),
                        VarColumn("LvExtra", kOle, 0, f, false),
                    },
                    true);
}

// ---- value conversion --------------------------------------------------

template <typename T>
QByteArray LittleEndian(T value) {
  QByteArray out(sizeof(T), '\0');
  std::memcpy(out.data(), &value, sizeof(T));  // the build targets little-endian machines
  return out;
}

// Accepts strings, bools and anything QVariant can turn into a double. A blank string counts as 0,
// true as -1 and false as 0; NaN or infinity gives nullopt.
std::optional<double> NumberOf(const QVariant& v) {
  bool ok = false;
  double d = 0;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    d = s.isEmpty() ? 0 : s.toDouble(&ok);
    if (s.isEmpty()) ok = true;
  } else if (v.typeId() == QMetaType::Bool) {
    d = v.toBool() ? -1 : 0;
    ok = true;
  } else {
    d = v.toDouble(&ok);
  }
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

// Gives a date as a double count of days since 1899-12-30; for example, a QDate of 1900-01-01
// becomes 2.0. Strings are tried against the four patterns in turn, then read as a plain number.
std::optional<double> DateOf(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QDate:
      return double(QDate(1899, 12, 30).daysTo(v.toDate()));  // midnight, no time zone
    case QMetaType::QDateTime:
      return OleDate(v.toDateTime());
    case QMetaType::QString: {
      const QString s = v.toString().trimmed();
      // The single-letter fields accept one or two digits, so 2024-3-7 and 2024-03-07 both parse.
      for (const char* pattern : {"yyyy-M-d H:m:s", "yyyy-M-d", "yyyy/M/d H:m:s", "yyyy/M/d"}) {
        const QDateTime dt = QDateTime::fromString(s, pattern);
        if (dt.isValid()) return OleDate(dt);
      }
      return NumberOf(v);
    }
    default:
      return NumberOf(v);
  }
}

// Strings are matched by word first; any other string goes on to NumberOf. So "0" gives No, "2"
// gives Yes, and "maybe" gives nullopt. For non-strings, any nonzero number gives Yes.
std::optional<bool> FlagOf(const QVariant& v) {
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed().toLower();
    if (s == "true" || s == "yes" || s == "on") return true;
    if (s == "false" || s == "no" || s == "off" || s.isEmpty()) return false;
  }
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  const auto d = NumberOf(v);
  if (!d) return std::nullopt;
  return *d != 0;
}

// Encodes one value; a memo's bytes are its text, placed later.
bool EncodeCell(const Column& c, const QVariant& v, Cell* cell, QString* error) {
  // A value counts as null when the QVariant is invalid or null.
  cell->null = !v.isValid() || v.isNull();
  // A Yes/No column is never null: a missing value is written as No. Its value becomes a bit in
  // the null mask rather than bytes.
  if (c.type == kBool) {
    const auto flag = cell->null ? std::optional<bool>(false) : FlagOf(v);
    if (!flag) return *error = "不是是/否值", false;
    cell->null = false;
    cell->flag = *flag;
    return true;
  }
  if (cell->null) return true;
  switch (c.type) {
    case kText:
    case kMemo: {
      const QString text = v.toString();
      // The text is measured in UTF-16 units at two bytes each against the column's byte length,
      // so a 255-character column takes at most 255 characters.
      if (c.type == kText && text.size() * 2 > c.length)
        return *error = QString("文本长度 %1 超过字段长度 %2").arg(text.size()).arg(c.length / 2),
               false;
      // Text is compressed when its column allows it; memos are compressed only when they have
      // 1024 characters or fewer.
      cell->bytes = EncodeText(text, c.compress && (c.type == kText || text.size() <= 1024));
      return true;
    }
    case kBinary:
    case kOle:
      cell->bytes = v.toByteArray();
      return true;
    case kDate: {
      const auto d = DateOf(v);
      if (!d) return *error = "不是日期", false;
      // A date is stored as the 8 bytes of its double day count.
      cell->bytes = LittleEndian(*d);
      return true;
    }
    default:
      break;
  }
  const auto d = NumberOf(v);
  if (!d) return *error = "不是数值", false;
  const double x = *d;
  auto inRange = [&](double lo, double hi) { return x >= lo && x <= hi; };
  switch (c.type) {
    case kByte:
      // The range is checked before rounding, so 255.4 passes and rounds to 255, while 255.6 and
      // -0.4 are refused.
      if (!inRange(0, 255)) return *error = "超出字节范围", false;
      cell->bytes = LittleEndian(std::uint8_t(std::llround(x)));
      return true;
    case kInt:
      if (!inRange(-32768, 32767)) return *error = "超出整型范围", false;
      cell->bytes = LittleEndian(std::int16_t(std::llround(x)));
      return true;
    case kLong:
      if (!inRange(-2147483648.0, 2147483647.0)) return *error = "超出长整型范围", false;
      cell->bytes = LittleEndian(std::int32_t(std::llround(x)));
      return true;
    case kMoney:
      if (!inRange(-9.2e14, 9.2e14)) return *error = "超出货币范围", false;
      // Currency is stored as a scaled integer of ten-thousandths: 12.34 becomes 123400. The range
      // check keeps x * 10000 within about 9.2e18, below the int64 limit.
      cell->bytes = LittleEndian(std::int64_t(std::llround(x * 10000.0)));
      return true;
    case kDouble:
      cell->bytes = LittleEndian(x);
      return true;
    default:
      return *error = "不支持的字段类型", false;
  }
}

// ---- the file being built ------------------------------------------------

// Pages are held apart so that a growing file never moves what is built.
class FileImage {
 public:
  // Each new page is value-initialised to zeros, and its number is its index; the first page
  // allocated is page 0.
  std::uint32_t allocate() {
    pages_.push_back(std::make_unique<std::uint8_t[]>(kPage));  // zeroed
    return pageCount() - 1;
  }
  std::uint32_t pageCount() const { return std::uint32_t(pages_.size()); }
  std::uint8_t* page(std::uint32_t n) { return pages_[n].get(); }

 private:
  std::vector<std::unique_ptr<std::uint8_t[]>> pages_;
};

// Fills data pages of one owner (a table, the long values, or the maps) one
// row after another; rows grow down from the end of the page.
class PageFiller {
 public:
  // `owner` goes into each page header at offset 4: a table's first definition page, the
  // long-value tag, or 0 for the map rows.
  PageFiller(FileImage& file, std::uint32_t owner) : file_(file), owner_(owner) {}

  // Returns (page << 8) | row.
  std::uint32_t add(const QByteArray& row) {
    // A new page is started in three cases: when none is open yet (page 0 is the header, so 0
    // means none), when free space cannot take the row plus its 2-byte offset slot, or when the
    // page already holds the maximum number of rows.
    if (current_ == 0 || free(current_) < row.size() + 2 ||
        Get16(file_.page(current_) + 12) >= kMaxRowsPerPage)
      startPage();
    std::uint8_t* p = file_.page(current_);
    const int rows = Get16(p + 12);
    // Rows stack downward: the new row ends where the previous one starts, read from that row's
    // offset slot. The first row ends at the page end, so a 100-byte first row starts at 3996.
    const int end = rows == 0 ? kPage : (Get16(p + kDataHeader + 2 * (rows - 1)) & kRowOffsetMask);
    const int start = end - row.size();
    std::memcpy(p + start, row.constData(), row.size());
    Put16(p + kDataHeader + 2 * rows, start);
    Put16(p + 12, rows + 1);
    // Free space shrinks by the row and its slot; 4082 on a new page becomes 3980 after that
    // 100-byte row.
    Put16(p + 2, free(current_) - row.size() - 2);
    // The row pointer holds the page number in the upper bits and the row index in the low byte;
    // for example, row 2 on page 7 gives 0x702.
    return (current_ << 8) | rows;
  }
  const std::vector<std::uint32_t>& pages() const { return pages_; }

 private:
  int free(std::uint32_t n) { return Get16(file_.page(n) + 2); }
  // Writes the data page header: page type bytes, free space after the 14-byte header, and owner.
  // The row count at offset 12 starts at zero because the page is zeroed.
  void startPage() {
    current_ = file_.allocate();
    std::uint8_t* p = file_.page(current_);
    p[0] = 0x01;
    p[1] = 0x01;
    Put16(p + 2, kPage - kDataHeader);
    Put32(p + 4, owner_);
    pages_.push_back(current_);
  }

  FileImage& file_;
  std::uint32_t owner_;
  std::uint32_t current_ = 0;
  // Every page this filler started, in order; WriteDatabase builds the usage maps from this list.
  std::vector<std::uint32_t> pages_;
};

// Places memo text that does not stay in the row: one row when it fits,
// otherwise a chain of rows, each starting with the next row's pointer.
class LongValueStore {
 public:
  explicit LongValueStore(FileImage& file) : file_(file) {}

  // Returns the 12-byte memo field for a row, with the length in its first four bytes. The top
  // bits tell how the value is held: 0x80000000 means inline, 0x40000000 means one long-value row
  // whose pointer follows at offset 4, and neither means a chain. `text` is already encoded, so
  // every limit is in bytes.
  QByteArray memoField(const QByteArray& text) {
    QByteArray field(12, '\0');
    auto* f = reinterpret_cast<std::uint8_t*>(field.data());
    if (text.size() <= kInlineMemoLimit) {
      Put32(f, std::uint32_t(text.size()) | 0x80000000u);
      return field + text;
    }
    // Each chain row spends 4 bytes on the next-row pointer, leaving 4076 bytes of text per row.
    constexpr int kChunk = kMaxRowBytes - 4;
    if (text.size() <= kMaxRowBytes) {
      Put32(f, std::uint32_t(text.size()) | 0x40000000u);
      Put32(f + 4, filler().add(text));
      return field;
    }
    // Chains are written back to front so each row knows its successor.
    std::uint32_t next = 0;
    // Starts at the last chunk's offset. For 10000 bytes the starts are 8152, 4076 and 0. The
    // first row written holds the final 1848 bytes with a next pointer of 0, and the pointer
    // returned leads to the row holding the first chunk.
    for (int start = ((text.size() - 1) / kChunk) * kChunk; start >= 0; start -= kChunk) {
      QByteArray row(4, '\0');
      Put32(reinterpret_cast<std::uint8_t*>(row.data()), next);
      row += text.mid(start, kChunk);
      next = filler().add(row);
    }
    Put32(f, std::uint32_t(text.size()));
    Put32(f + 4, next);
    return field;
  }

 private:
  // Long-value pages are made only when a value needs them, so a file whose memos all stay inline
  // has none.
  PageFiller& filler() {
    if (!filler_) filler_.emplace(file_, kLongValueTag);
    return *filler_;
  }
  FileImage& file_;
  std::optional<PageFiller> filler_;
};

// A row is laid out as a 2-byte column count, the fixed area, the variable data, an offset tail,
// then the null mask. A null fixed value stays zeros; a null variable column gets zero length
// because its offset equals the next one.
QByteArray PackRow(const Layout& t, std::vector<Cell>& cells, LongValueStore& longValues) {
  const int n = int(t.columns.size());
  QByteArray row(2 + t.fixedSize, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(row.data());
  Put16(p, n);
  for (int i = 0; i < n; ++i) {
    const Column& c = t.columns[i];
    if (c.fixed && c.type != kBool && !cells[i].null)
      std::memcpy(p + 2 + c.fixedOffset, cells[i].bytes.constData(), c.length);
  }
  if (t.numVar > 0) {
    std::vector<int> offsets(t.numVar);
    for (int i = 0; i < n; ++i) {
      const Column& c = t.columns[i];
      if (c.fixed) continue;
      // The offset is recorded for null columns too, so each variable column's length is the gap
      // to the next offset.
      offsets[c.varIndex] = row.size();
      if (cells[i].null) continue;
      // Memo and OLE values become a 12-byte field, with their bytes placed inline or on
      // long-value pages; other variable values are appended as they are.
      row += (c.type == kMemo || c.type == kOle) ? longValues.memoField(cells[i].bytes)
                                                 : cells[i].bytes;
    }
    // The tail has numVar + 2 two-byte words: the end of data, the offsets from the last variable
    // column to the first, then the variable column count. With two variable columns the tail is 8
    // bytes.
    QByteArray tail(2 * (t.numVar + 2), '\0');
    auto* q = reinterpret_cast<std::uint8_t*>(tail.data());
    Put16(q, row.size());  // end of data
    for (int v = 0; v < t.numVar; ++v) Put16(q + 2 + 2 * (t.numVar - 1 - v), offsets[v]);
    Put16(q + 2 + 2 * t.numVar, t.numVar);
    row += tail;
  }
  // One bit per column, rounded up to whole bytes, so 10 columns take 2 bytes. A bit is set when
  // the value is present or, for a Yes/No column, when the value is Yes.
  QByteArray mask((n + 7) / 8, '\0');
  for (int i = 0; i < n; ++i) {
    const bool set = t.columns[i].type == kBool ? cells[i].flag : !cells[i].null;
    if (set) mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
  }
  return row + mask;
}

// Builds a table definition whose size depends only on the column list. WriteDatabase relies on
// this: it sizes the pages with a zero row count and writes the real counts later into the same
// pages.
QByteArray DefinitionBytes(const Layout& t, std::uint32_t rows) {
  QByteArray d(63, '\0');
  auto* h = reinterpret_cast<std::uint8_t*>(d.data());
  h[0] = 0x02;
  h[1] = 0x01;
  Put32(h + 12, kFormatStamp);
  Put32(h + 16, rows);
  Put32(h + 20, t.autoNumber);
  h[24] = 0x01;
  h[40] = t.system ? 0x53 : 0x4e;
  Put16(h + 41, t.columns.size());
  Put16(h + 43, t.numVar);
  Put16(h + 45, t.columns.size());
  // Index counts stay zero; the two usage-map pointers are set by the caller.
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    const Column& c = t.columns[i];
    QByteArray e(25, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(e.data());
    p[0] = c.type;
    Put32(p + 1, kFormatStamp);
    Put16(p + 5, i);
    Put16(p + 7, c.fixed ? t.numVar : c.varIndex);
    Put16(p + 9, t.system ? 0 : i + 1);
    Put16(p + 11, 0x0409);  // general sort order
    p[15] = c.flags;
    p[16] = c.compress ? 0x01 : 0x00;
    Put16(p + 21, c.fixedOffset);
    Put16(p + 23, c.length);
    d += e;
  }
  for (const Column& c : t.columns) {
    const QByteArray name = EncodeText(c.name, false);
    QByteArray len(2, '\0');
    Put16(reinterpret_cast<std::uint8_t*>(len.data()), name.size());
    d += len + name;
  }
  d += QByteArray(2, char(0xff));  // no long-value column maps follow
  // The total length goes in at offset 8 once everything has been appended.
  Put32(reinterpret_cast<std::uint8_t*>(d.data()) + 8, d.size());
  return d;
}

// Writes a definition into its pages; continuation pages carry an 8-byte
// header and the next part of the bytes.
void PlaceDefinition(FileImage& file, const std::vector<std::uint32_t>& pages, QByteArray d) {
  // The first page receives the definition's own first 4096 bytes, header included. Each later
  // page gets an 8-byte page header and up to 4088 more bytes.
  const int total = d.size();
  int pos = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::uint8_t* p = file.page(pages[i]);
    const int take = i == 0 ? std::min(total, kPage) : std::min(total - pos, kPage - 8);
    if (i == 0) {
      std::memcpy(p, d.constData(), take);
    } else {
      p[0] = 0x02;
      p[1] = 0x01;
      std::memcpy(p + 8, d.constData() + pos, take);
    }
    pos += take;
    // Each page points to the next one, and the last points to 0.
    Put32(p + 4, i + 1 < pages.size() ? pages[i + 1] : 0);
    const int used = i == 0 ? take : take + 8;
    // Only the last page records free space; the pages before it read 0.
    Put16(p + 2, i + 1 < pages.size() ? 0 : std::max(0, kPage - used - 8));
  }
}

// A definition needs one page for up to 4096 bytes, then one more page per 4088 bytes, rounded up.
// For 5000 bytes: 1 + (904 + 4087) / 4088 = 2.
int DefinitionPageCount(int bytes) {
  if (bytes <= kPage) return 1;
  return 1 + (bytes - kPage + kPage - 9) / (kPage - 8);
}

// A usage map row: type 0 (start page and a bitmap) when the pages fit in
// 64 bytes of bitmap, otherwise type 1 (pointers to bitmap pages).
QByteArray UsageMap(FileImage& file, std::vector<std::uint32_t> pages) {
  // The list is sorted so the first page anchors the type 0 bitmap and the last sets how many
  // bitmap pages type 1 needs.
  std::sort(pages.begin(), pages.end());
  const std::uint32_t first = pages.empty() ? 0 : pages.front();
  // An empty list gives a type 0 row with start page 0 and no bits set. Pages 10, 12 and 500 also
  // fit, as bits 0, 2 and 490 from start page 10.
  if (pages.empty() || pages.back() - first < kMapBitmapBytes * 8) {
    QByteArray row(5 + kMapBitmapBytes, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(row.data());
    Put32(p + 1, first);
    for (std::uint32_t n : pages) p[5 + (n - first) / 8] |= std::uint8_t(1 << ((n - first) % 8));
    return row;
  }
  // Bitmap pages are counted from page 0, not from the first listed page, so page 40000 needs
  // 40000 / 32736 + 1 = 2 pointers.
  const std::uint32_t mapPages = pages.back() / kMapPageBits + 1;
  QByteArray row(1 + 4 * mapPages, '\0');
  auto* r = reinterpret_cast<std::uint8_t*>(row.data());
  r[0] = 0x01;
  std::vector<std::uint32_t> bitmapPage(mapPages, 0);
  for (std::uint32_t n : pages) {
    const std::uint32_t m = n / kMapPageBits;
    // A bitmap page is allocated only for a range that holds a listed page; the other pointers
    // stay 0.
    if (bitmapPage[m] == 0) {
      bitmapPage[m] = file.allocate();
      std::uint8_t* b = file.page(bitmapPage[m]);
      b[0] = 0x05;
      b[1] = 0x01;
      Put32(reinterpret_cast<std::uint8_t*>(row.data()) + 1 + 4 * m, bitmapPage[m]);
    }
    std::uint8_t* b = file.page(bitmapPage[m]);
    const std::uint32_t bit = n % kMapPageBits;
    b[4 + bit / 8] |= std::uint8_t(1 << (bit % 8));
  }
  return row;
}

// Fills page 0 in plain form and enciphers the region. The fields at 0x9c and 0xa0 are set
// afterwards, so they are not passed through the cipher.
void WriteHeader(FileImage& file, double created) {
  std::uint8_t* p = file.page(0);
  p[0] = 0x00;
  p[1] = 0x01;
  std::memcpy(p + 4, "Standard Jet DB", 16);
  Put32(p + 0x14, 1);  // Jet 4
  // Plain-text values of the enciphered region.
  static const std::uint8_t kRegion[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                         0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                                         0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
  std::memcpy(p + 0x18, kRegion, sizeof kRegion);
  Put16(p + 0x3c, 0x04e4);  // code page
  Put32(p + 0x3e, 0);       // no page encoding
  Put16(p + 0x6e, 0x0409);  // general sort order
  // The creation time is stored as the raw 8 bytes of the date double.
  std::memcpy(p + 0x72, &created, 8);
  Rc4WithKey32(kHeaderKey, p + kHeaderCipherStart, HeaderCipherLength(Version::Jet4));
  Put32(p + 0x9c, 0x0654);
  std::memcpy(p + 0xa0, "4.0", 4);
}

// A table on its way into the file. Its first definition page also serves as its catalog Id and as
// the owner of its data pages.
struct PlacedTable {
  Layout layout;
  std::vector<std::uint32_t> definitionPages;
  std::vector<std::uint32_t> dataPages;
  std::uint32_t rows = 0;
};

// Object names as the engine accepts them: 1 to 64 characters, no leading
// blank, none of . ! ` [ ] and no control characters.
bool ValidName(const QString& name) {
  if (name.isEmpty() || name.size() > 64 || name.front() == ' ') return false;
  for (QChar c : name)
    if (c.unicode() < 0x20 || QStringView(u".!`[]").contains(c)) return false;
  return true;
}

bool Fail(QString* error, const QString& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

// Builds the whole file in memory, then writes it page by page. The order is: name and column
// checks, each table's definition pages and rows, the catalog, usage maps and final definitions,
// page 1, then the header. Any failure returns false with `error` set, and nothing reaches `path`
// before the commit.
bool WriteDatabase(const QString& path, const std::vector<TableData>& tables, QString* error) {
  // Check every table before anything is built.
  QSet<QString> tableNames;
  std::vector<Layout> layouts;
  for (const TableData& t : tables) {
    // Names are compared in lower case, so Orders and ORDERS clash; names beginning with MSys in
    // any letter case are refused.
    if (!ValidName(t.name) || t.name.startsWith("MSys", Qt::CaseInsensitive))  // system names
      return Fail(error, QString("表名“%1”无效").arg(t.name));
    if (tableNames.contains(t.name.toLower()))
      return Fail(error, QString("表名“%1”重复").arg(t.name));
    tableNames.insert(t.name.toLower());
    if (t.columns.empty() || t.columns.size() > 255)
      return Fail(error, QString("表 %1 的字段数 %2 无效").arg(t.name).arg(t.columns.size()));
    QSet<QString> columnNames;
    std::vector<Column> columns;
    for (const ColumnDef& def : t.columns) {
      if (!ValidName(def.name) || columnNames.contains(def.name.toLower()))
        return Fail(error, QString("表 %1 的字段名“%2”无效或重复").arg(t.name, def.name));
      columnNames.insert(def.name.toLower());
      if (def.autoNumber && def.type != ColumnType::Long)
        return Fail(error, QString("表 %1 的自动编号字段 %2 必须是长整型").arg(t.name, def.name));
      QString message;
      auto column = UserColumn(def, &message);
      if (!column) return Fail(error, QString("表 %1：%2").arg(t.name, message));
      columns.push_back(*column);
    }
    layouts.push_back(MakeLayout(t.name, columns, false));
  }

  FileImage file;
  // The first three pages are fixed: the header at 0, the global map at 1 and the catalog
  // definition at 2. Table pages follow them.
  file.allocate();  // header
  file.allocate();  // global usage map
  const std::uint32_t catalogPage = file.allocate();
  LongValueStore longValues(file);

  std::vector<PlacedTable> placed;
  for (std::size_t ti = 0; ti < tables.size(); ++ti) {
    const TableData& t = tables[ti];
    PlacedTable out;
    out.layout = layouts[ti];
    // Sized with a zero row count; the real definition, of the same size, is written once the maps
    // exist.
    const int defBytes = DefinitionBytes(out.layout, 0).size();
    for (int i = 0; i < DefinitionPageCount(defBytes); ++i)
      out.definitionPages.push_back(file.allocate());
    // A table's data pages name its first definition page as their owner.
    PageFiller filler(file, out.definitionPages.front());
    const auto& columns = out.layout.columns;
    std::int64_t nextAuto = 1;
    std::vector<Cell> cells(columns.size());
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      const auto& values = t.rows[r];
      if (values.size() != columns.size())
        return Fail(error, QString("表 %1 第 %2 行有 %3 个值，应为 %4 个")
                               .arg(t.name)
                               .arg(r + 1)
                               .arg(values.size())
                               .arg(columns.size()));
      for (std::size_t c = 0; c < columns.size(); ++c) {
        QVariant v = values[c];
        const bool autoColumn = t.columns[c].autoNumber;
        // A null in an auto-number column takes the next number. Values null, 5, null are written
        // as 1, 5, 6, and the definition's auto number becomes 6.
        if (autoColumn && (!v.isValid() || v.isNull())) v = QVariant::fromValue<qint64>(nextAuto);
        QString message;
        if (!EncodeCell(columns[c], v, &cells[c], &message))
          return Fail(error, QString("表 %1 第 %2 行字段 %3 的值“%4”无法写入：%5")
                                 .arg(t.name)
                                 .arg(r + 1)
                                 .arg(columns[c].name, v.toString(), message));
        if (autoColumn) {
          // The number is read back from the encoded 4 bytes, so an explicit value of 7.6 counts
          // as 8. A negative value leaves nextAuto as it is.
          const std::int64_t used = std::int32_t(
              Get32(reinterpret_cast<const std::uint8_t*>(cells[c].bytes.constData())));
          nextAuto = std::max(nextAuto, used + 1);
          out.layout.autoNumber =
              std::uint32_t(std::max<std::int64_t>(out.layout.autoNumber, used));
        }
      }
      const QByteArray row = PackRow(out.layout, cells, longValues);
      // Each row must fit alone on a page. Long memos have already been moved out by PackRow, so
      // only their 12-byte fields and inline text count here.
      if (row.size() > kMaxRowBytes)
        return Fail(
            error, QString("表 %1 第 %2 行过长（%3 字节）").arg(t.name).arg(r + 1).arg(row.size()));
      filler.add(row);
      ++out.rows;
    }
    out.dataPages = filler.pages();
    placed.push_back(std::move(out));
  }

  // The catalog: containers, itself, then the user tables.
  const double now = OleDate(QDateTime::currentDateTime());
  PlacedTable catalog;
  catalog.layout = CatalogLayout();
  catalog.definitionPages = {catalogPage};
  {
    PageFiller filler(file, catalogPage);
    std::vector<Cell> cells(catalog.layout.columns.size());
    auto addEntry = [&](std::uint32_t id, std::uint32_t parent, const QString& name, int type,
                        std::uint32_t flags) {
      // Only the first eight catalog columns get values; the rest receive invalid QVariants and
      // are stored as null. Encoding errors are not checked here.
      const std::vector<QVariant> values = {QVariant::fromValue<qint64>(std::int32_t(id)),
                                            QVariant::fromValue<qint64>(std::int32_t(parent)),
                                            name,
                                            type,
                                            now,
                                            now,
                                            QVariant(),
                                            QVariant::fromValue<qint64>(std::int32_t(flags))};
      for (std::size_t c = 0; c < cells.size(); ++c) {
        QString ignored;
        EncodeCell(catalog.layout.columns[c], c < values.size() ? values[c] : QVariant(), &cells[c],
                   &ignored);
      }
      filler.add(PackRow(catalog.layout, cells, longValues));
      ++catalog.rows;
    };
    addEntry(kTablesContainer, 0x0f000000, "Tables", 3, kSystemFlag);
    addEntry(0x0f000002, 0x0f000000, "Databases", 3, kSystemFlag);
    addEntry(0x0f000003, 0x0f000000, "Relationships", 3, kSystemFlag);
    // The catalog lists itself, with its definition page as Id, then each user table with its
    // first definition page as Id.
    addEntry(catalogPage, kTablesContainer, "MSysObjects", 1, kSystemFlag);
    for (const PlacedTable& t : placed)
      addEntry(t.definitionPages.front(), kTablesContainer, t.layout.name, 1, 0);
    catalog.dataPages = filler.pages();
  }
  // The catalog goes first, so its map rows are written before those of the user tables.
  placed.insert(placed.begin(), std::move(catalog));

  // Usage maps (pages owned) and free-space maps (pages with room), two
  // rows per table on pages of their own.
  {
    // Map rows live on their own data pages with owner 0. Each table gets one usage map row for
    // its pages and one for its pages with free space left. The pointers to those rows go into its
    // definition at offsets 55 and 59.
    PageFiller maps(file, 0);
    for (PlacedTable& t : placed) {
      std::vector<std::uint32_t> withRoom;
      for (std::uint32_t n : t.dataPages)
        if (Get16(file.page(n) + 2) > 0) withRoom.push_back(n);
      const std::uint32_t used = maps.add(UsageMap(file, t.dataPages));
      const std::uint32_t free = maps.add(UsageMap(file, withRoom));
      QByteArray d = DefinitionBytes(t.layout, t.rows);
      Put32(reinterpret_cast<std::uint8_t*>(d.data()) + 55, used);
      Put32(reinterpret_cast<std::uint8_t*>(d.data()) + 59, free);
      PlaceDefinition(file, t.definitionPages, d);
    }
  }

  // Page 1: every allocated page, as far as one row can tell.
  {
    std::uint8_t* p = file.page(1);
    p[0] = 0x01;
    p[1] = 0x01;
    Put32(p + 4, 1);
    // Page 1 holds a single row: a 5-byte type 0 header with start page 0 and a bitmap of every
    // page, capped at 4075 bytes, so pages past 32600 are not marked. Bitmap pages allocated by
    // UsageMap are counted, because this runs after them.
    const int bitmap = std::min<int>((file.pageCount() + 7) / 8, kMaxRowBytes - 5);
    const int start = kPage - (5 + bitmap);
    for (std::uint32_t n = 0; n < file.pageCount() && int(n / 8) < bitmap; ++n)
      p[start + 5 + n / 8] |= std::uint8_t(1 << (n % 8));
    // One row, with its offset in the first slot; free space is reduced by the row and its slot.
    Put16(p + 12, 1);
    Put16(p + kDataHeader, start);
    Put16(p + 2, kPage - kDataHeader - 2 - (5 + bitmap));
  }
  // The header's creation time is the same value used for the catalog dates.
  WriteHeader(file, now);

  // Unbuffered, a failed write carries the system's reason (a full disk, no
  // permission); it is taken before cancelling, which replaces it. A short
  // write is continued: the next write reports why it stopped.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return Fail(error, QString("无法写入 %1：%2").arg(path, out.errorString()));
  for (std::uint32_t n = 0; n < file.pageCount(); ++n) {
    const char* page = reinterpret_cast<const char*>(file.page(n));
    qint64 written = 0;
    // The loop stops when a write returns 0 or -1. `written` then falls short, and the error
    // reason is read before the write is cancelled.
    for (qint64 part = 0; written < kPage; written += part)
      if ((part = out.write(page + written, kPage - written)) <= 0) break;
    if (written != kPage) {
      const QString reason = out.errorString();
      // cancelWriting discards the temporary file, so the target keeps its previous content.
      out.cancelWriting();
      return Fail(error, QString("无法写入 %1：%2").arg(path, reason));
    }
  }
  // commit replaces the target only when every page has been written; its error string also covers
  // a failure to replace the file.
  if (!out.commit()) return Fail(error, QString("无法写入 %1：%2").arg(path, out.errorString()));
  return true;
}

}  // namespace jet
