// Reading tables: libmdb walks the data pages (deleted rows skipped, overflow
// rows followed, memo and compressed text decoded); values go straight from
// the page into a column table, or into prepared SQLite inserts (one
// transaction per table) for a file that takes every kind of write.
#include "jet/jet_store.h"

#include <mdbtools.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>

#include "jet/column_table.h"
#include "jet/day_number.h"
#include "jet/engine_probe.h"
#include "jet/jet_file_check.h"
#include "jet/letter_case.h"
#include "platform/file_stamp.h"
#include "platform/memory.h"
#include "text/exact_sum.h"

namespace jet {
namespace {

// Turns the opaque pointer the store keeps in `mdb_` back into libmdb's handle type, so that
// libmdb's types stay out of the class's interface.
MdbHandle* handle(void* p) { return static_cast<MdbHandle*>(p); }

// Makes any table or column name usable as an SQLite identifier by wrapping it in double quotes
// and doubling the quotes inside it: a"b becomes "a""b".
QString quoted(const QString& name) {
  QString out = name;
  out.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + out + QLatin1Char('"');
}

// Gives the SQLite declared type for a column. TEXT COLLATE NOCASE makes text and memo comparisons
// ignore case. DATETIME and YESNO are not SQLite type names, so SQLite's affinity rules give those
// columns NUMERIC affinity.
const char* declaredType(const StoredColumn& column) {
  switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
      return "TEXT COLLATE NOCASE";
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
      return "INTEGER";
    case ColumnType::Double:
    case ColumnType::Currency:
      return "REAL";
    case ColumnType::DateTime:
      return "DATETIME";
    case ColumnType::YesNo:
      return "YESNO";
  }
  // Reached only for a kind the switch does not list. An empty declared type leaves the column
  // without a type, which gives it BLOB affinity.
  return "";
}

// Copies the value out with memcpy instead of casting the pointer. Values sit at any byte offset
// in a page, so the bytes need no alignment.
template <typename T>
T readLE(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);  // Jet pages are little-endian, as is every target
  return v;
}

// Jet 4 text: UCS-2LE, or the compressed form (0xFF 0xFE, then runs of
// one-byte characters and two-byte ones, each 0x00 switching between them).
// False for anything UCS-2 cannot hold, which libmdb then decodes.
bool decodeJet4Text(const unsigned char* p, int len, std::string* out) {
  // At most two bytes of UTF-8 for a compressed byte, three for two bytes.
  out->resize(static_cast<std::size_t>(len) * 2 + 4);
  // Write cursor into the buffer sized above. Each helper below advances it, and `done` trims the
  // string to where it stopped.
  char* o = out->data();
  // Encodes one code point below 0x10000 as one to three bytes of UTF-8. For example, 0x4E2D
  // becomes E4 B8 AD.
  auto put = [&o](unsigned c) {
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  // Rejects surrogate halves, so text holding a character outside the basic plane fails here and
  // is left to libmdb. Pairs are never combined in this function.
  auto wide = [&](unsigned c) {
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    put(c);
    return true;
  };
  // Shrinks the string to the bytes actually written.
  auto done = [&] {
    out->resize(static_cast<std::size_t>(o - out->data()));
    return true;
  };
  // The FF FE marker opens the compressed form, which starts in one-byte mode. For example, FF FE
  // 41 42 00 2D 4E gives "A", "B", then a switch to two-byte mode, then U+4E2D.
  if (len >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    bool compressed = true;
    for (int i = 2; i < len;) {
      if (p[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        put(p[i++]);
      } else {
        // A lone last byte in two-byte mode cannot form a character and is dropped.
        if (i + 1 >= len) break;
        if (!wide(p[i] | (p[i + 1] << 8))) return false;
        i += 2;
      }
    }
    return done();
  }
  // The uncompressed form is plain UCS-2LE. An odd trailing byte is ignored.
  for (int i = 0; i + 1 < len; i += 2)
    if (!wide(p[i] | (p[i + 1] << 8))) return false;
  return done();
}

// Jet 3 text in the file's code page, through the handle libmdb would use.
bool decodeCodePage(iconv_t cd, const unsigned char* p, int len, std::string* out) {
  // Leaves room for three bytes of UTF-8 per input byte, the most a double-byte code page can need
  // here.
  out->resize(static_cast<std::size_t>(len) * 3 + 4);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(p));
  size_t inLeft = static_cast<size_t>(len);
  char* o = out->data();
  size_t outLeft = out->size();
  // Resets the converter's shift state, because the same handle is reused for every value of every
  // row.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Any iconv failure (an invalid sequence, an incomplete one, or a full buffer) returns false,
  // and the caller then passes the value to libmdb's own conversion.
  if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) return false;
  out->resize(out->size() - outLeft);
  return true;
}

// sum() whose result does not depend on the order rows arrive in, so that
// the plan an index choice gives never changes a total: reals are added
// exactly and rounded once at the end (text::ExactSum). Integers, NULLs and
// the result types follow SQLite's own sum().
struct ExactSum {
  // Receives every value, integers included. If a real arrives after many integers, the total of
  // all of them is still exact.
  text::ExactSum reals;
  // Running integer total, kept only while every value so far was an integer and the total has not
  // overflowed.
  qint64 integer = 0;
  // `any`: a non-NULL value was seen. `approximate`: a real was seen, so the result is a real.
  // `overflow`: the integer total overflowed before any real arrived.
  bool any = false, approximate = false, overflow = false;

  void addReal(double x) { reals.add(x); }
  double real() const { return reals.value(); }
};

// The aggregate context holds only a pointer to the state. SQLite zero-fills that context when it
// first allocates it, so the pointer starts null. The state is then created on the first non-NULL
// value, and an all-NULL group never allocates one.
void exactSumStep(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* sum = static_cast<ExactSum*>(sqlite3_aggregate_context(context, sizeof(ExactSum*)));
  if (!sum) return;
  ExactSum*& state = *reinterpret_cast<ExactSum**>(sum);
  // Numeric affinity is applied first, so a text such as '12' counts as the integer 12. A text
  // that does not look like a number takes the real branch.
  const int type = sqlite3_value_numeric_type(argv[0]);
  if (type == SQLITE_NULL) return;
  if (!state) state = new ExactSum;
  state->any = true;
  if (type == SQLITE_INTEGER) {
    const qint64 v = sqlite3_value_int64(argv[0]);
    state->addReal(static_cast<double>(v));
    // Once the result is approximate or has overflowed, the integer total is no longer updated.
    // For example, INT64_MAX followed by 1 sets `overflow`.
    if (!state->approximate && !state->overflow &&
        __builtin_add_overflow(state->integer, v, &state->integer))
      state->overflow = true;
  } else {
    state->approximate = true;
    state->addReal(sqlite3_value_double(argv[0]));
  }
}

