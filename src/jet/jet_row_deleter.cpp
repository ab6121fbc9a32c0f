// Deleting rows in place in an existing Jet 3 or Jet 4 file: the data pages
// are compacted as the engine itself does on delete, the table's row count
// and free-space map follow, and the rows' entries leave every index tree.
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "jet/jet_format.h"
#include "jet/jet_writer.h"

// After the C++ headers: it wraps glib in extern "C".
#include <mdbtools.h>

namespace jet {
namespace {

using namespace jet::format;
using Bytes = std::vector<std::uint8_t>;

bool Fail(QString* error, const QString& message) {
  if (error) *error = message;
  return false;
}

// The file's pages, read once and written back only when changed. Pages
// of an encoded file are deciphered on reading and enciphered on writing.
class PageStore {
 public:
  bool open(const QString& path, QString* error) {
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly))
      return Fail(error, QString("无法打开 %1：%2").arg(path, file_.errorString()));
    Bytes header(4096, 0);
    const qint64 got = file_.read(reinterpret_cast<char*>(header.data()), 4096);
    if (got < 2048 || header[0] != 0 || std::memcmp(header.data() + 4, "Standard Jet DB", 15) != 0)
      return Fail(error, QString("%1 不是 Access 数据库").arg(path));
    const std::uint32_t version = Get32(header.data() + 0x14);
    if (version > 1) return Fail(error, QString("%1 的格式版本不受支持").arg(path));
    geometry_ = &GeometryFor(version == 0 ? Version::Jet3 : Version::Jet4);
    Rc4WithKey32(kHeaderKey, header.data() + kHeaderCipherStart,
                 HeaderCipherLength(geometry_->version));
    key_ = Get32(header.data() + 0x3e);
    pageCount_ = std::uint32_t(file_.size() / geometry_->pageSize);
    return true;
  }
  const Geometry& geometry() const { return *geometry_; }
  int pageSize() const { return geometry_->pageSize; }
  bool jet4() const { return geometry_->version == Version::Jet4; }

  // nullptr when the page lies beyond the end of the file.
  std::uint8_t* page(std::uint32_t n) {
    if (n == 0 || n >= pageCount_) return nullptr;
    auto it = pages_.find(n);
    if (it == pages_.end()) {
      Bytes bytes(pageSize());
      file_.seek(qint64(n) * pageSize());
      if (file_.read(reinterpret_cast<char*>(bytes.data()), pageSize()) != pageSize())
        return nullptr;
      if (key_ != 0) Rc4WithKey32(key_ ^ n, bytes.data(), pageSize());
      it = pages_.emplace(n, std::move(bytes)).first;
    }
    return it->second.data();
  }
  void markDirty(std::uint32_t n) { dirty_.insert(n); }
  std::uint32_t pageCount() const { return pageCount_; }

  // `touched` tells whether the file may have changed before a failure.
  bool writeBack(QString* error, bool* touched) {
    *touched = false;
    file_.close();
    if (!file_.open(QIODevice::ReadWrite))
      return Fail(error, QString("无法写入 %1：%2").arg(file_.fileName(), file_.errorString()));
    *touched = true;
    for (std::uint32_t n : dirty_) {
      Bytes bytes = pages_.at(n);
      if (key_ != 0) Rc4WithKey32(key_ ^ n, bytes.data(), pageSize());
      if (!file_.seek(qint64(n) * pageSize()) ||
          file_.write(reinterpret_cast<const char*>(bytes.data()), pageSize()) != pageSize())
        return Fail(error, QString("写入 %1 失败：%2").arg(file_.fileName(), file_.errorString()));
    }
    const bool flushed = file_.flush() && ::fsync(file_.handle()) == 0;
    file_.close();
    if (!flushed) return Fail(error, QString("写入 %1 失败").arg(file_.fileName()));
    return true;
  }

 private:
  QFile file_;
  const Geometry* geometry_ = nullptr;
  std::uint32_t key_ = 0;
  std::uint32_t pageCount_ = 0;
  std::map<std::uint32_t, Bytes> pages_;
  std::set<std::uint32_t> dirty_;
};

// ---- data pages ------------------------------------------------------------

struct RowSlot {
  std::uint32_t page;
  int row;
  bool operator<(const RowSlot& o) const { return page != o.page ? page < o.page : row < o.row; }
};

