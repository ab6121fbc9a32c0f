// Statements run in SQLite; the file follows, as its role allows. A file of
// the package only loses rows in place (the writer keeps a copy first). The
// tool database is written anew whole beside the old file and renamed into
// place, under its lock file and from the file as it is on disk at that
// moment. Outside a transaction that happens per statement, inside one at
// commit.
#include "jet/database.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>
#include <optional>

#include "jet/column_table.h"
#include "jet/connection.h"
#include "jet/jet_sql.h"
#include "jet/jet_writer.h"
#include "platform/memory.h"

namespace jet {
namespace {

constexpr std::chrono::milliseconds kStatementGap{100};

const QString kRereadFailed = QStringLiteral("数据库文件已被改动，无法重新读取：");

// Names the file and what is wrong with it; a damaged file keeps the
// engine's own word for that.
QString RereadFailureMessage(const QString& path, QString reason) {
  if (IsDamagedFileMessage(reason)) return reason;
  if (!QFileInfo::exists(path)) reason = QStringLiteral("文件不存在");
  for (const QString& named : {path, QDir::toNativeSeparators(path)})
    if (reason.endsWith(QStringLiteral(": ") + named)) reason.chop(named.size() + 2);
  if (reason.isEmpty()) reason = QStringLiteral("无法打开");
  return kRereadFailed + QStringLiteral("%1（%2）").arg(QDir::toNativeSeparators(path), reason);
}

bool isNameChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// A cheap key for the select cache: the statement with its quoted texts
// taken out (like patterns kept), found in one pass without tokenizing.
// It is only trusted for a shape once it agreed with JetSql::selectShape on
// a statement of that exact form. False when a quote, name or date is open.
bool skeleton(const QString& s, QString* key, std::vector<QString>* texts) {
  key->clear();
  texts->clear();
  key->reserve(s.size());
  const QChar* p = s.constData();
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = p[i];
    if (c == QLatin1Char('[') || c == QLatin1Char('#')) {
      const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
      qsizetype j = i + 1;
      while (j < n && p[j] != close) ++j;
      if (j >= n) return false;
      key->append(p + i, j + 1 - i);
      i = j + 1;
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      QString text;
      qsizetype j = i + 1;
      for (;; ++j) {
        if (j >= n) return false;
        if (p[j] == c) {
          if (j + 1 < n && p[j + 1] == c) {
            text += c;
            ++j;
            continue;
          }
          break;
        }
        text += p[j];
      }
      // After the word "like" the text is a pattern and stays in the key.
      qsizetype k = key->size();
      while (k > 0 && key->at(k - 1).isSpace()) --k;
      const bool afterLike = k >= 4 &&
                             QStringView(*key).mid(k - 4, 4).compare(QLatin1String("like"),
                                                                     Qt::CaseInsensitive) == 0 &&
                             (k == 4 || !isNameChar(key->at(k - 5)));
      if (afterLike) {
        key->append(p + i, j + 1 - i);
      } else {
        key->append(QChar(u'\x01'));
        texts->push_back(std::move(text));
      }
      i = j + 1;
    } else {
      key->append(c);
      ++i;
    }
  }
  return true;
}

// The file's bytes as a digest: its size and time alone miss a change made
// within the file system's time resolution.
std::optional<QByteArray> fileDigest(const QString& path, QString* error) {
  QFile file(path);
  QCryptographicHash hash(QCryptographicHash::Sha1);
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
    if (error)
      *error =
          QStringLiteral("无法读取 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString());
    return std::nullopt;
  }
  return hash.result();
}

// The buffers of the last result closed, kept for the next select.
struct SpareBuffers {
  std::vector<ResultTable::Cell> cells;
  std::string strings;
};
SpareBuffers& spare() {
  // Never destroyed: a result may be released while statics are torn down.
  static thread_local SpareBuffers* buffers = new SpareBuffers;
  return *buffers;
}
constexpr std::size_t kSpareBytes = std::size_t(128) << 20;  // each; larger ones go back

}  // namespace