// Asking for size 0 allocates nothing. With no rows, or only NULLs, there is no state and the
// result is NULL, as with SQLite's sum().
void exactSumFinal(sqlite3_context* context) {
  auto* sum = static_cast<ExactSum**>(sqlite3_aggregate_context(context, 0));
  ExactSum* state = sum ? *sum : nullptr;
  if (!state) {
    sqlite3_result_null(context);
    return;
  }
  // Overflow is checked before `approximate`, so an integer overflow is reported as an error even
  // if reals came afterwards.
  if (state->overflow)
    sqlite3_result_error(context, "integer overflow", -1);
  else if (state->approximate)
    sqlite3_result_double(context, state->real());
  else
    sqlite3_result_int64(context, state->integer);
  // Frees the state made in the step and clears the pointer held in the context.
  delete state;
  *sum = nullptr;
}

// Cache key is the canonical path and the layout together: the same file opened with the other
// layout is a separate entry holding a separate store.
struct CacheEntry {
  QString path;
  Layout layout;
  std::shared_ptr<JetStore> store;
};
// Recently opened stores stay alive so that re-opening a year is free, as
// many as fit in a share of the machine's memory: a five-year ledger keeps
// its five years when they fit, and a small machine is never asked for more.
std::size_t cacheBudget() {
  // Computed once per process: a quarter of physical memory, or a quarter of 2 GiB when the size
  // is unknown, capped at 640 MiB. An 8 GiB machine gets 640 MiB, and a 1 GiB machine gets 256
  // MiB.
  static const std::size_t budget = [] {
    const std::size_t physical = platform::PhysicalMemory().value_or(std::size_t(2) << 30);
    return std::min<std::size_t>(physical / 4, std::size_t(640) << 20);
  }();
  return budget;
}

// Most recently opened stores sit at the front. `open` evicts from the back.
std::list<CacheEntry>& cache() {
  static std::list<CacheEntry> entries;
  return entries;
}

}  // namespace

// Finds a column by name, ignoring case, with a linear scan. Returns the first match, or null when
// no column has that name.
const StoredColumn* StoredTable::column(const QString& name) const {
  for (const StoredColumn& c : columns)
    if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

// The libmdb handle is closed before the page guard attached to it is released, and the SQLite
// connection is closed last.
JetStore::~JetStore() {
  if (mdb_) mdb_close(handle(mdb_));
  guard_.reset();
  if (db_) sqlite3_close(db_);
}

// Estimate used for the cache budget: SQLite's page cache in use, plus each table's row locations
// and column data. A negative figure from SQLite counts as zero.
std::size_t JetStore::memoryUse() const {
  int used = 0, highest = 0;
  sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
  std::size_t total = std::size_t(std::max(used, 0));
  for (const auto& t : tables_) {
    total += t->locations.memoryUse();
    if (t->columnData) total += t->columnData->memoryUse();
  }
  return total;
}

// Lookup callback handed to the column module, so that a virtual table finds its data by table
// name, ignoring case. Returns null when no table has that name or the table's data is not held by
// column.
std::shared_ptr<ColumnTable> JetStore::columnsNamed(void* store, const char* name) {
  const QString wanted = QString::fromUtf8(name);
  for (const auto& t : static_cast<JetStore*>(store)->tables_)
    if (t->name.compare(wanted, Qt::CaseInsensitive) == 0) return t->columnData;
  return nullptr;
}

// At most one cache entry is considered for a path and layout. It is taken out of the cache. If
// the file's stamp has not changed, it is put back at the front and returned. Otherwise it is
// dropped and a new store is read. Callers still holding the old one keep it alive through the
// shared pointer.
std::shared_ptr<JetStore> JetStore::open(const QString& path, QString* error, Layout layout) {
  const QFileInfo info(path);
  if (!info.isFile()) {
    if (error) *error = QStringLiteral("文件不存在: ") + path;
    return nullptr;
  }
  // Two spellings of the same file's path resolve to one cache key.
  const QString canonical = info.canonicalFilePath();
  auto& entries = cache();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->path != canonical || it->layout != layout) continue;
    std::shared_ptr<JetStore> store = it->store;
    entries.erase(it);
    if (store->fileUnchanged()) {
      entries.push_front({canonical, layout, store});
      return store;
    }
    break;
  }

  std::shared_ptr<JetStore> store(new JetStore);
  store->path_ = canonical;
  store->layout_ = layout;
  store->nativePath_ = QFile::encodeName(canonical);
  // The stamp is taken before the file is read. `fileUnchanged` later compares against it to
  // decide whether a cached store may be reused.
  const std::optional<platform::FileStamp> stamp = platform::StampOf(store->nativePath_);
  if (!stamp) {
    if (error) *error = QStringLiteral("文件不存在: ") + path;
    return nullptr;
  }
  store->stamp_ = *stamp;
  // On failure the half-built store is simply released, and its destructor closes whatever was
  // opened.
  if (!(store->db_ = newDatabase()) || !store->openFile(error)) return nullptr;
  if (layout == Layout::Columns &&
      !RegisterColumnModule(store->db_, store.get(), &JetStore::columnsNamed)) {
    if (error) *error = QStringLiteral("无法打开数据库文件: ") + path;
    return nullptr;
  }
  // Eviction: with a budget of 640 MiB and entries of 300, 250 and 200 MiB, the 200 MiB store at
  // the back is dropped, leaving 550 MiB, and the loop stops.
  entries.push_front({canonical, layout, store});
  // The least recently opened go first; the one just opened always stays.
  std::size_t total = 0;
  for (const CacheEntry& e : entries) total += e.store->memoryUse();
  while (entries.size() > 1 && total > cacheBudget()) {
    // The min keeps the total from wrapping below zero if a store reports more now than it did
    // when the total was summed.
    total -= std::min(total, entries.back().store->memoryUse());
    entries.pop_back();
  }
  return store;
}