int RowCount(PageStore& store, const std::uint8_t* p) {
  return Get16(p + store.geometry().rowCountOffset);
}
std::uint16_t RowOffset(PageStore& store, const std::uint8_t* p, int row) {
  return Get16(p + store.geometry().rowCountOffset + 2 + 2 * row);
}

// Rewrites a data page without the given rows: live rows keep their order
// from the end of the page down, a deleted row keeps its slot with no bytes.
void CompactDataPage(PageStore& store, std::uint8_t* p, const std::set<int>& remove) {
  const int size = store.pageSize();
  const int rc = store.geometry().rowCountOffset;
  const int n = RowCount(store, p);
  std::vector<int> starts(n);
  for (int i = 0; i < n; ++i) starts[i] = RowOffset(store, p, i) & kRowOffsetMask;
  std::vector<int> sorted = starts;
  std::sort(sorted.begin(), sorted.end());
  auto endOf = [&](int start) {
    auto it = std::upper_bound(sorted.begin(), sorted.end(), start);
    return it == sorted.end() ? size : *it;
  };
  std::vector<std::pair<std::uint16_t, QByteArray>> rows(n);
  for (int i = 0; i < n; ++i) {
    std::uint16_t flags = RowOffset(store, p, i) & ~kRowOffsetMask;
    if (remove.count(i)) flags = kRowDeleted;
    QByteArray bytes;
    if (!IsDeletedRow(flags))
      bytes =
          QByteArray(reinterpret_cast<const char*>(p + starts[i]), endOf(starts[i]) - starts[i]);
    rows[i] = {flags, bytes};
  }
  const int tableStart = rc + 2;
  std::memset(p + tableStart + 2 * n, 0, size - tableStart - 2 * n);
  int pos = size;
  for (int i = 0; i < n; ++i) {
    pos -= rows[i].second.size();
    std::memcpy(p + pos, rows[i].second.constData(), rows[i].second.size());
    Put16(p + tableStart + 2 * i, pos | rows[i].first);
  }
  Put16(p + 2, pos - tableStart - 2 * n);
}

// ---- table definition ------------------------------------------------------

struct RealIndex {
  std::uint32_t root = 0;
};

struct Definition {
  std::uint32_t page = 0;
  Bytes bytes;  // the definition with its continuation pages joined
  std::uint32_t rowCountOffset = 0;
  std::uint32_t freeMap = 0;  // (page << 8) | row of the free-space map
  std::vector<RealIndex> indexes;
};

bool ReadDefinition(PageStore& store, std::uint32_t page, Definition* def, QString* error) {
  const Geometry& g = store.geometry();
  const std::uint8_t* first = store.page(page);
  if (!first || first[0] != 0x02) return Fail(error, "表定义页无效");
  def->page = page;
  def->bytes.assign(first, first + g.pageSize);
  std::set<std::uint32_t> seen{page};
  for (std::uint32_t next = Get32(first + 4); next != 0;) {
    const std::uint8_t* p = store.page(next);
    if (!p || p[0] != 0x02 || !seen.insert(next).second) return Fail(error, "表定义页链无效");
    def->bytes.insert(def->bytes.end(), p + 8, p + g.pageSize);
    next = Get32(p + 4);
  }
  const Bytes& d = def->bytes;
  const bool jet4 = store.jet4();
  def->rowCountOffset = g.tdefRowsOffset;
  const int numCols = Get16(&d[g.tdefNumColsOffset]);
  const std::uint32_t numRealIdx = Get32(&d[g.tdefNumRealIdxOffset]);
  def->freeMap = Get32(&d[g.tdefNumRealIdxOffset + 8]);
  std::size_t pos = g.tdefColsStart + numRealIdx * g.realIdxEntrySize + numCols * g.colEntrySize;
  for (int c = 0; c < numCols; ++c) {
    if (pos + 2 > d.size()) return Fail(error, "表定义不完整");
    pos += jet4 ? 2 + Get16(&d[pos]) : 1 + d[pos];
  }
  const std::size_t realSize = jet4 ? 52 : 39;
  for (std::uint32_t i = 0; i < numRealIdx; ++i) {
    if (pos + realSize > d.size()) return Fail(error, "表定义不完整");
    const std::size_t rootAt = pos + (jet4 ? 4 : 0) + 30 + 4;
    def->indexes.push_back({Get32(&d[rootAt])});
    pos += realSize;
  }
  return true;
}

// ---- usage maps --------------------------------------------------------------

