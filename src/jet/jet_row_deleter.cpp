// Deleting rows in place in an existing Jet 3 or Jet 4 file: the data pages
// are compacted as the engine itself does on delete, the table's row count
// and free-space map follow, and the rows' entries leave every index tree.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "jet/engine_probe.h"
#include "jet/jet_file_check.h"
#include "jet/jet_format.h"
#include "jet/jet_writer.h"
#include "platform/durable_files.h"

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
    // Opened for writing from the start, so that a file that cannot be
    // written is refused before any copy is made.
    // Unbuffered: each page written is handed to the system at once.
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
      return Fail(error, QString("无法打开 %1 进行修改：%2").arg(path, file_.errorString()));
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

  // Shows every page of the file in turn, deciphered, without keeping them:
  // a pass over a large file holds a few pages at a time. False when the
  // file cannot be read to its end.
  bool scan(const std::function<void(std::uint32_t, const std::uint8_t*)>& visit) {
    constexpr std::uint32_t kChunk = 64;
    Bytes chunk(std::size_t(kChunk) * pageSize());
    for (std::uint32_t first = 1; first < pageCount_; first += kChunk) {
      const std::uint32_t count = std::min(kChunk, pageCount_ - first);
      const qint64 bytes = qint64(count) * pageSize();
      if (!file_.seek(qint64(first) * pageSize()) ||
          file_.read(reinterpret_cast<char*>(chunk.data()), bytes) != bytes)
        return false;
      for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* p = chunk.data() + std::size_t(i) * pageSize();
        if (key_ != 0) Rc4WithKey32(key_ ^ (first + i), p, pageSize());
        visit(first + i, p);
      }
    }
    return true;
  }

  // `touched` tells whether the file may have changed before a failure.
  bool writeBack(QString* error, bool* touched) {
    *touched = false;
    const QString name = QDir::toNativeSeparators(file_.fileName());
    for (std::uint32_t n : dirty_) {
      if (Probe().pageWriting && !Probe().pageWriting(file_.fileName(), n))
        return Fail(error, QString("写入 %1 失败：第 %2 页无法写入").arg(name).arg(n));
      Bytes bytes = pages_.at(n);
      if (key_ != 0) Rc4WithKey32(key_ ^ n, bytes.data(), pageSize());
      *touched = true;
      if (!file_.seek(qint64(n) * pageSize()) ||
          file_.write(reinterpret_cast<const char*>(bytes.data()), pageSize()) != pageSize())
        return Fail(error, QString("写入 %1 失败：%2").arg(name, file_.errorString()));
    }
    QString reason;
    if (!file_.flush())
      reason = file_.errorString();
    else
      platform::SyncFile(file_.handle(), QString(), &reason);
    file_.close();
    if (!reason.isEmpty()) return Fail(error, QString("写入 %1 失败：%2").arg(name, reason));
    return true;
  }
  void close() { file_.close(); }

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
// Whether the page counts the row and its offset lies within the page.
bool HasRow(PageStore& store, const std::uint8_t* p, int row) {
  return row < RowCount(store, p) &&
         store.geometry().rowCountOffset + 2 + 2 * (row + 1) <= store.pageSize();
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
  bool ignoresNulls = false;  // rows whose key is all NULL have no entry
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
    const std::size_t flagsAt = rootAt + (jet4 ? 8 : 4);
    def->indexes.push_back({Get32(&d[rootAt]), (d[flagsAt] & 0x02) != 0});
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

// Where the header fields of an index page lie. Jet 4 has four more bytes
// after the owning table's page and a 16-bit shared prefix length; Jet 3
// keeps that length in one byte, followed by a byte Access sets to 1 on
// node pages and 0 on leaves.
struct IndexHeader {
  int prev, next, tail;
};
IndexHeader IndexHeaderOf(const PageStore& store) {
  return store.jet4() ? IndexHeader{12, 16, 20} : IndexHeader{8, 12, 16};
}
int PrefixLength(const PageStore& store, const std::uint8_t* p) {
  return store.jet4() ? Get16(p + 24) : p[20];
}
void PutPrefixLength(const PageStore& store, std::uint8_t* p, int length, std::uint8_t type) {
  if (store.jet4()) {
    Put16(p + 24, length);
  } else {
    p[20] = std::uint8_t(length);
    p[21] = type == kIndexNode ? 1 : 0;
  }
}

struct IndexPage {
  std::uint8_t type = 0;
  std::uint32_t prev = 0, next = 0;
  // A node's last child, which has no entry of its own on the node.
  std::uint32_t tail = 0;
  int prefix = 0;
  std::vector<QByteArray> entries;  // whole entries, shared prefix restored
};

bool ReadIndexPage(PageStore& store, std::uint32_t n, IndexPage* page, QString* error) {
  const std::uint8_t* p = store.page(n);
  if (!p || (p[0] != kIndexNode && p[0] != kIndexLeaf))
    return Fail(error, QString("第 %1 页不是索引页").arg(n));
  const Geometry& g = store.geometry();
  const IndexHeader h = IndexHeaderOf(store);
  *page = {};
  page->type = p[0];
  page->prev = Get32(p + h.prev);
  page->next = Get32(p + h.next);
  page->tail = Get32(p + h.tail);
  page->prefix = PrefixLength(store, p);
  std::vector<int> starts{g.idxEntriesStart};
  const int bits = (g.idxEntriesStart - g.idxEntryMaskStart) * 8;
  for (int i = 1; i < bits; ++i)
    if (p[g.idxEntryMaskStart + i / 8] & (1 << (i % 8))) starts.push_back(g.idxEntriesStart + i);
  if (starts.back() > store.pageSize())
    return Fail(error, QString("索引页 %1 的项超出页面").arg(n));
  QByteArray shared;
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    QByteArray entry(reinterpret_cast<const char*>(p + starts[i]), starts[i + 1] - starts[i]);
    if (i == 0) {
      if (page->prefix > entry.size())
        return Fail(error, QString("索引页 %1 的共同前缀无效").arg(n));
      shared = entry.left(page->prefix);
    } else {
      entry.prepend(shared);
    }
    page->entries.push_back(entry);
  }
  return true;
}