bool IsRereadFailureMessage(const QString& error) { return error.startsWith(kRereadFailed); }

ResultTable::~ResultTable() {
  SpareBuffers& s = spare();
  if (cells.capacity() > s.cells.capacity() && cells.capacity() * sizeof(Cell) <= kSpareBytes) {
    cells.clear();
    s.cells.swap(cells);
  }
  if (strings.capacity() > s.strings.capacity() && strings.capacity() <= kSpareBytes) {
    strings.clear();
    s.strings.swap(strings);
  }
}

int ResultTable::columnIndex(const QString& name) const {
  // Windows read fields by literal names, row after row and result after
  // result: where a literal was last found is remembered by its address and
  // checked against this result's name there. Only texts that live as long
  // as the program (literals, which own no heap block) are remembered; any
  // other may be freed and its address reused.
  struct Found {
    const QChar* key = nullptr;
    int index = -1;
  };
  thread_local Found found[256];
  const QChar* key = name.isEmpty() || name.data_ptr().isMutable() ? nullptr : name.constData();
  Found* slot = nullptr;
  if (key) {
    slot = &found[(reinterpret_cast<std::uintptr_t>(key) >> 1) * 0x9E3779B97F4A7C15ull >> 56];
    if (slot->key == key && slot->index < columns &&
        names[slot->index].compare(name, Qt::CaseInsensitive) == 0)
      return slot->index;
  }
  for (int i = 0; i < columns; ++i)
    if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
      if (slot) *slot = {key, i};
      return i;
    }
  return -1;
}

std::shared_ptr<Database> Database::open(const QString& path, FileRole role, QString* error,
                                         bool fromDisk) {
  // The package's files only lose rows: they are held by column.
  const Layout layout = role == FileRole::Package ? Layout::Columns : Layout::Tables;
  auto store =
      fromDisk ? JetStore::reread(path, error, layout) : JetStore::open(path, error, layout);
  if (!store) return nullptr;
  auto database = std::make_shared<Database>(std::move(store));
  database->role_ = role;
  return database;
}

Database::Database(std::shared_ptr<JetStore> store) : store_(std::move(store)) {}

Database::~Database() {
  if (transaction_) {
    QString ignored;
    rollback(&ignored);
  }
  dropSelects();
}

void Database::dropSelects() {
  for (CachedSelect& cached : selects_) finalize(cached);
  selects_.clear();
}

bool Database::writeInPlaceOnly(QString* error) const {
  *error = QStringLiteral("套装软件的数据库文件只能就地删除记录，不能改写：") +
           QDir::toNativeSeparators(store_->path());
  return false;
}

bool Database::lockToolFile(QString* error) {
  const QString path = store_->path();
  auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
  // A write holds the lock well under a second; an older one was left by a
  // copy that died where its process cannot be looked up (another machine).
  lock->setStaleLockTime(60000);
  if (!lock->tryLock(10000)) {
    const QString lockPath = QDir::toNativeSeparators(path + QStringLiteral(".lock"));
    if (lock->error() == QLockFile::LockFailedError)
      *error =
          QStringLiteral("工具数据库正由另一个程序写入，请稍后再试（锁文件 %1）").arg(lockPath);
    else if (lock->error() == QLockFile::PermissionError)
      *error = QStringLiteral("无法建立锁文件 %1：没有写入权限").arg(lockPath);
    else
      *error = QStringLiteral("无法建立锁文件 %1").arg(lockPath);
    return false;
  }
  lock_ = std::move(lock);
  return true;
}

std::optional<bool> Database::readToolFileIfChanged(QString* error) {
  const QString path = store_->path();
  const std::optional<QByteArray> digest = fileDigest(path, error);
  if (!digest) return std::nullopt;
  if (*digest == diskDigest_) return false;
  std::shared_ptr<JetStore> fresh = JetStore::reread(path, error, store_->layout());
  if (!fresh) return std::nullopt;
  dropSelects();
  store_ = std::move(fresh);
  diskDigest_ = *digest;
  return true;
}