// Drops only the cache's references. Stores still held elsewhere stay open.
void JetStore::clearCache() { cache().clear(); }

std::size_t JetStore::cacheMemoryUse() {
  std::size_t total = 0;
  for (const CacheEntry& e : cache()) total += e.store->memoryUse();
  return total;
}

// Removes the path's entries for both layouts, so the file is read again even when its stamp still
// matches.
std::shared_ptr<JetStore> JetStore::reread(const QString& path, QString* error, Layout layout) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  cache().remove_if([&](const CacheEntry& entry) { return entry.path == canonical; });
  return open(path, error, layout);
}

// Builds a store with no file behind it, from rows held in memory, inside one transaction. Every
// table is created with the row layout and marked loaded, so `table()` never tries to read it from
// a file.
std::shared_ptr<JetStore> JetStore::fromTables(const std::vector<TableData>& tables,
                                               QString* error) {
  std::shared_ptr<JetStore> store(new JetStore);
  if (!(store->db_ = newDatabase())) return nullptr;
  store->exec("BEGIN");
  for (const TableData& data : tables) {
    auto table = std::make_unique<StoredTable>();
    table->name = data.name;
    for (const ColumnDef& def : data.columns)
      table->columns.push_back({def.name, def.type, def.size, def.autoNumber, true});
    if (!store->createTable(*table, error)) return nullptr;

    QString sql =
        QStringLiteral("INSERT INTO ") + quoted(table->name) + QStringLiteral(" VALUES (");
    // One placeholder per column: three columns give "VALUES (?,?,?)".
    for (std::size_t i = 0; i < table->columns.size(); ++i) sql += QLatin1String(i ? ",?" : "?");
    sql += QLatin1Char(')');
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(store->db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
      if (error) *error = QString::fromUtf8(sqlite3_errmsg(store->db_));
      return nullptr;
    }
    for (const auto& row : data.rows) {
      for (std::size_t i = 0; i < table->columns.size(); ++i) {
        const int p = static_cast<int>(i) + 1;
        // A row shorter than the column list leaves its trailing columns NULL.
        const QVariant v = i < row.size() ? row[i] : QVariant();
        const StoredColumn& c = table->columns[i];
        if (!v.isValid() || v.isNull()) {
          sqlite3_bind_null(stmt, p);
          continue;
        }
        switch (c.type) {
          case ColumnType::Text:
          case ColumnType::Memo: {
            const QByteArray utf8 = v.toString().toUtf8();
            sqlite3_bind_text(stmt, p, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
            break;
          }
          case ColumnType::Byte:
          case ColumnType::Integer:
          case ColumnType::Long:
            sqlite3_bind_int64(stmt, p, v.toLongLong());
            break;
          case ColumnType::YesNo:
            // Yes is stored as -1 and No as 0, the same values `load` puts for Yes/No columns read
            // from a file.
            sqlite3_bind_int(stmt, p, v.toBool() ? -1 : 0);
            break;
          case ColumnType::DateTime:
            // Dates are stored as day numbers. A value that is neither a date nor a date-time is
            // taken as a day number already.
            if (v.typeId() == QMetaType::QDate)
              sqlite3_bind_double(stmt, p, DayNumber(v.toDate()));
            else if (v.typeId() == QMetaType::QDateTime)
              sqlite3_bind_double(stmt, p, DayNumber(v.toDateTime()));
            else
              sqlite3_bind_double(stmt, p, v.toDouble());
            break;
          // Double, Currency and any other kind are bound as reals.
          default:
            sqlite3_bind_double(stmt, p, v.toDouble());
        }
      }
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    table->loaded = true;
    store->tables_.push_back(std::move(table));
  }
  store->exec("COMMIT");
  // Runs after the commit: each autonumber column continues from the largest value already
  // present.
  for (auto& table : store->tables_) store->initAutoNumber(*table);
  return store;
}

// For each autonumber column, the next number is the column's maximum plus one. On an empty table
// the maximum is NULL, which reads as 0, so numbering starts at 1. With several autonumber
// columns, the last one in order sets the value.
void JetStore::initAutoNumber(StoredTable& table) {
  for (const StoredColumn& c : table.columns) {
    if (!c.autoNumber) continue;
    const QString sql = QStringLiteral("SELECT max(") + quoted(c.name) + QStringLiteral(") FROM ") +
                        quoted(table.name);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      table.nextAutoNumber = sqlite3_column_int64(stmt, 0) + 1;
    sqlite3_finalize(stmt);
  }
}

// Each store has its own in-memory SQLite database. It is given the exact sum(), Jet's case
// folding and no double-quoted strings. Its page cache is set to 131072 KiB (a negative cache_size
// counts in KiB), and temporary storage is kept in memory.
sqlite3* JetStore::newDatabase() {
  sqlite3* db = nullptr;
  // One thread uses a store: no lock around every call that reads a value.
  if (sqlite3_open_v2(":memory:", &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  // Registers the one-argument sum() on this connection, replacing SQLite's built-in sum for every
  // statement on it.
  sqlite3_create_function(db, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                          exactSumStep, exactSumFinal);
  // Texts compare as Jet compares them: letters of every script folded.
  if (!RegisterLetterCase(db)) {
    sqlite3_close(db);
    return nullptr;
  }
  // A misspelt column must be an error, never a string that silently matches nothing.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // Index builds sort a whole table: keep the sort in memory, never in temp files.
  sqlite3_exec(db, "PRAGMA temp_store=MEMORY; PRAGMA cache_size=-131072", nullptr, nullptr,
               nullptr);
  return db;
}

// Runs one or more statements. On failure it copies SQLite's message into `error`, when one is
// given, and frees the message.
bool JetStore::exec(const char* sql, QString* error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (error) *error = QString::fromUtf8(message ? message : "SQLite error");
  sqlite3_free(message);
  return false;
}

// Order matters: the file's shape is checked before libmdb touches it, the page guard is attached
// before any page is read, the code page is fixed before any text is decoded, and the catalog
// comes last.
bool JetStore::openFile(QString* error) {
  if (!CheckFileShape(path_, stamp_.size, error)) return false;
  MdbHandle* mdb = mdb_open(path_.toLocal8Bit().constData(), MDB_NOFLAGS);
  if (!mdb) {
    if (error) *error = QStringLiteral("无法打开数据库文件: ") + path_;
    return false;
  }
  mdb_ = mdb;
  // If the guard cannot be attached, the handle is closed and `mdb_` cleared, so the destructor
  // does not close it a second time.
  if (!(guard_ = PageReadGuard::attach(mdb, path_))) {
    mdb_close(mdb);
    mdb_ = nullptr;
    if (error) *error = QStringLiteral("无法打开数据库文件: ") + path_;
    return false;
  }
  if (IS_JET3(mdb)) {
    // Jet 3 stores text in the writer's code page; the package's files are
    // Chinese (code page 936), whatever the file header claims.
    mdb_iconv_close(mdb);
    mdb->iconv_in = iconv_open("UTF-8", "CP936");
    mdb->iconv_out = iconv_open("CP936", "UTF-8");
  }
  return readCatalog(error);
}

// Only user tables are listed; system objects and non-table entries are skipped. When the store
// already has tables (a reopen after the file changed), the existing objects are kept, so pointers
// to them held elsewhere stay valid.
bool JetStore::readCatalog(QString* error) {
  MdbHandle* mdb = handle(mdb_);
  if (!ReadCatalogWhole(mdb, *guard_, path_, error)) return false;
  if (!tables_.empty()) return true;  // reopened after a change: names stay
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
    auto table = std::make_unique<StoredTable>();
    table->name = QString::fromUtf8(entry->object_name);
    tables_.push_back(std::move(table));
  }
  return true;
}

// Tables are loaded lazily, the first time they are asked for by name, ignoring case. A failed
// load leaves its own message in `error`.
StoredTable* JetStore::table(const QString& name, QString* error) {
  for (auto& t : tables_) {
    if (t->name.compare(name, Qt::CaseInsensitive) != 0) continue;
    if (!t->loaded && !load(*t, error)) return nullptr;
    return t.get();
  }
  if (error) *error = QStringLiteral("找不到表: ") + name;
  return nullptr;
}

std::vector<QString> JetStore::tableNames() const {
  std::vector<QString> names;
  for (const auto& t : tables_) names.push_back(t->name);
  return names;
}

// Stops at the first table that fails to load. Tables loaded before it stay loaded.
bool JetStore::loadAll(QString* error) {
  for (auto& t : tables_)
    if (!t->loaded && !load(*t, error)) return false;
  return true;
}

// Creates a row-layout table whose columns carry the declared types from `declaredType`.
bool JetStore::createTable(const StoredTable& table, QString* error) {
  QString sql = QStringLiteral("CREATE TABLE ") + quoted(table.name) + QStringLiteral(" (");
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i) sql += QLatin1Char(',');
    sql += quoted(table.columns[i].name) + QLatin1Char(' ') +
           QLatin1String(declaredType(table.columns[i]));
  }
  sql += QLatin1Char(')');
  return exec(sql.toUtf8().constData(), error);
}

// Steps: find the catalog entry, read and check the definition, map the column types, pick where
// values go, read every row while checking each value's bounds, then confirm the row count. Any
// damage discards everything read, so a table is either fully loaded or not loaded at all.
bool JetStore::load(StoredTable& table, QString* error) {
  QElapsedTimer loadTimer;
  loadTimer.start();
  MdbHandle* mdb = handle(mdb_);
  if (!mdb) {
    if (error) *error = QStringLiteral("找不到表: ") + table.name;
    return false;
  }
  const QByteArray name = table.name.toUtf8();
  MdbCatalogEntry* entry = TableEntry(mdb, name.constData());
  guard_->begin(4);
  MdbTableDef* def = entry ? mdb_read_table(entry) : nullptr;
  // The usage map is checked before the columns are read. A map that fails the check refuses the
  // whole table.
  if (def && !UsageMapSound(def)) {
    mdb_free_tabledef(def);
    if (error)
      *error = DamagedFileMessage(path_, QStringLiteral("表 %1 的页表无法读取").arg(table.name));
    return false;
  }
  if (!def || !mdb_read_columns(def)) {
    if (def) mdb_free_tabledef(def);
    // The catalog names the table: a definition that cannot be read is damage.
    const QString problem = guard_->problem();
    if (error)
      *error = DamagedFileMessage(
          path_,
          QStringLiteral("表 %1：%2")
              .arg(table.name, problem.isEmpty() ? QStringLiteral("定义无法读取") : problem));
    return false;
  }
  // From here the guard counts rows. Its `problem()` is checked after the last row.
  guard_->beginRows(def);
  const bool jet4 = !IS_JET3(mdb);

  // Column kinds as libmdb reports them; the writer gets the nearest type.
  std::vector<int> kinds;
  table.columns.clear();
  for (unsigned i = 0; i < def->num_cols; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
    StoredColumn c;
    c.name = QString::fromUtf8(col->name);
    c.size = col->col_size;
    switch (col->col_type) {
      case MDB_BOOL:
        c.type = ColumnType::YesNo;
        break;
      case MDB_BYTE:
        c.type = ColumnType::Byte;
        break;
      case MDB_INT:
        c.type = ColumnType::Integer;
        break;
      case MDB_LONGINT:
        c.type = ColumnType::Long;
        c.autoNumber = col->is_long_auto;
        break;
      case MDB_MONEY:
        c.type = ColumnType::Currency;
        break;
      case MDB_FLOAT:
      case MDB_DOUBLE:
        c.type = ColumnType::Double;
        break;
      case MDB_DATETIME:
        c.type = ColumnType::DateTime;
        break;
      case MDB_TEXT:
        c.type = ColumnType::Text;
        // Jet 4 gives a text column's size in bytes of UCS-2, so it is halved to characters: a
        // size of 100 becomes 50.
        c.size = jet4 ? col->col_size / 2 : col->col_size;
        break;
      case MDB_MEMO:
        c.type = ColumnType::Memo;
        break;
      // Numeric, replication-ID, complex, binary and OLE columns are marked not writable, and
      // `snapshot` refuses any table that has one.
      case MDB_NUMERIC:
        c.type = ColumnType::Double;
        c.writable = false;
        break;
      case MDB_REPID:
        c.type = ColumnType::Text;
        c.writable = false;
        break;
      case MDB_COMPLEX:
        c.type = ColumnType::Long;
        c.writable = false;
        break;
      default:  // binary and OLE objects: kept as bytes
        c.type = ColumnType::Memo;
        c.writable = false;
    }
    kinds.push_back(col->col_type);
    table.columns.push_back(c);
  }

  // Values go to a column table behind the virtual table, or into a
  // prepared insert, one row at a time.
  const bool byColumn = layout_ == Layout::Columns && hasFile();
  std::shared_ptr<ColumnTable> data;
  sqlite3_stmt* stmt = nullptr;
  // With no transaction open, the load makes its own (BEGIN/COMMIT). Inside a caller's transaction
  // it uses a savepoint, and the table is marked `loadedInTransaction`, so that `transactionEnded`
  // forgets it if the caller rolls back.
  const bool ownTransaction = sqlite3_get_autocommit(db_);
  if (byColumn) {
    std::vector<ColumnTable::Kind> columnKinds;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      const StoredColumn& c = table.columns[i];
      // Binary and OLE become blobs, text and memo become text, dates become dates, double and
      // currency become reals, and every other kind becomes an integer.
      columnKinds.push_back(kinds[i] == MDB_BINARY || kinds[i] == MDB_OLE ? ColumnTable::Kind::Blob
                            : c.type == ColumnType::Text || c.type == ColumnType::Memo
                                ? ColumnTable::Kind::Text
                            : c.type == ColumnType::DateTime ? ColumnTable::Kind::Date
                            : c.type == ColumnType::Double || c.type == ColumnType::Currency
                                ? ColumnTable::Kind::Real
                                : ColumnTable::Kind::Int);
    }
    // The count is the file's word: a damaged one must not size memory.
    data = std::make_shared<ColumnTable>(
        std::move(columnKinds), std::size_t(std::min<qint64>(def->num_rows, stamp_.size / 16)));
  } else {
    QString ddl = QStringLiteral("CREATE TABLE ") + quoted(table.name) + QStringLiteral(" (");
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      if (i) ddl += QLatin1Char(',');
      const bool bytes = kinds[i] == MDB_BINARY || kinds[i] == MDB_OLE;
      ddl += quoted(table.columns[i].name) + QLatin1Char(' ') +
             QLatin1String(bytes ? "BLOB" : declaredType(table.columns[i]));
    }
    ddl += QLatin1Char(')');
    // Opened before the CREATE TABLE, so a failed load rolls back the table definition together
    // with its rows.
    exec(ownTransaction ? "BEGIN" : "SAVEPOINT load_table");
    if (!exec(ddl.toUtf8().constData(), error)) {
      exec(ownTransaction ? "ROLLBACK" : "ROLLBACK TO load_table");
      mdb_free_tabledef(def);
      return false;
    }
    // The first parameter is the rowid, so that rowid - 1 indexes `locations`.
    QString insert = QStringLiteral("INSERT INTO ") + quoted(table.name) + QStringLiteral("(rowid");
    for (const StoredColumn& c : table.columns) insert += QLatin1Char(',') + quoted(c.name);
    insert += QStringLiteral(") VALUES (?");
    for (std::size_t i = 0; i < table.columns.size(); ++i) insert += QLatin1String(",?");
    insert += QLatin1Char(')');
    sqlite3_prepare_v2(db_, insert.toUtf8().constData(), -1, &stmt, nullptr);
  }
  // `sink` is set only in the column layout. Each put helper sends its value either to the column
  // table or to the insert. Column i is bound as parameter i + 2 because parameter 1 is the rowid:
  // column 0 goes to parameter 2.
  ColumnTable* sink = data.get();
  auto putNull = [&](int i) { sink ? sink->putNull(i) : (void)sqlite3_bind_null(stmt, i + 2); };
  auto putInt = [&](int i, std::int32_t v) {
    sink ? sink->putInt(i, v) : (void)sqlite3_bind_int(stmt, i + 2, v);
  };
  auto putReal = [&](int i, double v) {
    sink ? sink->putReal(i, v) : (void)sqlite3_bind_double(stmt, i + 2, v);
  };
  // `stays`: the bytes outlive the row's insert, so SQLite need not copy them.
  auto putText = [&](int i, const char* p, std::size_t n, bool stays) {
    // SQLITE_STATIC is used only for bytes held in `texts`, which keep their value until the row
    // has been stepped.
    sink
        ? sink->putBytes(i, p, n)
        : (void)sqlite3_bind_text(stmt, i + 2, p, int(n), stays ? SQLITE_STATIC : SQLITE_TRANSIENT);
  };
  auto putBlob = [&](int i, const void* p, std::size_t n) {
    sink ? sink->putBytes(i, static_cast<const char*>(p), n)
         : (void)sqlite3_bind_blob(stmt, i + 2, p, int(n), SQLITE_TRANSIENT);
  };

  // OLE objects are read through a bound buffer that holds their header.
  std::vector<std::vector<char>> oleBuffers;
  // Each OLE column gets a buffer of libmdb's bind size plus 16 bytes. libmdb numbers columns from
  // 1 in `mdb_bind_column`.
  for (unsigned i = 0; i < def->num_cols; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
    if (col->col_type != MDB_OLE) continue;
    oleBuffers.emplace_back(mdb->bind_size + 16);
    mdb_bind_column(def, static_cast<int>(i) + 1, oleBuffers.back().data(), nullptr);
  }

  // One string per column, reused from row to row. A row's decoded text must stay unchanged until
  // that row has been inserted.
  std::vector<std::string> texts(def->num_cols);  // bound until each row is stepped
  table.locations.clear();
  // The count is the file's word: a damaged one must not size memory.
  table.locations.reserve(std::min<qint64>(def->num_rows, stamp_.size / 16));
  // Rows are read in file order, and reading stops at the first damaged value.
  mdb_rewind_table(def);
  sqlite3_int64 rowid = 0;
  QString damage;
  while (damage.isEmpty() && mdb_fetch_row(def)) {
    guard_->rowRead();
    // Records where the row sits: the physical page and the row's index on it. libmdb has already
    // moved `cur_row` past the row, hence the - 1. Rowid r is found at `locations[r - 1]`.
    table.locations.push_back({def->cur_phys_pg, static_cast<std::uint16_t>(def->cur_row - 1)});
    ++rowid;
    // libmdb's buffer for the current page. Each column's start offset points into it.
    const unsigned char* page = mdb->pg_buf;
    const unsigned char* nullMask = nullptr;  // of this row, found on first need
    int nullMaskBytes = 0;
    // Finds the row's null mask only when a text has zero length. The mask is the last (columns +
    // 7) / 8 bytes of the row: 10 columns give 2 bytes. Any row it cannot find or measure counts
    // as NULL.
    auto nullInRow = [&](const MdbColumn* col) {
      if (!nullMask) {
        int rowStart = 0;
        size_t rowSize = 0;
        if (mdb_find_row(mdb, def->cur_row - 1, &rowStart, &rowSize) != 0 || rowSize == 0)
          return true;
        // Keeps the low 13 bits of the row's offset entry, which hold the offset within the page.
        rowStart &= 0x1fff;
        const int countBytes = jet4 ? 2 : 1;
        if (std::size_t(countBytes) > rowSize) return true;
        const int columns = jet4 ? readLE<std::uint16_t>(page + rowStart) : page[rowStart];
        nullMaskBytes = (columns + 7) / 8;
        if (std::size_t(nullMaskBytes + countBytes) > rowSize) return true;
        nullMask = page + rowStart + rowSize - std::size_t(nullMaskBytes);
      }
      // A set bit means "not null".
      const int bit = col->col_num;
      // Bit col_num % 8 of byte col_num / 8: column 9 is bit 1 of byte 1. A column number outside
      // the mask counts as NULL.
      return bit < 0 || bit / 8 >= nullMaskBytes || !(nullMask[bit / 8] >> (bit % 8) & 1);
    };
    for (unsigned i = 0; i < def->num_cols; ++i) {
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
      const int p = static_cast<int>(i);
      const int start = col->cur_value_start;
      const int len = col->cur_value_len;
      // Each value's bounds are checked before any of its bytes are read. A failure records the
      // damage and stops reading the row.
      if (!ValueFits(mdb, col, stamp_.size)) {
        damage = QStringLiteral("表 %1 第 %2 页第 %3 行的值越界")
                     .arg(table.name)
                     .arg(def->cur_phys_pg)
                     .arg(def->cur_row - 1);
        break;
      }
      if (QString where; !LongValueSound(mdb, col, stamp_.size, &where)) {
        damage = QStringLiteral("表 %1 第 %2 页第 %3 行：%4")
                     .arg(table.name)
                     .arg(def->cur_phys_pg)
                     .arg(def->cur_row - 1)
                     .arg(where);
        break;
      }
      if (col->col_type == MDB_BOOL) {
        // libmdb keeps a Yes/No value in the null mask: a set bit reads as "not null"
        putInt(p, len ? 0 : -1);
        continue;
      }
      if (len == 0) {
        // libmdb gives a NULL and a zero-length text alike; the row's null
        // mask tells them apart.
        if ((col->col_type == MDB_TEXT || col->col_type == MDB_MEMO) && !nullInRow(col))
          putText(p, "", 0, true);
        else
          putNull(p);
        continue;
      }
      // Value bytes at the column's offset in the current page.
      const unsigned char* v = page + start;
      switch (col->col_type) {
        case MDB_BYTE:
          putInt(p, v[0]);
          break;
        case MDB_INT:
          putInt(p, readLE<std::int16_t>(v));
          break;
        case MDB_LONGINT:
        case MDB_COMPLEX:
          putInt(p, readLE<std::int32_t>(v));
          break;
        case MDB_MONEY:
          // Currency is a 64-bit count of ten-thousandths: 123450000 becomes 12345.0.
          putReal(p, readLE<std::int64_t>(v) / 10000.0);
          break;
        case MDB_FLOAT:
          putReal(p, readLE<float>(v));
          break;
        case MDB_DOUBLE:
        case MDB_DATETIME:
          // A date keeps Jet's stored double unchanged.
          putReal(p, readLE<double>(v));
          break;
        case MDB_NUMERIC: {
          // libmdb formats a numeric value as text, which is parsed back with strtod. No text
          // gives 0.0.
          char* s = mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec);
          putReal(p, s ? std::strtod(s, nullptr) : 0.0);
          g_free(s);
          break;
        }
        case MDB_BINARY:
          putBlob(p, v, std::size_t(len));
          break;
        case MDB_OLE: {
          size_t size = 0;
          // The whole OLE value is read through the buffer bound above. No result stores NULL.
          void* ole = mdb_ole_read_full(mdb, col, &size);
          if (ole)
            putBlob(p, ole, size);
          else
            putNull(p);
          g_free(ole);
          break;
        }
        case MDB_TEXT: {
          std::string& out = texts[i];
          // Fast path: decoded straight into this column's reusable string. When decoding fails it
          // falls through, and libmdb converts the value instead.
          if (jet4 ? decodeJet4Text(v, len, &out) : decodeCodePage(mdb->iconv_in, v, len, &out)) {
            putText(p, out.data(), out.size(), true);
            break;
          }
          [[fallthrough]];
        }
        default: {  // memo, GUID, and texts the fast path left alone
          // libmdb's copy is freed right after binding, so it is bound as transient (`stays` is
          // false) and SQLite copies it.
          char* s = mdb_col_to_string(mdb, mdb->pg_buf, start, col->col_type, len);
          putText(p, s ? s : "", s ? std::strlen(s) : 0, false);
          g_free(s);
        }
      }
    }
    // A damaged row is neither ended nor inserted.
    if (!damage.isEmpty()) break;
    if (sink) {
      sink->endRow();
    } else {
      // Rowids run 1, 2, … in read order, which keeps them in step with `locations`.
      sqlite3_bind_int64(stmt, 1, rowid);
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
  }
  // Finalizing a null statement, as in the column layout, is a no-op in SQLite.
  sqlite3_finalize(stmt);
  // A table is read whole or not at all: what was read must be what the
  // file says the table holds.
  if (damage.isEmpty() && !guard_->problem().isEmpty())
    damage = QStringLiteral("表 %1：%2").arg(table.name, guard_->problem());
  // Every row the file declares must have been read: a count of 500 with 498 rows read refuses the
  // table.
  if (damage.isEmpty() && rowid != static_cast<sqlite3_int64>(def->num_rows))
    damage = QStringLiteral("表 %1 应有 %2 行，读到 %3 行")
                 .arg(table.name)
                 .arg(def->num_rows)
                 .arg(rowid);
  mdb_free_tabledef(def);
  if (!damage.isEmpty()) {
    // Undoes the table definition and its inserted rows. In the column layout, the partly filled
    // data is released with `data`.
    if (!byColumn) exec(ownTransaction ? "ROLLBACK" : "ROLLBACK TO load_table; RELEASE load_table");
    table.locations.clear();
    if (error) *error = DamagedFileMessage(path_, damage);
    return false;
  }
  table.locations.narrow();
  if (byColumn) {
    // The module's arguments are the columns as a table of the other layout
    // declares them: the same affinities, collations and declared types.
    data->finishLoad();
    table.columnData = data;
    QString create = QStringLiteral("CREATE VIRTUAL TABLE ") + quoted(table.name) +
                     QStringLiteral(" USING ") + QLatin1String(ColumnModuleName()) +
                     QLatin1Char('(');
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      const bool bytes = kinds[i] == MDB_BINARY || kinds[i] == MDB_OLE;
      create += (i ? QStringLiteral(",") : QString()) + quoted(table.columns[i].name) +
                QLatin1Char(' ') + QLatin1String(bytes ? "BLOB" : declaredType(table.columns[i]));
    }
    create += QLatin1Char(')');
    // If the virtual table cannot be created, the table stays unloaded, with no column data and no
    // locations.
    if (!exec(create.toUtf8().constData(), error)) {
      table.columnData.reset();
      table.locations.clear();
      return false;
    }
    // A table held by column takes its next autonumber from the column's largest integer plus one.
    for (std::size_t i = 0; i < table.columns.size(); ++i)
      if (table.columns[i].autoNumber) table.nextAutoNumber = data->maxInt(int(i)) + 1;
  } else {
    exec(ownTransaction ? "COMMIT" : "RELEASE load_table");
  }

  table.loaded = true;
  // A fresh load resets the row count, the index keys tried and the sampled verdicts, because they
  // describe the rows now present.
  table.rowCount = static_cast<qint64>(rowid);
  table.loadedInTransaction = !ownTransaction;
  table.locationsValid = true;
  table.indexedColumns.clear();
  table.narrowing.clear();
  if (!byColumn) initAutoNumber(table);
  // Reports the load time to a probe when one is installed.
  if (Probe().tableLoaded) Probe().tableLoaded(path_, table.name, loadTimer.nsecsElapsed());
  return true;
}