// False when the entries do not fit the page; the page is then unchanged.
bool WriteIndexPage(PageStore& store, std::uint32_t n, const IndexPage& page) {
  const Geometry& g = store.geometry();
  // The shared prefix never grows: fewer entries always fit where more did.
  int prefix = page.entries.empty() ? 0 : page.prefix;
  for (const QByteArray& e : page.entries) {
    int common = 0;
    while (common < prefix && common < e.size() - 1 && e[common] == page.entries.front()[common])
      ++common;
    prefix = common;
  }
  int end = g.idxEntriesStart;
  for (std::size_t i = 0; i < page.entries.size(); ++i)
    end += page.entries[i].size() - (i == 0 ? 0 : prefix);
  if (end > store.pageSize()) return false;

  std::uint8_t* p = store.page(n);
  const IndexHeader h = IndexHeaderOf(store);
  p[0] = page.type;
  Put32(p + h.prev, page.prev);
  Put32(p + h.next, page.next);
  Put32(p + h.tail, page.tail);
  PutPrefixLength(store, p, prefix, page.type);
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
  store.markDirty(n);
  return true;
}

std::uint32_t BigEndian32(const char* p) {
  const auto* u = reinterpret_cast<const std::uint8_t*>(p);
  return (std::uint32_t(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
}

// The data row an entry points at: a big-endian page of three bytes and a
// row byte, at the end of a leaf entry and before the child page in a node.
RowSlot EntryRow(std::uint8_t type, const QByteArray& e) {
  const int at = e.size() - (type == kIndexLeaf ? 4 : 8);
  const std::uint32_t pointer = BigEndian32(e.constData() + at);
  return {pointer >> 8, int(pointer & 0xff)};
}
QByteArray BigEndianBytes(std::uint32_t v) {
  const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return QByteArray(bytes, 4);
}
std::uint32_t EntryChild(const QByteArray& e) { return BigEndian32(e.constData() + e.size() - 4); }
QByteArray EntryKey(std::uint8_t type, const QByteArray& e) {
  return type == kIndexLeaf ? e : e.left(e.size() - 4);
}

// The children of a node in order: one per entry, then the tail when it is
// not also named by an entry.
std::vector<std::uint32_t> Children(const IndexPage& page) {
  std::vector<std::uint32_t> children;
  for (const QByteArray& e : page.entries) children.push_back(EntryChild(e));
  if (page.tail != 0 && std::find(children.begin(), children.end(), page.tail) == children.end())
    children.push_back(page.tail);
  return children;
}

// Walks one index as a strict reader does: every node entry is the last
// entry below it, entries rise strictly, each level's pages are chained in
// order, and the leaves hold `entries` entries in all. The deleter checks
// an index this way before it touches it and again before anything is
// written, so that a structure it does not know is never changed.
class IndexChecker {
 public:
  explicit IndexChecker(PageStore& store) : store_(store) {}

  bool check(std::uint32_t root, QString* error) {
    levels_.clear();
    seen_.clear();
    entries_ = 0;
    previous_.clear();
    QByteArray last;
    if (!walk(root, 0, &last, error)) return false;
    for (const std::vector<std::uint32_t>& level : levels_) {
      for (std::size_t i = 0; i < level.size(); ++i) {
        IndexPage page;
        ReadIndexPage(store_, level[i], &page, nullptr);
        const std::uint32_t prev = i == 0 ? 0 : level[i - 1];
        const std::uint32_t next = i + 1 == level.size() ? 0 : level[i + 1];
        if (page.prev != prev || page.next != next)
          return Fail(error, QString("索引页 %1 的前后页链接与索引树不符").arg(level[i]));
      }
    }
    return true;
  }
  std::size_t entries() const { return entries_; }
  // Every leaf entry's row, to count what a delete removes.
  const std::vector<RowSlot>& rows() const { return rows_; }

 private:
  bool walk(std::uint32_t n, std::size_t depth, QByteArray* last, QString* error) {
    if (depth > 32 || !seen_.insert(n).second)
      return Fail(error, QString("索引页 %1 出现在索引树的多处").arg(n));
    IndexPage page;
    if (!ReadIndexPage(store_, n, &page, error)) return false;
    if (levels_.size() <= depth) levels_.resize(depth + 1);
    levels_[depth].push_back(n);
    const int minimum = page.type == kIndexLeaf ? 5 : 9;
    for (const QByteArray& e : page.entries)
      if (e.size() < minimum) return Fail(error, QString("索引页 %1 的项过短").arg(n));
    if (page.type == kIndexLeaf) {
      for (const QByteArray& e : page.entries) {
        if (!previous_.isEmpty() && !(previous_ < e))
          return Fail(error, QString("索引页 %1 的项顺序不对").arg(n));
        previous_ = e;
        rows_.push_back(EntryRow(kIndexLeaf, e));
      }
      entries_ += page.entries.size();
      *last = page.entries.empty() ? QByteArray() : page.entries.back();
      return true;
    }
    const std::vector<std::uint32_t> children = Children(page);
    if (children.empty()) return Fail(error, QString("索引节点页 %1 没有下级页").arg(n));
    std::uint8_t childType = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
      const std::uint8_t* c = store_.page(children[i]);
      if (!c) return Fail(error, QString("索引节点页 %1 指向文件之外").arg(n));
      if (i == 0) childType = c[0];
      if (c[0] != childType) return Fail(error, QString("索引节点页 %1 的下级页类型不一").arg(n));
      QByteArray below;
      if (!walk(children[i], depth + 1, &below, error)) return false;
      if (below.isEmpty()) return Fail(error, QString("索引页 %1 是空页").arg(children[i]));
      if (i < page.entries.size() && EntryKey(kIndexNode, page.entries[i]) != below)
        return Fail(error, QString("索引节点页 %1 的项与下级页的末项不符").arg(n));
      *last = below;
    }
    return true;
  }

  PageStore& store_;
  std::vector<std::vector<std::uint32_t>> levels_;
  std::set<std::uint32_t> seen_;
  std::size_t entries_ = 0;
  QByteArray previous_;
  std::vector<RowSlot> rows_;
};

// Takes the entries of the given rows out of one index. A page left empty
// leaves the tree and its level's chain; a node's entry follows the new
// last entry below it; a node whose tail empties takes its last remaining
// child as the tail, unless that child is its only one. False, with the pages of the store possibly
// changed, when the change does not fit a page.
class IndexPruner {
 public:
  IndexPruner(PageStore& store, const std::set<RowSlot>& rows) : store_(store), rows_(rows) {}

  bool prune(std::uint32_t root, QString* error) {
    const Outcome top = visit(root, error);
    if (top.failed) return false;
    if (top.empty) {
      // Every entry is gone: the root stays, as an empty leaf.
      IndexPage empty;
      empty.type = kIndexLeaf;
      WriteIndexPage(store_, root, empty);
    }
    return true;
  }

 private:
  struct Outcome {
    bool failed = false;
    bool changed = false;
    bool empty = false;
    QByteArray last;  // the last entry below the page, without a child pointer
  };

  Outcome visit(std::uint32_t n, QString* error) {
    Outcome out;
    IndexPage page;
    if (!ReadIndexPage(store_, n, &page, error)) {
      out.failed = true;
      return out;
    }
    std::vector<QByteArray> kept;
    if (page.type == kIndexLeaf) {
      for (const QByteArray& e : page.entries) {
        if (rows_.count(EntryRow(kIndexLeaf, e)))
          out.changed = true;
        else
          kept.push_back(e);
      }
      out.empty = kept.empty();
      if (!kept.empty()) out.last = kept.back();
    } else {
      const bool tailOwnChild = !page.tail || std::none_of(page.entries.begin(), page.entries.end(),
                                                           [&](const QByteArray& e) {
                                                             return EntryChild(e) == page.tail;
                                                           });
      for (const QByteArray& e : page.entries) {
        const std::uint32_t child = EntryChild(e);
        const Outcome below = visit(child, error);
        if (below.failed) return below;
        if (below.empty) {
          if (child == page.tail) {
            out.failed = !Fail(error, QString("索引节点页 %1 的尾页将被清空").arg(n));
            return out;
          }
          unlink(child);
          out.changed = true;
        } else if (below.changed && below.last != EntryKey(kIndexNode, e)) {
          kept.push_back(below.last + e.right(4));
          out.changed = true;
        } else {
          kept.push_back(e);
        }
        if (!below.empty) out.last = below.last;
      }
      if (page.tail && tailOwnChild) {
        const Outcome below = visit(page.tail, error);
        if (below.failed) return below;
        if (below.empty) {
          // Of several children left the last becomes the tail and gives up
          // its entry; a single one stays an entry, without a tail.
          unlink(page.tail);
          page.tail = 0;
          if (kept.size() > 1) {
            page.tail = EntryChild(kept.back());
            kept.pop_back();
          }
          out.changed = true;
        } else {
          out.last = below.last;
          if (kept.empty()) {
            // A tail with no other child is an only child: it takes an
            // entry, as writers that rebalance keep such a node (they
            // cannot empty a node that still names a tail).
            kept.push_back(below.last + BigEndianBytes(page.tail));
            page.tail = 0;
            out.changed = true;
          }
        }
      }
      out.empty = kept.empty() && (page.tail == 0 || !tailOwnChild);
      if (out.empty) out.last.clear();
    }
    if (out.changed && !out.empty) {
      // The page is read again: unlinking a neighbour may have changed its links.
      IndexPage current;
      ReadIndexPage(store_, n, &current, nullptr);
      current.tail = page.tail;
      current.entries = kept;
      if (!WriteIndexPage(store_, n, current)) {
        out.failed = !Fail(error, QString("索引页 %1 放不下修改后的项").arg(n));
        return out;
      }
    }
    return out;
  }

  // Takes an emptied page out of its level's chain of siblings.
  void unlink(std::uint32_t n) {
    IndexPage page;
    ReadIndexPage(store_, n, &page, nullptr);
    for (const auto& [neighbour, isPrev] : {std::pair{page.prev, true}, {page.next, false}}) {
      IndexPage other;
      if (!neighbour || !ReadIndexPage(store_, neighbour, &other, nullptr)) continue;
      (isPrev ? other.next : other.prev) = isPrev ? page.next : page.prev;
      WriteIndexPage(store_, neighbour, other);
    }
    IndexPage empty;
    empty.type = page.type;
    WriteIndexPage(store_, n, empty);
  }

  PageStore& store_;
  const std::set<RowSlot>& rows_;
};

// ---- the table's rows against its indexes ------------------------------------

struct TableRows {
  std::vector<RowSlot> live;                  // in page and row order
  std::map<std::uint32_t, RowSlot> pointers;  // a moved row's place -> its pointer row
};

// The rows of the table whose definition is on `definitionPage`, as readers
// count them: a pointer row stands for the row it points at, which is not
// counted again. A row table that reaches past its page counts as damage.
bool ScanTableRows(PageStore& store, std::uint32_t definitionPage, TableRows* rows) {
  const int size = store.pageSize();
  bool sound = true;
  const bool read = store.scan([&](std::uint32_t n, const std::uint8_t* p) {
    if (p[0] != 0x01 || Get32(p + 4) != definitionPage) return;
    const int count = RowCount(store, p);
    if (store.geometry().rowCountOffset + 2 + 2 * count > size) {
      sound = false;
      return;
    }
    for (int r = 0; r < count; ++r) {
      const std::uint16_t offset = RowOffset(store, p, r);
      const int start = offset & kRowOffsetMask;
      if (IsDeletedRow(offset) || IsPointedToRow(offset)) continue;
      if (IsLookupRow(offset)) {
        if (start + 4 > size) {
          sound = false;
          continue;
        }
        rows->pointers[Get32(p + start)] = {n, r};
      }
      rows->live.push_back({n, r});
    }
  });
  return read && sound;
}

// What is wrong between an index's leaf entries and the table's live rows,
// "" when each live row has exactly one entry (none for an index that leaves
// rows with NULL keys out) and no entry names anything else.
QString IndexRowsMismatch(std::vector<RowSlot> entries, const std::vector<RowSlot>& live,
                          bool ignoresNulls) {
  std::sort(entries.begin(), entries.end());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && !(entries[i - 1] < entries[i]))
      return QString("有两项指向第 %1 页第 %2 行").arg(entries[i].page).arg(entries[i].row);
    if (!std::binary_search(live.begin(), live.end(), entries[i]))
      return QString("指向第 %1 页第 %2 行，而该行不是表中的记录")
          .arg(entries[i].page)
          .arg(entries[i].row);
  }
  if (!ignoresNulls && entries.size() != live.size())
    return QString("有 %1 项，而表中有 %2 条记录").arg(entries.size()).arg(live.size());
  return {};
}