bool Database::lockToolFileAsOnDisk(QString* error) {
  if (!lockToolFile(error)) return false;
  if (readToolFileIfChanged(error).has_value()) return true;
  unlockToolFile();
  return false;
}

void Database::unlockToolFile() { lock_.reset(); }

bool Database::commitToolFile(QString* error) {
  if (!lockToolFile(error)) return false;
  const std::optional<QByteArray> digest = fileDigest(store_->path(), error);
  bool ok = digest.has_value();
  if (ok && *digest != diskDigest_) {
    // Another copy of the program saved while this transaction ran: the
    // statements go again onto the file as that copy left it, so that both
    // copies' rows survive.
    sqlite(QStringLiteral("ROLLBACK"), nullptr);
    store_->transactionEnded(false);
    const std::vector<QString> journal = std::move(journal_);
    journal_.clear();
    ok = readToolFileIfChanged(error).has_value() && sqlite(QStringLiteral("BEGIN"), error);
    for (std::size_t i = 0; ok && i < journal.size(); ++i) ok = run(journal[i], nullptr, error);
  }
  if (ok) ok = rewriteFile(error);
  unlockToolFile();
  return ok;
}

bool Database::sqlite(const QString& sql, QString* error) {
  char* message = nullptr;
  if (sqlite3_exec(store_->db(), sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
    return true;
  if (error) *error = QString::fromUtf8(message ? message : "SQLite error");
  sqlite3_free(message);
  return false;
}

bool Database::select(const QString& sql, ResultTable* rows, QString* error) {
  sqlite3_stmt* stmt = nullptr;
  const QByteArray utf8 = sql.toUtf8();
  if (sqlite3_prepare_v2(store_->db(), utf8.constData(), utf8.size(), &stmt, nullptr) !=
      SQLITE_OK) {
    *error = QString::fromUtf8(sqlite3_errmsg(store_->db()));
    return false;
  }
  const bool ok = step(stmt, rows, error);
  sqlite3_finalize(stmt);
  return ok;
}

void Database::finalize(CachedSelect& cached) {
  sqlite3_finalize(cached.stmt);
  sqlite3_finalize(cached.rowids);
  cached.stmt = cached.rowids = nullptr;
}

bool Database::stepRowids(CachedSelect& cached, ResultTable* rows, QString* error) {
  ResultTable result;
  result.columns = sqlite3_column_count(cached.stmt);
  const StoredTable* stored = store_->table(cached.source);
  std::shared_ptr<ColumnTable> table = stored ? stored->columnData : nullptr;
  if (!table || std::size_t(result.columns) != cached.sourceColumns.size() ||
      std::any_of(cached.sourceColumns.begin(), cached.sourceColumns.end(),
                  [&](int c) { return std::size_t(c) >= table->columnCount(); })) {
    *error = QStringLiteral("表已改变: %1").arg(cached.source);
    sqlite3_reset(cached.rowids);
    return false;
  }
  describe(cached.stmt, &result, &cached);
  int rc = SQLITE_DONE;
  if (cached.everyRow) {
    // The rows a walk of the whole table gives: every one not deleted.
    result.sourceRows.reserve(table->rowCount());
    for (std::uint32_t r = 0; r < table->rowCount(); ++r)
      if (!table->isDeleted(r)) result.sourceRows.push_back(r);
  } else {
    while ((rc = sqlite3_step(cached.rowids)) == SQLITE_ROW)
      result.sourceRows.push_back(std::uint32_t(sqlite3_column_int64(cached.rowids, 0) - 1));
  }
  if (rc != SQLITE_DONE) *error = QString::fromUtf8(sqlite3_errmsg(store_->db()));
  sqlite3_reset(cached.rowids);
  if (rc != SQLITE_DONE) return false;
  result.rows = int(result.sourceRows.size());
  result.source = std::move(table);
  result.sourceColumns = cached.sourceColumns;
  if (rows) *rows = std::move(result);
  return true;
}

void Database::describe(sqlite3_stmt* stmt, ResultTable* result, CachedSelect* cached) {
  if (cached && cached->described) {
    result->names = cached->names;
    result->isDate = cached->isDate;
    return;
  }
  for (int i = 0; i < result->columns; ++i) {
    result->names.push_back(QString::fromUtf8(sqlite3_column_name(stmt, i)));
    const char* declared = sqlite3_column_decltype(stmt, i);
    result->isDate.push_back(declared && qstricmp(declared, "DATETIME") == 0);
  }
  if (cached) {
    cached->names = result->names;
    cached->isDate = result->isDate;
    cached->described = true;
  }
}

bool Database::step(sqlite3_stmt* stmt, ResultTable* rows, QString* error, CachedSelect* cached) {
  if (cached && cached->rowids) return stepRowids(*cached, rows, error);
  ResultTable result;
  result.cells.swap(spare().cells);
  result.strings.swap(spare().strings);
  result.columns = sqlite3_column_count(stmt);
  describe(stmt, &result, cached);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    // Grown by hand: a listing of a whole year runs to tens of megabytes,
    // whose fresh pages cost more than the copying.
    platform::GrowForFilling(result.cells, std::size_t(result.columns));
    for (int i = 0; i < result.columns; ++i) {
      ResultTable::Cell cell;
      const int type = sqlite3_column_type(stmt, i);
      switch (type) {
        case SQLITE_INTEGER:
          cell.type = ResultTable::Cell::Integer;
          cell.i = sqlite3_column_int64(stmt, i);
          break;
        case SQLITE_FLOAT:
          cell.type = ResultTable::Cell::Real;
          cell.d = sqlite3_column_double(stmt, i);
          break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
          const bool text = type == SQLITE_TEXT;
          const void* data = text ? static_cast<const void*>(sqlite3_column_text(stmt, i))
                                  : sqlite3_column_blob(stmt, i);
          cell.type = text ? ResultTable::Cell::Text : ResultTable::Cell::Bytes;
          cell.offset = static_cast<std::uint32_t>(result.strings.size());
          cell.length = static_cast<std::uint32_t>(sqlite3_column_bytes(stmt, i));
          platform::GrowForFilling(result.strings, cell.length);
          result.strings.append(static_cast<const char*>(data), cell.length);
          break;
        }
        default:
          cell.i = 0;
      }
      result.cells.push_back(cell);
    }
    ++result.rows;
  }
  if (rc != SQLITE_DONE) *error = QString::fromUtf8(sqlite3_errmsg(store_->db()));
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) return false;
  if (rows) *rows = std::move(result);
  return true;
}