// Whether an index led by the column would narrow a big table: a column of
// few values (a month, a flag) narrows nothing and would only lead the
// planner away from a selective index. Rows are sampled over the whole
// table, as tables are often in date or voucher order.
bool JetStore::narrows(StoredTable& table, const StoredColumn& column) {
  // Verdicts are cached per lower-cased column name and computed once per load. A failed sample
  // counts 0 distinct values and is cached as not narrowing.
  const QString key = column.name.toLower();
  for (const auto& [name, verdict] : table.narrowing)
    if (name == key) return verdict;
  constexpr qint64 kSample = 2000;
  // Samples about 2000 rows spread evenly through the rowids: 100000 rows give a step of 50, so
  // rowids 1, 51, …, 99951 are read. A table under 4000 rows takes a step of 1 and is read whole.
  const qint64 step = std::max<qint64>(1, table.rowCount / kSample);
  const QString sample =
      QStringLiteral(
          "WITH RECURSIVE s(r) AS (VALUES(1) UNION ALL SELECT r + %1 FROM s "
          "WHERE r + %1 <= %2) SELECT count(DISTINCT %3) FROM s JOIN %4 ON %4.rowid = s.r")
          .arg(step)
          .arg(table.rowCount)
          .arg(quoted(column.name), quoted(table.name));
  sqlite3_stmt* stmt = nullptr;
  qint64 distinct = 0;
  if (sqlite3_prepare_v2(db_, sample.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    distinct = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  // At least 100 distinct values among the sampled rows counts as narrowing.
  const bool verdict = distinct >= 100;
  table.narrowing.push_back({key, verdict});
  return verdict;
}

void JetStore::ensureIndex(StoredTable& table, const std::vector<QString>& equal,
                           const std::vector<QString>& prefix, const std::vector<QString>& range,
                           bool coverShort) {
  // A table held by column finds its own rows: it sorts a column when a
  // statement first filters on it.
  if (table.columnData) return;
  // Long texts (summaries) sort slowly: an equality on one is left to the
  // rows when a code or a prefix narrows the statement already.
  auto isLong = [&](const QString& name) {
    const StoredColumn* c = table.column(name);
    return c && c->isLongText();
  };
  std::vector<QString> keyed;
  for (const QString& name : equal)
    if (!isLong(name)) keyed.push_back(name);
  // When every equality column is a long text and there is no prefix, the long ones are kept after
  // all, so that the statement still gets an index.
  if (keyed.empty() && prefix.empty()) keyed = equal;
  std::vector<const StoredColumn*> columns;
  const std::vector<QString>* lists[] = {&keyed, &prefix, &range};
  // Index columns come in order: equalities first, then prefixes, then ranges, each column listed
  // once.
  for (const std::vector<QString>* names : lists)
    for (const QString& name : *names) {
      const StoredColumn* c = table.column(name);
      if (c && std::find(columns.begin(), columns.end(), c) == columns.end()) columns.push_back(c);
    }
  // A range alone (a year of dates) is walked faster in the table itself.
  if (columns.empty() || (keyed.empty() && prefix.empty())) return;
  // For a table over 20000 rows the index is built only when one equality column narrows, or
  // failing that the first prefix column does.
  if (table.rowCount > 20000) {
    bool narrowed = false;
    for (const QString& name : keyed)
      if (const StoredColumn* c = table.column(name); c && narrows(table, *c)) {
        narrowed = true;
        break;
      }
    if (!narrowed && !prefix.empty())
      if (const StoredColumn* c = table.column(prefix.front())) narrowed = narrows(table, *c);
    if (!narrowed) return;
  }
  // On a big table every short column is appended, so a statement reading only short columns can
  // be answered from the index without visiting the table.
  if (coverShort && table.rowCount > 20000)
    for (const StoredColumn& c : table.columns)
      if (!c.isLongText() && std::find(columns.begin(), columns.end(), &c) == columns.end())
        columns.push_back(&c);
  // The key is the lower-cased column names joined by commas, such as "acct,date", and identifies
  // one index per table.
  QString key, list;
  for (const StoredColumn* c : columns) {
    if (!key.isEmpty()) {
      key += QLatin1Char(',');
      list += QLatin1Char(',');
    }
    key += c->name.toLower();
    list += quoted(c->name);
  }
  if (std::find(table.indexedColumns.begin(), table.indexedColumns.end(), key) !=
      table.indexedColumns.end())
    return;
  table.indexedColumns.push_back(key);  // tried once, kept or not
  // Keys added inside a transaction are recorded, so that a rollback can forget them and they can
  // be tried again.
  if (!sqlite3_get_autocommit(db_)) indexesInTransaction_.push_back({&table, key});
  // Names come from a counter kept per store: ix_1, ix_2, and so on.
  const QString index = QStringLiteral("ix_%1").arg(++indexCounter_);
  const QString sql = QStringLiteral("CREATE INDEX ") + index + QStringLiteral(" ON ") +
                      quoted(table.name) + QLatin1Char('(') + list + QLatin1Char(')');
  // Without statistics SQLite takes any equality index as selective and may
  // walk many rows of one value instead of an account's prefix range.
  if (exec(sql.toUtf8().constData())) {
    // Statistics are gathered for the new index only, not for the whole database.
    exec((QStringLiteral("ANALYZE ") + index).toUtf8().constData());
  }
}

// On commit, tables loaded inside the transaction are only unmarked. On rollback they are marked
// unloaded and lose their column data, locations, index keys and verdicts, so the next `table()`
// call reads them again.
void JetStore::transactionEnded(bool committed) {
  for (auto& t : tables_) {
    if (!t->loadedInTransaction) continue;
    t->loadedInTransaction = false;
    if (!committed) {
      t->loaded = false;
      t->columnData.reset();
      t->locations.clear();
      t->indexedColumns.clear();
      t->narrowing.clear();
    }
  }
  if (!committed) {
    // On rollback, every index key added inside the transaction is removed from its table, so the
    // same index may be tried again.
    for (const auto& [table, key] : indexesInTransaction_) {
      auto& cols = table->indexedColumns;
      cols.erase(std::remove(cols.begin(), cols.end(), key), cols.end());
    }
  }
  indexesInTransaction_.clear();
}

// Loads every table, then copies each one out in rowid order. It refuses when any column is not
// writable, which keeps binary and OLE values out of the copy.
bool JetStore::snapshot(std::vector<TableData>* out, QString* error) {
  if (!loadAll(error)) return false;
  out->clear();
  for (const auto& t : tables_) {
    TableData data;
    data.name = t->name;
    QString select = QStringLiteral("SELECT ");
    for (std::size_t i = 0; i < t->columns.size(); ++i) {
      const StoredColumn& c = t->columns[i];
      if (!c.writable) {
        if (error) *error = QStringLiteral("表 %1 的列 %2 无法写回").arg(t->name, c.name);
        return false;
      }
      data.columns.push_back({c.name, c.type, c.size, c.autoNumber});
      select += (i ? QStringLiteral(",") : QString()) + quoted(c.name);
    }
    // Rows read from a file were given rowids 1, 2, … in read order, so this order follows the
    // file.
    select += QStringLiteral(" FROM ") + quoted(t->name) + QStringLiteral(" ORDER BY rowid");
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, select.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
      if (error) *error = QString::fromUtf8(sqlite3_errmsg(db_));
      return false;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<QVariant> row;
      row.reserve(t->columns.size());
      for (std::size_t i = 0; i < t->columns.size(); ++i) {
        const int k = static_cast<int>(i);
        switch (sqlite3_column_type(stmt, k)) {
          case SQLITE_NULL:
            row.emplace_back();
            break;
          case SQLITE_INTEGER:
            row.emplace_back(sqlite3_column_int64(stmt, k));
            break;
          case SQLITE_FLOAT:
            row.emplace_back(sqlite3_column_double(stmt, k));
            break;
          default:
            // Text comes back as a QString decoded from the UTF-8 SQLite returns.
            row.emplace_back(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, k)),
                                  sqlite3_column_bytes(stmt, k)));
        }
        // Any nonzero Yes/No value becomes true: -1 becomes true and 0 becomes false.
        if (t->columns[i].type == ColumnType::YesNo && row.back().isValid())
          row.back() = QVariant(row.back().toLongLong() != 0);
      }
      data.rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    out->push_back(std::move(data));
  }
  return true;
}

bool JetStore::fileUnchanged() const {
  // A file that can no longer be stamped counts as changed.
  const std::optional<platform::FileStamp> now = platform::StampOf(nativePath_);
  return now && *now == stamp_;
}

void JetStore::releaseFile() {
  // Only libmdb's handle and the page guard are released. Tables already loaded stay in SQLite.
  if (mdb_) mdb_close(handle(mdb_));
  mdb_ = nullptr;
  guard_.reset();
}

// Does nothing without a file. The new stamp is taken, the file is reopened, and errors from the
// reopen are ignored. The catalog keeps its table objects (see `readCatalog`). When the file was
// rewritten, rows may have moved, so every table's recorded locations are dropped and marked
// invalid.
void JetStore::fileChanged(bool rewritten) {
  if (!hasFile()) return;
  stamp_ = platform::StampOf(nativePath_).value_or(platform::FileStamp{});
  if (mdb_) {
    mdb_close(handle(mdb_));
    mdb_ = nullptr;
  }
  guard_.reset();
  QString ignored;
  openFile(&ignored);
  if (rewritten)
    for (auto& t : tables_) {
      t->locations.clear();
      t->locationsValid = false;
    }
}

}  // namespace jet
