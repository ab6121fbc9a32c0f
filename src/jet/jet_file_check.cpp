// Guards around libmdb for damaged files. libmdb reads every page with a
// seek to the end, a seek to the page and one read, through the handle's
// stream; that stream is swapped for one of ours, which counts what it
// reads and refuses reads once the operation has taken more pages than a
// sound file could need. What libmdb parses without reading pages (the
// objects' property blobs) is checked before it gets there.
#include "jet/jet_file_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "jet/connection.h"

namespace jet {

struct PageReadGuard::Stream {
  int fd = -1;
  qint64 size = 0;
  qint64 position = 0;
  qint64 pages = 0;
  int pageSize = 4096;
  qint64 reads = 0;  // bytes
  qint64 rows = 0;
  int pagesPerRow = 4;
  bool perRow = false;  // reading a table's rows: each row has its own bound
  qint64 rowBytes = 0;  // read since the last row
  QString problem;

  ~Stream() {
    if (fd >= 0) ::close(fd);
  }
  // A few passes over the whole file (catalog, map pages, a fallback scan)
  // and a few long-value pages per row read so far.
  qint64 budget() const { return 4 * pages + rows * pagesPerRow + 64; }
  // One row's long values cannot be longer than the file: a loop in one
  // row's chain must not use up what the rows before it left unused.
  qint64 rowBudget() const { return 2 * pages + 64; }
};

namespace {

using Shared = std::shared_ptr<PageReadGuard::Stream>;

ssize_t streamRead(void* cookie, char* buffer, size_t size) {
  auto& s = **static_cast<Shared*>(cookie);
  if (s.position >= s.size) return 0;  // a scan for the next page ends here
  size = static_cast<size_t>(std::min<qint64>(static_cast<qint64>(size), s.size - s.position));
  // stdio may read ahead a page: the budget is in bytes, twice the pages.
  s.reads += static_cast<qint64>(size);
  s.rowBytes += static_cast<qint64>(size);
  if (s.reads > 2 * s.budget() * s.pageSize ||
      (s.perRow && s.rowBytes > 2 * s.rowBudget() * s.pageSize)) {
    if (s.problem.isEmpty()) s.problem = QStringLiteral("页链循环或指向错误");
    errno = EIO;
    return -1;
  }
  ssize_t got;
  do {
    got = ::pread(s.fd, buffer, size, s.position);
  } while (got < 0 && errno == EINTR);
  if (got > 0) s.position += got;
  return got;
}

int streamSeek(void* cookie, off64_t* offset, int whence) {
  auto& s = **static_cast<Shared*>(cookie);
  qint64 to = *offset;
  if (whence == SEEK_CUR) to += s.position;
  if (whence == SEEK_END) to += s.size;
  if (to < 0) {
    errno = EINVAL;
    return -1;
  }
  s.position = to;
  *offset = to;
  return 0;
}

int streamClose(void* cookie) {
  delete static_cast<Shared*>(cookie);
  return 0;
}

}  // namespace

namespace {
const QString kDamaged = QStringLiteral("年度数据库已损坏：");
}

QString DamagedFileMessage(const QString& path, const QString& detail) {
  return kDamaged + QStringLiteral("%1（%2）").arg(path, detail);
}

bool IsDamagedFileMessage(const QString& error) { return error.startsWith(kDamaged); }

bool CheckFileShape(const QString& path, qint64 size, QString* error) {
  QFile file(path);
  QByteArray head;
  if (file.open(QIODevice::ReadOnly)) head = file.read(0x20);
  if (head.size() < 0x20 || head.left(4) != QByteArray("\0\1\0\0", 4) ||
      !(head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")) {
    if (error) *error = QStringLiteral("不是数据库文件: ") + path;
    return false;
  }
  const qint64 pageSize = head[0x14] == 0 ? 2048 : 4096;
  // The catalog lies on the third page; a sound file holds whole pages.
  if (size < 3 * pageSize || size % pageSize != 0) {
    if (error)
      *error = DamagedFileMessage(path, QStringLiteral("文件长度 %1 字节不是整页").arg(size));
    return false;
  }
  return true;
}

namespace {

unsigned Get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
quint32 Get32(const unsigned char* p) { return Get16(p) | (quint32(Get16(p + 2)) << 16); }

// An object's properties as libmdb parses them: "KKD" or "MR2", then blocks
// of a 32-bit length and a type; a block of names (type 0x80) lists 16-bit
// lengths and names, a block of values (0 or 1) its name, then entries each
// led by its 16-bit length. libmdb trusts every length and steps by it, so
// a zero length never ends; such a blob is damage.
bool PropertiesSound(const unsigned char* p, std::size_t size) {
  if (size < 4 || (std::memcmp(p, "KKD", 4) != 0 && std::memcmp(p, "MR2", 4) != 0))
    return true;  // libmdb refuses an unknown blob at once
  for (std::size_t at = 4; at < size;) {
    if (size - at < 6) return false;
    const quint32 length = Get32(p + at);
    const unsigned type = Get16(p + at + 4);
    if (length < 6 || length > size - at) return false;
    const unsigned char* block = p + at + 6;
    const std::size_t blockSize = length - 6;
    if (type == 0x80) {
      for (std::size_t i = 0; i < blockSize;) {
        if (blockSize - i < 2 || Get16(block + i) > blockSize - i - 2) return false;
        i += 2 + Get16(block + i);
      }
    } else if (type == 0x00 || type == 0x01) {
      if (blockSize < 6) return false;
      std::size_t i = 6 + Get16(block + 4);
      while (i < blockSize) {
        if (blockSize - i < 8) return false;
        const unsigned entry = Get16(block + i);
        if (entry < 8 || entry > blockSize - i) return false;
        i += entry;
      }
    }
    at += length;
  }
  return true;
}

// Reads every object's properties the way the catalog read will, checking
// each before libmdb parses it.
bool CatalogPropertiesSound(MdbTableDef* objects, PageReadGuard& guard) {
  MdbHandle* mdb = objects->entry->mdb;
  if (!mdb_read_columns(objects)) return false;
  std::vector<char> buffer(mdb->bind_size + 16);
  int length = 0;
  const int number =
      mdb_bind_column_by_name(objects, const_cast<gchar*>("LvProp"), buffer.data(), &length);
  if (number < 1) return true;
  auto* column = static_cast<MdbColumn*>(g_ptr_array_index(objects->columns, number - 1));
  mdb_rewind_table(objects);
  while (mdb_fetch_row(objects)) {
    guard.rowRead();
    if (!length) continue;
    size_t size = 0;
    void* blob = mdb_ole_read_full(mdb, column, &size);
    const bool sound = !blob || PropertiesSound(static_cast<const unsigned char*>(blob), size);
    std::free(blob);
    if (!sound) return false;
  }
  return true;
}

}  // namespace

bool ReadCatalogWhole(MdbHandle* mdb, PageReadGuard& guard, const QString& path, QString* error) {
  guard.begin(4);
  // The catalog is the table on page 2; its definition says how many
  // objects it holds.
  MdbCatalogEntry objects{};
  objects.mdb = mdb;
  objects.object_type = MDB_TABLE;
  objects.table_pg = 2;
  std::strcpy(objects.object_name, "MSysObjects");
  MdbTableDef* def = mdb_read_table(&objects);
  const bool walkable = def && UsageMapSound(def);
  const qint64 expected = walkable ? qint64(def->num_rows) : -1;
  const bool properties = walkable && CatalogPropertiesSound(def, guard);
  if (def) mdb_free_tabledef(def);
  if (!walkable || !properties) {
    if (error) *error = DamagedFileMessage(path, QStringLiteral("目录无法读取"));
    return false;
  }
  // The catalog read takes the rows just read again, with their properties.
  const QString checked = guard.problem();
  const qint64 rows = guard.rowsRead();
  guard.begin(4);
  guard.allowRows(rows);
  const bool read = checked.isEmpty() && mdb_read_catalog(mdb, MDB_ANY) != nullptr;
  if (!checked.isEmpty()) {
    if (error) *error = DamagedFileMessage(path, checked);
    return false;
  }
  QString detail = guard.problem();
  if (detail.isEmpty() && read && qint64(mdb->num_catalog) != expected)
    detail = QStringLiteral("目录应有 %1 项，只读到 %2 项").arg(expected).arg(mdb->num_catalog);
  if (!detail.isEmpty()) {
    if (error) *error = DamagedFileMessage(path, detail);
    return false;
  }
  if (!read) {
    if (error) *error = QStringLiteral("无法读取数据库目录: ") + path;
    return false;
  }
  return true;
}

bool UsageMapSound(const MdbTableDef* table) {
  const unsigned char* map = table->usage_map;
  const std::size_t size = table->map_sz;
  if (!map || size < 1 || size > MDB_PGSIZE) return false;
  if (map[0] == 0) return size >= 5;  // first page, then a bitmap
  if (map[0] == 1) return true;       // pointers to bitmap pages
  return false;
}

MdbCatalogEntry* TableEntry(MdbHandle* mdb, const char* name) {
  if (!mdb->catalog) return nullptr;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type == MDB_TABLE && g_ascii_strcasecmp(entry->object_name, name) == 0)
      return entry;
  }
  return nullptr;
}