bool Database::rewriteFile(QString* error) {
  std::vector<TableData> tables;
  if (!store_->snapshot(&tables, error)) return false;
  store_->releaseFile();
  const bool written = WriteDatabase(store_->path(), tables, error);
  store_->fileChanged(written);  // reopens the file, old or new
  if (written && role_ == FileRole::Tool) {
    const std::optional<QByteArray> digest = fileDigest(store_->path(), nullptr);
    diskDigest_ = digest.value_or(QByteArray());
  }
  return written;
}

bool Database::remove(StoredTable& table, const QString& where, QString* error) {
  // The rows to go, by rowid, which indexes their places in the file.
  ResultTable ids;
  QString sql =
      QStringLiteral("SELECT rowid FROM \"%1\"").arg(QString(table.name).replace('"', "\"\""));
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  if (!select(sql, &ids, error)) return false;
  if (ids.rows == 0) return true;

  std::vector<RowLocation> locations;
  bool located = store_->hasFile() && table.locationsValid && role_ == FileRole::Package;
  for (int r = 0; r < ids.rows && located; ++r) {
    const qint64 rowid = ids.cells[std::size_t(r)].i;
    if (rowid < 1 || rowid > static_cast<qint64>(table.locations.size()))
      located = false;  // a row this session inserted: not in the file yet
    else
      locations.push_back(table.locations[rowid - 1]);
  }

  const QString del =
      QStringLiteral("DELETE FROM \"%1\" WHERE rowid IN (SELECT rowid FROM \"%1\"%2)")
          .arg(QString(table.name).replace('"', "\"\""),
               where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
  if (!store_->hasFile()) return sqlite(del, error);
  if (role_ == FileRole::Package && !located) return writeInPlaceOnly(error);

  if (transaction_) {
    if (located) {
      auto& pending = pendingDeletes_[&table];
      pending.insert(pending.end(), locations.begin(), locations.end());
    } else {
      pendingRewrite_ = true;
    }
    return sqlite(del, error);
  }

  if (!located) {
    // Every table is read before the savepoint, so none vanishes on a roll back.
    if (!store_->loadAll(error) || !sqlite(QStringLiteral("SAVEPOINT write_file"), error))
      return false;
    if (!sqlite(del, error) || !rewriteFile(error)) {
      sqlite(QStringLiteral("ROLLBACK TO write_file; RELEASE write_file"), nullptr);
      return false;
    }
    return sqlite(QStringLiteral("RELEASE write_file"), error);
  }
  if (!store_->fileUnchanged()) {
    // Another program changed the file since it was read: the places of
    // the rows may now hold other rows.
    *error = QStringLiteral("数据库文件已被其他程序修改，请重新打开后再删除");
    return false;
  }
  if (!DeleteRowsInPlace(store_->path(), table.name, locations, error)) return false;
  store_->fileChanged(false);
  return sqlite(del, error);
}

bool Database::reopenIfChanged(QString* error) {
  // Another program (the package itself) may change a year file while a
  // window is open: a build or query must see the file as it is now. A
  // window runs many statements in a row for one build (a line at a time),
  // so the file is checked only after a pause: one build sees one copy of
  // the file, and the check costs one stat per build, not per line. Inside
  // a transaction the file is checked again at commit instead. A file that
  // changed and could not be read again (cut short, emptied, removed) fails
  // every statement with the reason until it reads again: the old copy
  // never answers for it.
  const auto now = std::chrono::steady_clock::now();
  const bool paused = now - lastStatement_ > kStatementGap;
  lastStatement_ = now;
  if (transaction_ || !store_->hasFile()) return true;
  if (!paused) {
    if (rereadFailure_.isEmpty()) return true;
    *error = rereadFailure_;
    return false;
  }
  if (store_->fileUnchanged()) {
    rereadFailure_.clear();
    return true;
  }
  QString failure;
  auto fresh = JetStore::open(store_->path(), &failure, store_->layout());
  if (!fresh) {
    rereadFailure_ = RereadFailureMessage(store_->path(), failure);
    *error = rereadFailure_;
    return false;
  }
  rereadFailure_.clear();
  dropSelects();
  store_ = std::move(fresh);
  return true;
}

std::uint64_t Database::tableVersion(const QString& name) {
  QString error;
  if (!reopenIfChanged(&error)) return 0;
  const StoredTable* table = store_->table(name, &error);
  return table && table->columnData ? table->columnData->version() : 0;
}

bool Database::execute(const QString& statement, ResultTable* rows, QString* error) {
  if (!reopenIfChanged(error)) return false;
  struct Ended {
    std::chrono::steady_clock::time_point& at;
    ~Ended() { at = std::chrono::steady_clock::now(); }
  } ended{lastStatement_};
  if (role_ != FileRole::Tool || !store_->hasFile() ||
      statement.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
    return run(statement, rows, error);
  if (transaction_) {
    if (!run(statement, rows, error)) return false;
    // Kept so that the commit can apply it again should another copy of the
    // program change the file meanwhile.
    journal_.push_back(statement);
    return true;
  }
  // A write to the tool database starts from the file as it is on disk now
  // and holds the lock until the new file is in place.
  if (!lockToolFileAsOnDisk(error)) return false;
  const bool ok = run(statement, rows, error);
  unlockToolFile();
  return ok;
}

void Database::prepareRowids(CachedSelect& cached, const StoredTable& table,
                             const Translation& translation) {
  // SQLite's own account of the statement must agree that every column is
  // one of the table's own before the rows alone stand for the result.
  const int count = sqlite3_column_count(cached.stmt);
  if (!table.columnData || table.columnData->columnCount() != table.columns.size()) return;
  std::vector<int> columns;
  for (int i = 0; i < count; ++i) {
    const char* from = sqlite3_column_table_name(cached.stmt, i);
    const char* origin = sqlite3_column_origin_name(cached.stmt, i);
    if (!from || !origin || QString::fromUtf8(from).compare(table.name, Qt::CaseInsensitive) != 0)
      return;
    const QString name = QString::fromUtf8(origin);
    const auto it = std::find_if(table.columns.begin(), table.columns.end(), [&](const auto& c) {
      return c.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it == table.columns.end()) return;
    columns.push_back(int(it - table.columns.begin()));
  }
  sqlite3_stmt* rowids = nullptr;
  const QByteArray utf8 = translation.rowidSql.toUtf8();
  if (sqlite3_prepare_v2(store_->db(), utf8.constData(), utf8.size(), &rowids, nullptr) !=
          SQLITE_OK ||
      sqlite3_column_count(rowids) != 1 ||
      sqlite3_bind_parameter_count(rowids) != sqlite3_bind_parameter_count(cached.stmt)) {
    sqlite3_finalize(rowids);
    return;
  }
  cached.rowids = rowids;
  cached.source = table.name;
  cached.sourceColumns = std::move(columns);
  cached.everyRow = translation.everyRow;
}

bool Database::run(const QString& statement, ResultTable* rows, QString* error) {
  // Selects of one shape (a voucher's category, line after line) share one
  // translation and prepared statement; their texts are bound as parameters.
  auto bindAndStep = [&](CachedSelect& cached, const std::vector<QString>& texts) {
    sqlite3_stmt* const run = cached.rowids ? cached.rowids : cached.stmt;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const QByteArray utf8 = texts[i].toUtf8();
      sqlite3_bind_text(run, static_cast<int>(i) + 1, utf8.constData(), utf8.size(),
                        SQLITE_TRANSIENT);
    }
    const bool ok = step(cached.stmt, rows, error, &cached);
    sqlite3_clear_bindings(run);
    return ok;
  };
  auto forget = [&] {
    // A table it read may have gone with a roll back: translate afresh.
    finalize(selects_.front());
    selects_.pop_front();
  };
  auto toFront = [&](std::list<CachedSelect>::iterator it) {
    if (it != selects_.begin()) selects_.splice(selects_.begin(), selects_, it);
  };

  QString fastKey;
  std::vector<QString> fastTexts;
  const bool scanned = skeleton(statement, &fastKey, &fastTexts);
  if (scanned) {
    for (auto it = selects_.begin(); it != selects_.end(); ++it) {
      if (std::find(it->skeletons.begin(), it->skeletons.end(), fastKey) == it->skeletons.end())
        continue;
      toFront(it);
      if (bindAndStep(selects_.front(), fastTexts)) return true;
      forget();
      break;
    }
  }
  QString shape;
  std::vector<QString> texts;
  const bool select = JetSql::selectShape(statement, &shape, &texts);
  // The cheap key stands for this shape only where both agree on the texts.
  auto learn = [&](CachedSelect& cached) {
    if (scanned && fastTexts == texts && cached.skeletons.size() < 8 &&
        std::find(cached.skeletons.begin(), cached.skeletons.end(), fastKey) ==
            cached.skeletons.end())
      cached.skeletons.push_back(fastKey);
  };
  if (select) {
    for (auto it = selects_.begin(); it != selects_.end(); ++it) {
      if (it->statement != shape) continue;
      toFront(it);
      learn(selects_.front());
      if (bindAndStep(selects_.front(), texts)) return true;
      forget();
      break;
    }
  }

  auto translation = JetSql::translate(statement, *store_, error, select);
  if (!translation) return false;
  switch (translation->kind) {
    case Translation::Kind::Select: {
      sqlite3_stmt* stmt = nullptr;
      const QByteArray utf8 = translation->sql.toUtf8();
      if (sqlite3_prepare_v2(store_->db(), utf8.constData(), utf8.size(), &stmt, nullptr) !=
          SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(store_->db()));
        sqlite3_finalize(stmt);
        return false;
      }
      if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(texts.size())) {
        sqlite3_finalize(stmt);  // the shape and the translation disagree: never guess
        *error = QStringLiteral("无法翻译语句");
        return false;
      }
      selects_.push_front({});
      selects_.front().statement = shape;
      selects_.front().stmt = stmt;
      if (translation->columnsOf)
        prepareRowids(selects_.front(), *translation->columnsOf, *translation);
      learn(selects_.front());
      if (selects_.size() > 64) {
        finalize(selects_.back());
        selects_.pop_back();
      }
      return bindAndStep(selects_.front(), texts);
    }
    case Translation::Kind::Delete:
      return remove(*translation->table, translation->where, error);
    case Translation::Kind::Insert:
    case Translation::Kind::Update:
      break;
  }
  if (!store_->hasFile()) return sqlite(translation->sql, error);
  if (role_ == FileRole::Package) return writeInPlaceOnly(error);
  if (transaction_) {
    pendingRewrite_ = true;
    return sqlite(translation->sql, error);
  }
  if (!store_->loadAll(error) || !sqlite(QStringLiteral("SAVEPOINT write_file"), error))
    return false;
  if (!sqlite(translation->sql, error) || !rewriteFile(error)) {
    sqlite(QStringLiteral("ROLLBACK TO write_file; RELEASE write_file"), nullptr);
    return false;
  }
  return sqlite(QStringLiteral("RELEASE write_file"), error);
}