// `text`, and where the year is as it was before this program's last change
// to it, when there is a copy.
QString WithLatestCopy(const QString& path, const QString& text) {
  const QStringList copies = BackupsOf(path);
  if (copies.isEmpty()) return text;
  return text + QString(
                    "。该年度上次删除记录之前的数据保存在“备份”文件夹中最新的副本 %1 中，"
                    "可用它替换 %2 恢复该年度")
                    .arg(QDir::toNativeSeparators(copies.last()), QDir::toNativeSeparators(path));
}

QString TornTableMessage(const QString& path, const QString& table, const QString& detail) {
  return WithLatestCopy(path, DamagedFileMessage(QDir::toNativeSeparators(path),
                                                 QString("表 %1：%2").arg(table, detail)) +
                                  QStringLiteral("，未删除任何记录"));
}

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

QString BackupFolder(const QString& path) {
  return QFileInfo(path).absoluteDir().filePath(QStringLiteral("备份"));
}

QStringList BackupsOf(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  QStringList stems;  // without ".bak", so that "x.bak" sorts before "x-2.bak"
  for (const QString& entry : QDir(BackupFolder(path)).entryList(QDir::Files))
    if (entry.startsWith(name + '.', Qt::CaseInsensitive) && entry.endsWith(".bak"))
      stems << entry.chopped(4);
  stems.sort();
  QStringList found;
  for (const QString& stem : stems) found << QDir(BackupFolder(path)).filePath(stem + ".bak");
  return found;
}