bool FindRow(PageStore& store, std::uint32_t pageRow, std::uint8_t** start, int* length) {
  std::uint8_t* p = store.page(pageRow >> 8);
  const int row = pageRow & 0xff;
  if (!p || p[0] != 0x01 || row >= RowCount(store, p)) return false;
  const int s = RowOffset(store, p, row) & kRowOffsetMask;
  const int e = row == 0 ? store.pageSize() : RowOffset(store, p, row - 1) & kRowOffsetMask;
  if (e < s || e > store.pageSize()) return false;
  *start = p + s;
  *length = e - s;
  return true;
}

// Marks a page in a usage map as having room; a page the map cannot
// express is left out, which costs space but never correctness.
void MarkFree(PageStore& store, std::uint32_t mapRow, std::uint32_t page) {
  std::uint8_t* map = nullptr;
  int length = 0;
  if (!FindRow(store, mapRow, &map, &length) || length < 5) return;
  if (map[0] == 0x00) {
    const std::uint32_t start = Get32(map + 1);
    if (page < start || page - start >= std::uint32_t(length - 5) * 8) return;
    map[5 + (page - start) / 8] |= std::uint8_t(1 << ((page - start) % 8));
    store.markDirty(mapRow >> 8);
  } else if (map[0] == 0x01) {
    const std::uint32_t bits = (store.pageSize() - 4) * 8;
    const std::uint32_t slot = page / bits;
    if (1 + 4 * (slot + 1) > std::uint32_t(length)) return;
    const std::uint32_t mapPage = Get32(map + 1 + 4 * slot);
    std::uint8_t* b = mapPage ? store.page(mapPage) : nullptr;
    if (!b || b[0] != 0x05) return;
    b[4 + (page % bits) / 8] |= std::uint8_t(1 << (page % 8));
    store.markDirty(mapPage);
  }
}

// ---- indexes -------------------------------------------------------------------

constexpr std::uint8_t kIndexNode = 0x03;
constexpr std::uint8_t kIndexLeaf = 0x04;

struct IndexPage {
  std::uint8_t type = 0;
  int prefix = 0;
  std::vector<QByteArray> entries;  // whole entries, shared prefix restored
};

IndexPage ReadIndexPage(PageStore& store, const std::uint8_t* p) {
  const Geometry& g = store.geometry();
  IndexPage page;
  page.type = p[0];
  page.prefix = Get16(p + 20);
  std::vector<int> starts{g.idxEntriesStart};
  const int bits = (g.idxEntriesStart - g.idxEntryMaskStart) * 8;
  for (int i = 1; i < bits; ++i)
    if (p[g.idxEntryMaskStart + i / 8] & (1 << (i % 8))) starts.push_back(g.idxEntriesStart + i);
  QByteArray shared;
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    if (starts[i + 1] > store.pageSize()) break;
    QByteArray entry(reinterpret_cast<const char*>(p + starts[i]), starts[i + 1] - starts[i]);
    if (i == 0)
      shared = entry.left(page.prefix);
    else
      entry.prepend(shared);
    page.entries.push_back(entry);
  }
  return page;
}

void WriteIndexPage(PageStore& store, std::uint8_t* p, const IndexPage& page) {
  const Geometry& g = store.geometry();
  int prefix = page.entries.empty() ? 0 : page.prefix;
  for (const QByteArray& e : page.entries) {
    int common = 0;
    while (common < prefix && common < e.size() && e[common] == page.entries.front()[common])
      ++common;
    prefix = common;
  }
  p[0] = page.type;
  Put16(p + 20, prefix);
  std::memset(p + g.idxEntryMaskStart, 0, store.pageSize() - g.idxEntryMaskStart);
  int pos = g.idxEntriesStart;
  for (std::size_t i = 0; i < page.entries.size(); ++i) {
    const QByteArray stored = i == 0 ? page.entries[i] : page.entries[i].mid(prefix);
    std::memcpy(p + pos, stored.constData(), stored.size());
    pos += stored.size();
    const int bit = pos - g.idxEntriesStart;
    p[g.idxEntryMaskStart + bit / 8] |= std::uint8_t(1 << (bit % 8));
  }
  Put16(p + 2, store.pageSize() - pos);
}

