// An opened file as a connection sees it: its store, the SQL session on it,
// and how changes reach the file, which its role decides: a file of the
// package only loses rows in place; the tool database is written anew whole.
#pragma once

#include <QString>
#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jet/column_table.h"
#include "jet/jet_store.h"

class QLockFile;
struct sqlite3_stmt;

namespace jet {

struct Translation;

enum class FileRole {
  Package,  // a file of the bookkeeping package: rows deleted in place, nothing else
  Tool,     // the program's own database: written whole under its lock file
};

// The rows of a select, held whole so that the count is exact and a later
// statement on the same file cannot change what a record set shows.
struct ResultTable {
  // 16 bytes: a whole-year listing holds millions of them.
  struct Cell {
    enum Type : unsigned char { Null, Integer, Real, Text, Bytes } type = Null;
    union {
      qint64 i = 0;
      double d;
      struct {
        std::uint32_t offset, length;  // Text and Bytes: a slice of `strings`
      };
    };
  };
  ResultTable() = default;
  ResultTable(ResultTable&&) = default;
  ResultTable& operator=(ResultTable&&) = default;
  // Hands its buffers on to the next select, whose rows then land in memory
  // already mapped instead of faulting in fresh pages row after row.
  ~ResultTable();

  std::vector<QString> names;
  std::vector<bool> isDate;  // column declared as a date: reads as date text
  int columns = 0;
  int rows = 0;
  std::vector<Cell> cells;  // row-major
  std::string strings;
  // A select of a table's own columns, held by column, keeps only its rows
  // and reads their values where the table holds them (`cells` stays empty):
  // a whole year's listing is then four bytes a row. The table is kept alive
  // and its values never change; a deleted row keeps its values.
  std::shared_ptr<const ColumnTable> source;
  std::vector<std::uint32_t> sourceRows;
  std::vector<int> sourceColumns;  // the table's column of each result column

  // A cell as read: texts and bytes point into the result or its table.
  struct Value {
    Cell::Type type = Cell::Null;
    qint64 i = 0;
    double d = 0;
    const char* data = nullptr;
    std::uint32_t length = 0;
  };
  // False when the row or column is out of range.
  bool read(int row, int column, Value* out) const {
    if (row < 0 || row >= rows || column < 0 || column >= columns) return false;
    if (source) {
      readSource(row, column, out);
      return true;
    }
    const Cell& c = cells[static_cast<std::size_t>(row) * columns + column];
    out->type = c.type;
    if (c.type == Cell::Integer) {
      out->i = c.i;
    } else if (c.type == Cell::Real) {
      out->d = c.d;
    } else if (c.type != Cell::Null) {
      out->data = strings.data() + c.offset;
      out->length = c.length;
    }
    return true;
  }
  // The column of a field name in any letter case, -1 when none.
  int columnIndex(const QString& name) const;

 private:
  void readSource(int row, int column, Value* out) const;
};

inline void ResultTable::readSource(int row, int column, Value* out) const {
  const ColumnTable::Value v =
      source->value(sourceColumns[std::size_t(column)], sourceRows[std::size_t(row)]);
  switch (v.type) {
    case ColumnTable::Value::Null:
      out->type = Cell::Null;
      break;
    case ColumnTable::Value::Integer:
      out->type = Cell::Integer;
      out->i = v.i;
      break;
    case ColumnTable::Value::Real:
      out->type = Cell::Real;
      out->d = v.d;
      break;
    case ColumnTable::Value::Text:
    case ColumnTable::Value::Blob:
      out->type = v.type == ColumnTable::Value::Text ? Cell::Text : Cell::Bytes;
      out->data = v.data;
      out->length = std::uint32_t(v.size);
      break;
  }
}

class Database {
 public:
  // The database of the file at `path` (already resolved); `fromDisk` reads
  // the file anew whatever copy of it is cached.
  static std::shared_ptr<Database> open(const QString& path, FileRole role, QString* error,
                                        bool fromDisk = false);
  // A database without a file (tests); changes stay in memory.
  explicit Database(std::shared_ptr<JetStore> store);
  ~Database();

  JetStore& store() { return *store_; }
  QString path() const { return store_->path(); }

  // The version of table `name`'s rows as a statement would now see them
  // (ColumnTable::version); 0 for a table SQLite holds, or none.
  std::uint64_t tableVersion(const QString& name);
  // Runs one Access-dialect statement; a select fills `rows`.
  bool execute(const QString& statement, ResultTable* rows, QString* error);

  bool begin(QString* error);
  bool commit(QString* error);
  bool rollback(QString* error);
  bool inTransaction() const { return transaction_; }

 private:
  bool select(const QString& sql, ResultTable* rows, QString* error);
  struct CachedSelect;
  bool step(sqlite3_stmt* stmt, ResultTable* rows, QString* error, CachedSelect* cached = nullptr);
  bool stepRowids(CachedSelect& cached, ResultTable* rows, QString* error);
  static void describe(sqlite3_stmt* stmt, ResultTable* result, CachedSelect* cached);
  void prepareRowids(CachedSelect& cached, const StoredTable& table, const Translation& sql);
  static void finalize(CachedSelect& cached);
  bool remove(StoredTable& table, const QString& where, QString* error);
  bool rewriteFile(QString* error);
  bool reopenIfChanged(QString* error);
  // When the last statement ended: one that follows closely belongs to the
  // same build or query and sees the same copy of the file.
  std::chrono::steady_clock::time_point lastStatement_;
  // Why the changed file could not be read again; "" while it reads.
  QString rereadFailure_;
  bool sqlite(const QString& sql, QString* error);
  bool run(const QString& statement, ResultTable* rows, QString* error);
  bool writeInPlaceOnly(QString* error) const;
  // The tool database's lock file, held while a write reads the file,
  // applies its statements and puts the new file in place.
  bool lockToolFile(QString* error);
  void unlockToolFile();
  // Reads the file anew when its bytes are not those the store holds;
  // true when it did, nullopt when the file cannot be read.
  std::optional<bool> readToolFileIfChanged(QString* error);
  bool lockToolFileAsOnDisk(QString* error);
  bool commitToolFile(QString* error);
  void dropSelects();

  std::shared_ptr<JetStore> store_;
  FileRole role_ = FileRole::Package;
  std::unique_ptr<QLockFile> lock_;
  // Digest of the file's bytes when the store last matched it; empty until
  // this session has read or written the file under the lock.
  QByteArray diskDigest_;
  std::vector<QString> journal_;  // the writes of the open transaction
  bool transaction_ = false;
  bool pendingRewrite_ = false;
  std::map<StoredTable*, std::vector<RowLocation>> pendingDeletes_;
  // Windows repeat the same look-ups (a voucher's category, line after
  // line): recent selects keep their translation and prepared statement.
  struct CachedSelect {
    QString statement;
    sqlite3_stmt* stmt = nullptr;
    // A select of a table's own columns, held by column: the same statement
    // giving row ids (see ResultTable::source), which runs instead.
    sqlite3_stmt* rowids = nullptr;
    QString source;
    std::vector<int> sourceColumns;
    bool everyRow = false;  // no condition, order or limit: the rows as stored
    std::vector<QString> skeletons;  // cheap keys known to give this shape
    bool described = false;          // result columns read once
    std::vector<QString> names;
    std::vector<bool> isDate;
  };
  std::list<CachedSelect> selects_;
};

}  // namespace jet