bool ValueFits(MdbHandle* mdb, const MdbColumn* column, qint64 fileSize) {
  const int start = column->cur_value_start;
  const int len = column->cur_value_len;
  if (column->col_type == MDB_BOOL || len == 0) return true;
  if (start < 0 || len < 0 || start + len > mdb->fmt->pg_size) return false;
  int need = 0;
  switch (column->col_type) {
    case MDB_BYTE:
      need = 1;
      break;
    case MDB_INT:
      need = 2;
      break;
    case MDB_LONGINT:
    case MDB_COMPLEX:
    case MDB_FLOAT:
      need = 4;
      break;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
      need = 8;
      break;
    case MDB_NUMERIC:
      need = 17;
      break;
    case MDB_MEMO:
    case MDB_OLE: {
      // A long value's header: its length, then where its pages begin.
      if (len < MDB_MEMO_OVERHEAD) return false;
      const qint64 length = mdb_get_int32(mdb->pg_buf, start) & 0x3fffffff;
      return length <= fileSize;
    }
    default:
      return true;
  }
  return len >= need;
}

bool LongValueSound(MdbHandle* mdb, const MdbColumn* column, qint64 fileSize, QString* detail) {
  if ((column->col_type != MDB_MEMO && column->col_type != MDB_OLE) ||
      column->cur_value_len < MDB_MEMO_OVERHEAD)
    return true;
  const unsigned char* value = mdb->pg_buf + column->cur_value_start;
  const quint32 header = Get32(value);
  if (header & 0x80000000u) return true;  // kept in the row
  const bool singlePage = header & 0x40000000u;
  const qint64 length = header & 0x3fffffff;
  quint32 pointer = Get32(value + 4);
  // A chain takes at least a byte a page: no longer than the value or the file.
  const qint64 hopsAllowed = std::min<qint64>(length, fileSize / mdb->fmt->pg_size) + 1;
  qint64 read = 0;
  for (qint64 hops = 0; read < length && hops < hopsAllowed; ++hops) {
    const quint32 page = pointer >> 8, row = pointer & 0xff;
    if (page == 0) break;  // the chain ends before the value does
    void* buffer = nullptr;
    int start = 0;
    size_t size = 0;
    const bool found = mdb_find_pg_row(mdb, int(pointer), &buffer, &start, &size) == 0;
    const auto* p = static_cast<const unsigned char*>(buffer);
    if (!found || p[0] != 0x01 || std::memcmp(p + 4, "LVAL", 4) != 0 ||
        row >= Get16(p + mdb->fmt->row_count_offset)) {
      *detail = QStringLiteral("长文本指向的第 %1 页第 %2 行不是长文本记录").arg(page).arg(row);
      return false;
    }
    if (singlePage) return true;
    // Each page of a chain starts with the place of the next.
    if (size < 4) break;
    read += qint64(size) - 4;
    pointer = Get32(p + (start & 0x1fff));
  }
  if (read < length && !singlePage) {
    *detail = QStringLiteral("长文本的页链在 %1 字节处中断").arg(read);
    return false;
  }
  return true;
}