bool Database::begin(QString* error) {
  if (transaction_) {
    *error = QStringLiteral("事务已经开始");
    return false;
  }
  if (role_ == FileRole::Tool && store_->hasFile()) {
    // Reads inside the transaction see the file as it is now.
    if (!lockToolFileAsOnDisk(error)) return false;
    unlockToolFile();
  }
  if (!sqlite3_get_autocommit(store_->db())) {
    *error = QStringLiteral("另一个连接的事务尚未结束");
    return false;
  }
  if (!sqlite(QStringLiteral("BEGIN"), error)) return false;
  journal_.clear();
  transaction_ = true;
  return true;
}

bool Database::commit(QString* error) {
  if (!transaction_) {
    *error = QStringLiteral("没有开始事务");
    return false;
  }
  // The file is written before SQLite commits, so a failed write leaves
  // memory and file both as they were before the transaction.
  bool written = true;
  if (store_->hasFile()) {
    if (pendingRewrite_) {
      written = commitToolFile(error);
    } else if (!pendingDeletes_.empty() && !store_->fileUnchanged()) {
      *error = QStringLiteral("数据库文件已被其他程序修改，请重新打开后再删除");
      written = false;
    } else {
      for (const auto& [table, locations] : pendingDeletes_) {
        if (!DeleteRowsInPlace(store_->path(), table->name, locations, error)) {
          written = false;
          break;
        }
        store_->fileChanged(false);
      }
    }
  }
  pendingRewrite_ = false;
  pendingDeletes_.clear();
  journal_.clear();
  transaction_ = false;
  if (!written) {
    sqlite(QStringLiteral("ROLLBACK"), nullptr);
    store_->transactionEnded(false);
    return false;
  }
  const bool ok = sqlite(QStringLiteral("COMMIT"), error);
  store_->transactionEnded(ok);
  return ok;
}

bool Database::rollback(QString* error) {
  if (!transaction_) {
    *error = QStringLiteral("没有开始事务");
    return false;
  }
  pendingRewrite_ = false;
  pendingDeletes_.clear();
  journal_.clear();
  transaction_ = false;
  const bool ok = sqlite(QStringLiteral("ROLLBACK"), error);
  store_->transactionEnded(false);
  return ok;
}

}  // namespace jet