std::uint32_t BigEndian32(const char* p) {
  const auto* u = reinterpret_cast<const std::uint8_t*>(p);
  return (std::uint32_t(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
}

// The data row an entry points at: a big-endian page of three bytes and a
// row byte, at the end of a leaf entry and before the child page in a node.
RowSlot EntryRow(const IndexPage& page, const QByteArray& e) {
  const int at = e.size() - (page.type == kIndexLeaf ? 4 : 8);
  const std::uint32_t pointer = BigEndian32(e.constData() + at);
  return {pointer >> 8, int(pointer & 0xff)};
}

class IndexPruner {
 public:
  IndexPruner(PageStore& store, const std::set<RowSlot>& rows) : store_(store), rows_(rows) {}

  bool prune(std::uint32_t root, QString* error) {
    const std::uint8_t* r = store_.page(root);
    if (!r || (r[0] != kIndexNode && r[0] != kIndexLeaf)) return true;  // no index pages yet
    visited_.insert(root);
    Outcome top = visit(root, 0, error);
    if (top.failed) return false;
    if (top.empty) {
      // Every entry is gone: the root stays as an empty leaf.
      std::uint8_t* p = store_.page(root);
      IndexPage empty;
      empty.type = kIndexLeaf;
      for (int at : {8, 12, 16}) Put32(p + at, 0);
      WriteIndexPage(store_, p, empty);
      store_.markDirty(root);
    }
    // Leaves appended at the end of the index may not be in the tree yet.
    std::uint32_t next = lastLeaf_ ? Get32(store_.page(lastLeaf_) + 12) : 0;
    while (next != 0 && visited_.insert(next).second) {
      std::uint8_t* p = store_.page(next);
      if (!p || p[0] != kIndexLeaf) return Fail(error, "索引页链无效");
      const Outcome tail = visit(next, 1, error);
      if (tail.failed) return false;
      const std::uint32_t following = Get32(p + 12);
      if (tail.empty) unlink(next);
      next = following;
    }
    return true;
  }

 private:
  struct Outcome {
    bool failed = false;
    bool changed = false;
    bool empty = false;
    QByteArray last;  // the page's last entry without a child pointer
  };

  Outcome visit(std::uint32_t n, int depth, QString* error) {
    Outcome out;
    std::uint8_t* p = store_.page(n);
    if (!p || (p[0] != kIndexNode && p[0] != kIndexLeaf) || depth > 32) {
      out.failed = !Fail(error, "索引结构无效");
      return out;
    }
    IndexPage page = ReadIndexPage(store_, p);
    std::vector<QByteArray> kept;
    for (const QByteArray& e : page.entries) {
      if (e.size() < (page.type == kIndexLeaf ? 5 : 9)) {
        out.failed = !Fail(error, "索引项无效");
        return out;
      }
      if (page.type == kIndexLeaf) {
        if (rows_.count(EntryRow(page, e)))
          out.changed = true;
        else
          kept.push_back(e);
        continue;
      }
      const std::uint32_t child = BigEndian32(e.constData() + e.size() - 4);
      if (!visited_.insert(child).second) {
        out.failed = !Fail(error, "索引结构无效");
        return out;
      }
      const Outcome below = visit(child, depth + 1, error);
      if (below.failed) return below;
      if (below.empty) {
        unlink(child);
        out.changed = true;
      } else if (below.changed && below.last != e.left(e.size() - 4)) {
        kept.push_back(below.last + e.right(4));
        out.changed = true;
      } else {
        kept.push_back(e);
      }
    }
    if (page.type == kIndexLeaf) lastLeaf_ = n;
    out.empty = kept.empty();
    if (!kept.empty())
      out.last = page.type == kIndexLeaf ? kept.back() : kept.back().left(kept.back().size() - 4);
    if (out.changed && !out.empty) {
      page.entries = kept;
      WriteIndexPage(store_, p, page);
      store_.markDirty(n);
    }
    return out;
  }

  // Takes an emptied page out of its level's chain of siblings.
  void unlink(std::uint32_t n) {
    std::uint8_t* p = store_.page(n);
    const std::uint32_t prev = Get32(p + 8), next = Get32(p + 12);
    if (std::uint8_t* q = prev ? store_.page(prev) : nullptr) {
      Put32(q + 12, next);
      store_.markDirty(prev);
    }
    if (std::uint8_t* q = next ? store_.page(next) : nullptr) {
      Put32(q + 8, prev);
      store_.markDirty(next);
    }
    IndexPage empty;
    empty.type = p[0];
    WriteIndexPage(store_, p, empty);
    store_.markDirty(n);
    if (lastLeaf_ == n) lastLeaf_ = prev;
  }

  PageStore& store_;
  const std::set<RowSlot>& rows_;
  std::set<std::uint32_t> visited_;
  std::uint32_t lastLeaf_ = 0;
};

// ---- catalog -----------------------------------------------------------------

// The definition page of a user or system table, found through the reader.
std::optional<std::uint32_t> TablePage(const QString& path, const QString& table) {
  if (qEnvironmentVariableIsEmpty("MDB_JET3_CHARSET")) qputenv("MDB_JET3_CHARSET", "CP936");
  MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
  if (!mdb) return std::nullopt;
  std::optional<std::uint32_t> page;
  if (mdb_read_catalog(mdb, MDB_TABLE)) {
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
      auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
      if (entry->object_type == MDB_TABLE &&
          QString::fromUtf8(entry->object_name).compare(table, Qt::CaseInsensitive) == 0) {
        page = std::uint32_t(entry->table_pg);
        break;
      }
    }
  }
  mdb_close(mdb);
  return page;
}

// Long values (memo and OLE text kept outside the row) of the given rows:
// the rows are cracked by the reader, the chains followed on our pages.
std::vector<RowSlot> LongValueRows(PageStore& store, const QString& path, const QString& table,
                                   const std::set<RowSlot>& rows) {
  std::vector<RowSlot> found;
  MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
  if (!mdb) return found;
  MdbTableDef* def = mdb_read_table_by_name(mdb, table.toUtf8().data(), MDB_TABLE);
  if (def && mdb_read_columns(def)) {
    std::vector<MdbField> fields(def->num_cols);
    for (const RowSlot& slot : rows) {
      int start = 0;
      size_t length = 0;
      if (mdb_read_pg(mdb, slot.page) <= 0 || mdb_find_row(mdb, slot.row, &start, &length) != 0)
        continue;
      if (!IsPointedToRow(start) && (start & kRowDeleted)) continue;  // pointer or deleted row
      mdb_crack_row(def, start & kRowOffsetMask, length, fields.data());
      for (unsigned c = 0; c < def->num_cols; ++c) {
        const auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
        if ((column->col_type != MDB_MEMO && column->col_type != MDB_OLE) || fields[c].is_null ||
            fields[c].siz < 12)
          continue;
        const auto* value = static_cast<const std::uint8_t*>(fields[c].value);
        const std::uint32_t header = Get32(value);
        if (header & 0x80000000u) continue;  // kept in the row
        const bool chained = !(header & 0x40000000u);
        std::uint32_t pointer = Get32(value + 4);
        for (int hops = 0; pointer != 0 && hops < 100000; ++hops) {
          const RowSlot at{pointer >> 8, int(pointer & 0xff)};
          const std::uint8_t* p = store.page(at.page);
          if (!p || p[0] != 0x01 || Get32(p + 4) != 0x4c41564c || at.row >= RowCount(store, p) ||
              IsDeletedRow(RowOffset(store, p, at.row)))
            break;
          found.push_back(at);
          pointer = chained ? Get32(p + (RowOffset(store, p, at.row) & kRowOffsetMask)) : 0;
        }
      }
    }
  }
  if (def) mdb_free_tabledef(def);
  mdb_close(mdb);
  return found;
}

}  // namespace