std::unique_ptr<PageReadGuard> PageReadGuard::attach(MdbHandle* mdb, const QString& path) {
  auto stream = std::make_shared<Stream>();
  stream->fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (stream->fd < 0) return nullptr;
  const off_t end = ::lseek(stream->fd, 0, SEEK_END);
  if (end < 0) return nullptr;
  stream->size = end;
  stream->pageSize = static_cast<int>(mdb->fmt->pg_size);
  stream->pages = stream->size / stream->pageSize;

  auto* cookie = new Shared(stream);
  FILE* file = fopencookie(cookie, "r", {streamRead, nullptr, streamSeek, streamClose});
  if (!file) {
    delete cookie;
    return nullptr;
  }
  // A buffer of one page: each page libmdb asks for is one read here.
  setvbuf(file, nullptr, _IOFBF, static_cast<size_t>(stream->pageSize));
  std::fclose(mdb->f->stream);
  mdb->f->stream = file;

  std::unique_ptr<PageReadGuard> guard(new PageReadGuard);
  guard->stream_ = std::move(stream);
  return guard;
}

PageReadGuard::~PageReadGuard() = default;

void PageReadGuard::begin(int pagesPerRow) {
  stream_->reads = 0;
  stream_->rows = 0;
  stream_->pagesPerRow = pagesPerRow;
  stream_->perRow = false;
  stream_->rowBytes = 0;
  stream_->problem.clear();
}

void PageReadGuard::allowRows(qint64 rows) { stream_->rows = rows; }

void PageReadGuard::beginRows(const MdbTableDef* table) {
  int longValues = 0;
  for (unsigned i = 0; i < table->num_cols; ++i) {
    const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i));
    if (col->col_type == MDB_MEMO || col->col_type == MDB_OLE) ++longValues;
  }
  stream_->pagesPerRow = 2 + 2 * longValues;
  stream_->perRow = true;
  stream_->rowBytes = 0;
}

void PageReadGuard::rowRead() {
  ++stream_->rows;
  stream_->rowBytes = 0;
}

QString PageReadGuard::problem() const { return stream_->problem; }

qint64 PageReadGuard::rowsRead() const { return stream_->rows; }

}  // namespace jet
