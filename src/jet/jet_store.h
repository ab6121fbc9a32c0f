// One opened Access file held in memory: each table is read with libmdb on
// first use into an in-memory SQLite database, where statements run. Stores
// are shared and cached by canonical path and the file's stamp (size,
// times, which file).
#pragma once

#include <QString>
#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "jet/column_table.h"
#include "jet/table_data.h"
#include "platform/file_stamp.h"

struct sqlite3;

namespace jet {

class ColumnTable;
class PageReadGuard;

// How a file's tables are held: as SQLite tables, which take every kind of
// write (the tool database), or column by column behind a virtual table,
// quicker to load and smaller, which only lose rows (the package's files).
enum class Layout { Tables, Columns };

struct StoredColumn {
  QString name;
  ColumnType type = ColumnType::Text;
  int size = 255;
  bool autoNumber = false;
  bool writable = true;  // false for kinds the writer cannot reproduce (OLE, GUID, ...)

  // Summaries and notes: slow to sort, so a poor key for an index.
  bool isLongText() const {
    return type == ColumnType::Memo || (type == ColumnType::Text && size > 50);
  }
};

// Where each loaded row lies in the file, by row number: rows of one page
// share its number, so a row costs its slot only.
class RowLocations {
 public:
  void push_back(RowLocation at) {
    if (runs_.empty() || runs_.back().second != at.page)
      runs_.push_back({std::uint32_t(slots_.size()), at.page});
    slots_.push_back(at.row);
  }
  RowLocation operator[](std::size_t i) const {
    auto run = std::upper_bound(runs_.begin(), runs_.end(), std::uint32_t(i),
                                [](std::uint32_t row, const auto& r) { return row < r.first; });
    return {std::prev(run)->second, slots_[i]};
  }
  RowLocation front() const { return (*this)[0]; }
  RowLocation back() const { return (*this)[slots_.size() - 1]; }
  std::size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.size() == 0; }
  void reserve(std::size_t rows) { slots_.reserve(rows); }
  // After the last row: slots in a byte where the pages allow.
  void narrow() {
    slots_.narrow();
    runs_.shrink_to_fit();
  }
  void clear() {
    slots_.release();
    std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(runs_);
  }
  std::size_t memoryUse() const { return slots_.memoryUse() + runs_.capacity() * 8; }

 private:
  NarrowInts<std::uint16_t> slots_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs_;  // first row, page
};

struct StoredTable {
  QString name;  // as the file spells it; also the SQLite table name
  std::vector<StoredColumn> columns;
  bool loaded = false;
  bool loadedInTransaction = false;
  // Where each loaded row lies in the file, indexed by SQLite rowid - 1.
  // Empty when the file no longer matches (after a rewrite) or for no file.
  RowLocations locations;
  bool locationsValid = false;
  std::vector<QString> indexedColumns;  // indexes made or refused: lower-case columns, ","
  std::vector<std::pair<QString, bool>> narrowing;  // lower-case column: whether it narrows
  qint64 nextAutoNumber = 1;
  qint64 rowCount = 0;                      // as loaded; sizes the indexes
  std::shared_ptr<ColumnTable> columnData;  // the rows, when held by column

  const StoredColumn* column(const QString& name) const;  // any letter case
};

class JetStore {
 public:
  ~JetStore();
  JetStore(const JetStore&) = delete;
  JetStore& operator=(const JetStore&) = delete;

  // The store of the file at `path` (already resolved), from the cache when
  // the file is unchanged. nullptr and `error` when it cannot be read.
  static std::shared_ptr<JetStore> open(const QString& path, QString* error = nullptr,
                                        Layout layout = Layout::Columns);
  // A store without a file, holding `tables` (rows loaded at once).
  static std::shared_ptr<JetStore> fromTables(const std::vector<TableData>& tables,
                                              QString* error = nullptr);
  // Drops every cached store (tests, and after files are replaced).
  static void clearCache();
  // Bytes the cached stores hold.
  static std::size_t cacheMemoryUse();
  // The store of the file at `path` read anew from disk, whatever the cache
  // holds: for a file another program may have replaced within the time
  // resolution of its modification time.
  static std::shared_ptr<JetStore> reread(const QString& path, QString* error = nullptr,
                                          Layout layout = Layout::Columns);

  QString path() const { return path_; }  // "" for a store without a file
  Layout layout() const { return layout_; }
  // Bytes the loaded tables hold, their indexes included.
  std::size_t memoryUse() const;
  bool hasFile() const { return !path_.isEmpty(); }
  sqlite3* db() const { return db_; }

  // The table named `name` in any letter case, loaded on first use; nullptr
  // with `error` set when there is none or it cannot be read.
  StoredTable* table(const QString& name, QString* error = nullptr);
  std::vector<QString> tableNames() const;
  bool loadAll(QString* error = nullptr);

  // Makes, once, a narrow index for a statement's filter or order on the
  // columns compared by equality, then by prefix, then by range. On a big
  // table only when an equality or the first prefix column narrows it.
  // `coverShort` adds every column but long texts, so the index alone
  // answers a statement that reads no long text.
  void ensureIndex(StoredTable& table, const std::vector<QString>& equal,
                   const std::vector<QString>& prefix, const std::vector<QString>& range,
                   bool coverShort = false);

  // Every table as plain data, rows in rowid order: what a whole-file rewrite writes.
  bool snapshot(std::vector<TableData>* tables, QString* error = nullptr);

  // Whether the file is still as it was read (size, times and the file the
  // name leads to): row locations hold only then. One stat: cheap enough to
  // ask before every statement.
  bool fileUnchanged() const;

  // After this program changed the file itself: records its new size and
  // time so the cache keeps this store, and reopens the file for later loads.
  // `rewritten` means row locations no longer hold.
  void fileChanged(bool rewritten);

  // Closes the file while every table is in memory, so that it can be
  // replaced on systems that refuse to rename over an open file.
  void releaseFile();

  // SQLite transaction bookkeeping: tables loaded and indexes made inside a
  // transaction vanish on roll back, so the store must forget them too.
  void transactionEnded(bool committed);

 private:
  JetStore() = default;
  static sqlite3* newDatabase();
  bool openFile(QString* error);
  bool readCatalog(QString* error);
  bool load(StoredTable& table, QString* error);
  static std::shared_ptr<ColumnTable> columnsNamed(void* store, const char* name);
  bool createTable(const StoredTable& table, QString* error);
  bool exec(const char* sql, QString* error = nullptr);
  bool narrows(StoredTable& table, const StoredColumn& column);
  void initAutoNumber(StoredTable& table);

  QString path_;
  Layout layout_ = Layout::Tables;
  platform::FileStamp stamp_;  // the file when read
  QByteArray nativePath_;
  sqlite3* db_ = nullptr;
  void* mdb_ = nullptr;                   // MdbHandle*, kept open for loads on first use
  std::unique_ptr<PageReadGuard> guard_;  // libmdb's page reads while mdb_ is open
  std::vector<std::unique_ptr<StoredTable>> tables_;
  int indexCounter_ = 0;
  std::vector<std::pair<StoredTable*, QString>> indexesInTransaction_;
};

}  // namespace jet