QString NextBackupPath(const QString& path) {
  QString candidate = path + ".bak";
  for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = path + ".bak" + QString::number(n);
  return candidate;
}

bool DeleteRowsInPlace(const QString& path, const QString& table,
                       const std::vector<RowLocation>& rows, QString* error, QString* backupPath) {
  PageStore store;
  if (!store.open(path, error)) return false;
  const auto tablePage = TablePage(path, table);
  if (!tablePage) return Fail(error, QString("%1 中没有表 %2").arg(path, table));
  Definition def;
  if (!ReadDefinition(store, *tablePage, &def, error)) return false;

  // Every location must be a row of this table; rows deleted before are
  // left alone so that a repeated request changes nothing.
  std::vector<RowSlot> requested;
  for (const RowLocation& at : rows) {
    const std::uint8_t* p = store.page(at.page);
    if (!p || p[0] != 0x01 || Get32(p + 4) != def.page || at.row >= RowCount(store, p))
      return Fail(error,
                  QString("第 %1 页第 %2 行不是表 %3 的记录").arg(at.page).arg(at.row).arg(table));
    if (!IsDeletedRow(RowOffset(store, p, at.row))) requested.push_back({at.page, at.row});
  }
  if (requested.empty()) return true;

  // A row that grew lives elsewhere behind a pointer row; readers may name
  // either place, the indexes name the pointer. Both go.
  std::optional<std::map<std::uint32_t, RowSlot>> pointerRows;
  auto pointerRowOf = [&](RowSlot moved) -> std::optional<RowSlot> {
    if (!pointerRows) {
      pointerRows.emplace();
      for (std::uint32_t n = 1; n < store.pageCount(); ++n) {
        const std::uint8_t* p = store.page(n);
        if (!p || p[0] != 0x01 || Get32(p + 4) != def.page) continue;
        for (int r = 0; r < RowCount(store, p); ++r) {
          const std::uint16_t offset = RowOffset(store, p, r);
          if (IsLookupRow(offset)) (*pointerRows)[Get32(p + (offset & kRowOffsetMask))] = {n, r};
        }
      }
    }
    const auto it = pointerRows->find((moved.page << 8) | std::uint32_t(moved.row));
    if (it == pointerRows->end()) return std::nullopt;
    return it->second;
  };
  std::set<RowSlot> primaries, allSlots;
  for (RowSlot slot : requested) {
    if (IsPointedToRow(RowOffset(store, store.page(slot.page), slot.row)))
      slot = pointerRowOf(slot).value_or(slot);
    primaries.insert(slot);
    for (int hops = 0; hops < 8; ++hops) {
      allSlots.insert(slot);
      const std::uint8_t* p = store.page(slot.page);
      const std::uint16_t offset = RowOffset(store, p, slot.row);
      if (!IsLookupRow(offset)) break;
      const std::uint32_t pointer = Get32(p + (offset & kRowOffsetMask));
      const std::uint8_t* q = store.page(pointer >> 8);
      if (!q || q[0] != 0x01 || int(pointer & 0xff) >= RowCount(store, q) ||
          IsDeletedRow(RowOffset(store, q, pointer & 0xff)))
        break;
      slot = {pointer >> 8, int(pointer & 0xff)};
    }
  }
  std::map<std::uint32_t, std::set<int>> byPage;
  for (const RowSlot& slot : allSlots) byPage[slot.page].insert(slot.row);
  for (const RowSlot& slot : LongValueRows(store, path, table, allSlots))
    byPage[slot.page].insert(slot.row);

  // A page whose row table points outside it is damaged: compacting it
  // would read past the page.
  for (const auto& [page, rowsOnPage] : byPage) {
    const std::uint8_t* p = store.page(page);
    const int n = p ? RowCount(store, p) : 0;
    const int tableEnd = store.geometry().rowCountOffset + 2 + 2 * n;
    bool sound = p && tableEnd <= store.pageSize();
    for (int i = 0; sound && i < n; ++i) {
      const std::uint16_t offset = RowOffset(store, p, i);
      const int start = offset & kRowOffsetMask;
      sound = start <= store.pageSize() && (IsDeletedRow(offset) || start >= tableEnd);
    }
    if (!sound)
      return Fail(error, QString("年度数据库已损坏：%1（第 %2 页的行表越界），未删除任何记录")
                             .arg(path)
                             .arg(page));
  }

  const QString backup = NextBackupPath(path);
  if (!QFile::copy(path, backup) || QFileInfo(backup).size() != QFileInfo(path).size())
    return Fail(error, QString("无法保留副本 %1，未删除任何记录").arg(backup));
  if (backupPath) *backupPath = backup;

  for (const auto& [page, rowsOnPage] : byPage) {
    CompactDataPage(store, store.page(page), rowsOnPage);
    store.markDirty(page);
    if (Get32(store.page(page) + 4) == def.page) MarkFree(store, def.freeMap, page);
  }
  std::uint8_t* first = store.page(def.page);
  const std::uint32_t count = Get32(first + def.rowCountOffset);
  Put32(first + def.rowCountOffset,
        count >= primaries.size() ? std::uint32_t(count - primaries.size()) : 0);
  store.markDirty(def.page);

  for (const RealIndex& index : def.indexes) {
    IndexPruner pruner(store, allSlots);
    if (!pruner.prune(index.root, error)) return false;
  }
  bool touched = false;
  if (store.writeBack(error, &touched)) return true;
  // A half-written file is never left behind: the kept copy goes back.
  if (touched && !(QFile::remove(path) && QFile::copy(backup, path)) && error)
    *error += QString("；原文件的副本在 %1").arg(backup);
  return false;
}

}  // namespace jet