QString LockFileOf(const QString& path) {
  const QFileInfo info(path);
  const QString wanted = info.completeBaseName() + QStringLiteral(".ldb");
  for (const QString& entry :
       info.absoluteDir().entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (entry.compare(wanted, Qt::CaseInsensitive) == 0) return info.absoluteDir().filePath(entry);
  return {};
}

bool DeleteRowsInPlace(const QString& path, const QString& table,
                       const std::vector<RowLocation>& rows, QString* error, QString* backupPath) {
  // The package keeps a lock file beside a year file while it has it open,
  // perhaps from another computer: its pages may change under ours.
  if (const QString lock = LockFileOf(path); !lock.isEmpty())
    return Fail(
        error, QString("%1 正被其他程序打开（锁定文件 %2），未删除任何记录。请在各台电脑上退出"
                       "使用该账套的软件后再删除；若已全部退出而锁定文件仍在，可先删除该锁定文件。")
                   .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(lock)));
  PageStore store;
  if (!store.open(path, error)) return false;
  const auto tablePage = TablePage(path, table);
  if (!tablePage) return Fail(error, QString("%1 中没有表 %2").arg(path, table));
  Definition def;
  if (QString why; !ReadDefinition(store, *tablePage, &def, &why))
    return Fail(error, DamagedFileMessage(QDir::toNativeSeparators(path),
                                          QString("表 %1：%2").arg(table, why)) +
                           QStringLiteral("，未删除任何记录"));

  // Every location must be a row of this table; rows deleted before are
  // left alone so that a repeated request changes nothing.
  std::vector<RowSlot> requested;
  for (const RowLocation& at : rows) {
    const std::uint8_t* p = store.page(at.page);
    if (!p || p[0] != 0x01 || Get32(p + 4) != def.page || !HasRow(store, p, at.row))
      return Fail(error, QString("%1 第 %2 页第 %3 行不是表 %4 的记录，未删除任何记录")
                             .arg(QDir::toNativeSeparators(path))
                             .arg(at.page)
                             .arg(at.row)
                             .arg(table));
    if (!IsDeletedRow(RowOffset(store, p, at.row))) requested.push_back({at.page, at.row});
  }
  if (requested.empty()) return true;

  // One pass over the file: the rows the table holds, which its row count
  // and every index must name exactly, and the pointer row of each row that
  // grew (readers may name either place, the indexes name the pointer; both
  // go). A delete torn by a crash leaves them disagreeing.
  TableRows held;
  if (!ScanTableRows(store, def.page, &held))
    return Fail(error,
                DamagedFileMessage(QDir::toNativeSeparators(path), QStringLiteral("文件无法读完")) +
                    QStringLiteral("，未删除任何记录"));
  auto pointerRowOf = [&](RowSlot moved) -> std::optional<RowSlot> {
    const auto it = held.pointers.find((moved.page << 8) | std::uint32_t(moved.row));
    if (it == held.pointers.end()) return std::nullopt;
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
      if (!IsLookupRow(offset) || (offset & kRowOffsetMask) + 4 > store.pageSize()) break;
      const std::uint32_t pointer = Get32(p + (offset & kRowOffsetMask));
      const std::uint8_t* q = store.page(pointer >> 8);
      if (!q || q[0] != 0x01 || !HasRow(store, q, int(pointer & 0xff)) ||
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

  // Every index is walked before and after in memory: a structure the
  // deleter does not know, or a change it cannot make correctly, is refused
  // before anything is written.
  std::vector<std::size_t> expected;
  // An index whose root is not an index page has no pages yet.
  std::vector<RealIndex> roots;
  for (const RealIndex& index : def.indexes) {
    const std::uint8_t* r = store.page(index.root);
    if (r && (r[0] == kIndexNode || r[0] == kIndexLeaf)) roots.push_back(index);
  }
  const std::uint32_t declared = Get32(store.page(def.page) + def.rowCountOffset);
  if (declared != held.live.size())
    return Fail(
        error,
        TornTableMessage(path, table,
                         QString("记录数应为 %1，实有 %2 条").arg(declared).arg(held.live.size())));
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const std::uint32_t root = roots[i].root;
    IndexChecker checker(store);
    QString why;
    if (!checker.check(root, &why))
      return Fail(error,
                  WithLatestCopy(path, QString("无法在原处删除 %1 中表 %2 的记录，未删除任何"
                                               "记录：%3")
                                           .arg(QDir::toNativeSeparators(path), table, why)));
    if (const QString mismatch =
            IndexRowsMismatch(checker.rows(), held.live, roots[i].ignoresNulls);
        !mismatch.isEmpty())
      return Fail(
          error, TornTableMessage(path, table, QString("第 %1 个索引%2").arg(i + 1).arg(mismatch)));
    const auto going = std::count_if(checker.rows().begin(), checker.rows().end(),
                                     [&](const RowSlot& s) { return allSlots.count(s) > 0; });
    expected.push_back(checker.entries() - std::size_t(going));
  }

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

  for (std::size_t i = 0; i < roots.size(); ++i) {
    IndexPruner pruner(store, allSlots);
    IndexChecker checker(store);
    QString why;
    if (!pruner.prune(roots[i].root, &why) || !checker.check(roots[i].root, &why) ||
        checker.entries() != expected[i])
      return Fail(error, QString("无法在原处删除 %1 中表 %2 的记录，未删除任何记录：%3")
                             .arg(QDir::toNativeSeparators(path), table,
                                  why.isEmpty() ? QString("索引项数目不符") : why));
  }

  // The copy is whole and on disk before the first page of the file changes.
  const QString folder = BackupFolder(path);
  if (!QFileInfo(folder).isDir()) {
    QString why;
    if (!QDir().mkpath(folder) || !platform::SyncFolder(QFileInfo(folder).absolutePath(), &why))
      return Fail(error, QString("无法建立副本文件夹 %1%2，未删除任何记录")
                             .arg(QDir::toNativeSeparators(folder),
                                  why.isEmpty() ? QString() : QStringLiteral("：") + why));
  }
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString base = QDir(folder).filePath(QFileInfo(path).fileName() + '.' + stamp);
  QString backup = base + QStringLiteral(".bak");
  for (int n = 2; QFileInfo::exists(backup); ++n)
    backup = base + '-' + QString::number(n) + QStringLiteral(".bak");
  QString why;
  if (!platform::CopyFileWhole(path, backup, false, &why))
    return Fail(error, QStringLiteral("无法建立副本：") + why + QStringLiteral("，未删除任何记录"));
  if (backupPath) *backupPath = backup;

  bool touched = false;
  if (store.writeBack(&why, &touched)) return true;
  store.close();
  if (!touched) {
    QFile::remove(backup);  // nothing changed: no copy to keep
    if (backupPath) backupPath->clear();
    return Fail(error, why);
  }
  // A half-written file is never left behind: the kept copy goes back,
  // whole, under the year file's own permissions.
  QString restored;
  if (!platform::CopyFileWhole(backup, path, true, &restored))
    why += QString("；未能恢复原文件（%1），原文件的副本在 %2")
               .arg(restored, QDir::toNativeSeparators(backup));
  return Fail(error, why);
}

}  // namespace jet
