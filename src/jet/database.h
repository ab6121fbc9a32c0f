// An opened file as a connection sees it: its store, the SQL session on it,
// and how changes reach the file (rows deleted in place, or the whole file
// written anew on commit).
#pragma once

#include <QString>
#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jet/jet_store.h"

struct sqlite3_stmt;

namespace jet {

// The rows of a select, held whole so that the count is exact and a later
// statement on the same file cannot change what a record set shows.
struct ResultTable {
  struct Cell {
    enum Type : unsigned char { Null, Integer, Real, Text, Bytes } type = Null;
    union {
      qint64 i;
      double d;
    };
    std::uint32_t offset = 0, length = 0;  // Text and Bytes: a slice of `strings`
  };
  std::vector<QString> names;
  std::vector<bool> isDate;  // column declared as a date: reads as date text
  int columns = 0;
  int rows = 0;
  std::vector<Cell> cells;  // row-major
  std::string strings;

  const Cell* cell(int row, int column) const {
    if (row < 0 || row >= rows || column < 0 || column >= columns) return nullptr;
    return &cells[static_cast<std::size_t>(row) * columns + column];
  }
  int columnIndex(const QString& name) const;
};

class Database {
 public:
  // The database of the file at `path` (already resolved).
  static std::shared_ptr<Database> open(const QString& path, QString* error);
  // A database without a file (tests); changes stay in memory.
  explicit Database(std::shared_ptr<JetStore> store);
  ~Database();

  JetStore& store() { return *store_; }
  QString path() const { return store_->path(); }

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
  bool remove(StoredTable& table, const QString& where, QString* error);
  bool rewriteFile(QString* error);
  bool reopenIfChanged(QString* error);
  // When the last statement ended: one that follows closely belongs to the
  // same build or query and sees the same copy of the file.
  std::chrono::steady_clock::time_point lastStatement_;
  bool sqlite(const QString& sql, QString* error);

  std::shared_ptr<JetStore> store_;
  // Files beside the program are the tool's own: always written whole, never
  // patched in place (and so never leave copies behind).
  bool ownFile_ = false;
  bool transaction_ = false;
  bool pendingRewrite_ = false;
  std::map<StoredTable*, std::vector<RowLocation>> pendingDeletes_;
  // Windows repeat the same look-ups (a voucher's category, line after
  // line): recent selects keep their translation and prepared statement.
  struct CachedSelect {
    QString statement;
    sqlite3_stmt* stmt = nullptr;
    std::vector<QString> skeletons;  // cheap keys known to give this shape
    bool described = false;          // result columns read once
    std::vector<QString> names;
    std::vector<bool> isDate;
  };
  std::list<CachedSelect> selects_;
};

}  // namespace jet
