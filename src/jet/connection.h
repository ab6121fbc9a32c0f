// The program's interface to Access files: a connection that can be re-pointed
// at another file, record sets bound to it, and the simpler external-database
// object. Statements are written in the Access dialect and translated by JetSql.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "jet/table_data.h"

namespace jet {

class Database;  // an opened file: its in-memory store and SQL session
enum class FileRole;

// Whether an error is the engine's word that a file is damaged
// ("年度数据库已损坏：<file>（<where>）").
bool IsDamagedFileMessage(const QString& error);
// A window's own failure text, with the engine's word below it on a line of
// its own when `error` says a file is damaged (it names the file and where).
QString WithDamageNamed(const QString& text, const QString& error);
// Whether an error says that a file changed on disk and could not be read
// again ("数据库文件已被改动，无法重新读取：<file>（<why>）").
bool IsRereadFailureMessage(const QString& error);

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens a file of the package (the path may lack an extension): it is
  // changed only by deleting rows in place. Opening an open connection on
  // another file switches every record set bound to it. The password is
  // accepted whatever it is: Access passwords do not encrypt.
  bool open(const QString& path, const QString& password = {});
  // As open, the file read anew whatever copy of it is held: for a check
  // that must see the file as it is, whatever its size and times say.
  bool openAsOnDisk(const QString& path, const QString& password = {});
  // Opens the program's own tool database: writes go to the file as it is on
  // disk, under its lock file, and replace it whole.
  bool openToolDatabase(const QString& path);
  // Opens tables held in memory, without a file: changes stay in memory.
  bool openTables(const std::vector<TableData>& tables);
  bool isOpen() const;
  QString path() const;  // the file currently open, "" when none
  void close();

  bool beginTransaction();
  bool commitTransaction();
  bool rollbackTransaction();

  QString lastError() const;

  // Called with the message when a statement finds the file damaged, or
  // changed and no longer readable, once per message while the connection
  // stays on the file: windows that only see a failed or empty result must
  // still let the user know.
  void setDamageReporter(std::function<void(const QString&)> report);
  void noteFailure(const QString& error);

  // A number for the rows of table `name` in the current file as a
  // statement would now see them: it changes whenever they may have changed
  // (a row deleted or restored, the file read anew), and no other table's
  // rows ever had it. What a window derives from a year's table can be kept
  // by it across builds. 0 when it cannot be told (no file, no such table, a
  // table taking every kind of write): nothing may then be kept.
  std::uint64_t tableVersion(const QString& name);
  // For record sets: the database the connection currently points at.
  std::shared_ptr<Database> database() const;

  // Where the row that statements call `rowid` in table `name` lies in the
  // file as read, and back: a row's place outlives a reading of the file
  // anew, where its rowid does not. Nothing for a row not read from the
  // file; lastError() then says why when the table cannot be read.
  std::optional<RowLocation> rowLocation(const QString& name, qint64 rowid);
  std::optional<qint64> rowAt(const QString& name, RowLocation at);

 private:
  bool open(const QString& path, FileRole role, bool fromDisk = false);

  std::shared_ptr<Database> database_;
  QString path_;
  QString error_;
  std::function<void(const QString&)> reportDamage_;
  std::set<QString> damageReported_;
};

class RecordSet {
 public:
  RecordSet();
  explicit RecordSet(Connection& connection);
  ~RecordSet();
  RecordSet(const RecordSet&) = delete;
  RecordSet& operator=(const RecordSet&) = delete;

  void bind(Connection& connection);
  // Runs a select, update, insert or delete on the connection's current file.
  bool open(const QString& sql);
  void close();
  bool isOpen() const;

  void first();
  // To the record at `row` (from 0), or past the end.
  void seek(int row);
  void next();
  bool atEnd() const;
  int recordCount() const;  // rows of the current result; 0 after a failed open

  // Fields by name (any letter case) or position from 0. NULL, an unknown
  // field, or a read with no current row give "" or 0.
  QString text(const QString& field) const;
  QString text(int column) const;
  // As text(column), into `out`'s own buffer: a listing reads a text a line
  // without a heap block for each.
  void readText(int column, QString& out) const;
  double number(const QString& field) const;
  double number(int column) const;
  qint64 integer(const QString& field) const;
  qint64 integer(int column) const;
  double date(const QString& field) const;  // OLE automation day number
  double date(int column) const;
  bool isNull(const QString& field) const;
  bool isNull(int column) const;
  // A field's position (any letter case), -1 when the result has none: long
  // listings resolve their fields once, then read by position.
  int fieldIndex(const QString& field) const;
  // A text field's UTF-8 bytes as the result holds them, valid until the
  // result closes; nothing when the field holds NULL or another type (text()
  // then says what it reads as). For keys that repeat down a listing.
  std::optional<QByteArrayView> utf8(int column) const;
  // A field holding a whole number that reads as one (not a date): its value,
  // whose text() is QString::number of it. Nothing otherwise.
  std::optional<qint64> wholeNumber(int column) const;
  int fieldCount() const;
  QString fieldName(int column) const;

  QString lastError() const;

 private:
  struct Result;
  Connection* connection_ = nullptr;
  std::unique_ptr<Result> result_;
  int row_ = 0;
  QString error_;
};

// The simpler object some windows use: results addressed by handles.
class ExternalDatabase {
 public:
  ExternalDatabase();
  ~ExternalDatabase();

  bool open(const QString& path, const QString& password = {});
  // As Connection::openAsOnDisk.
  bool openAsOnDisk(const QString& path, const QString& password = {});
  // Releases the file and every result; later queries fail.
  void close();
  // 0 when the query fails; otherwise a handle until close(handle).
  int query(const QString& sql);
  void first(int handle);
  void next(int handle);
  bool atEnd(int handle) const;
  QString read(int handle, const QString& field) const;
  double readNumber(int handle, const QString& field) const;
  // A date or time field as an OLE automation day number; 0 as read() gives "".
  double readDate(int handle, const QString& field) const;
  void close(int handle);
  // The record set behind a handle, nothing for a closed or unknown one.
  const RecordSet* records(int handle) const;
  bool execute(const QString& sql);
  // As Connection::rowLocation and Connection::rowAt.
  std::optional<RowLocation> rowLocation(const QString& name, qint64 rowid) {
    return connection_.rowLocation(name, rowid);
  }
  std::optional<qint64> rowAt(const QString& name, RowLocation at) {
    return connection_.rowAt(name, at);
  }
  QString lastError() const;
  void setDamageReporter(std::function<void(const QString&)> report) {
    connection_.setDamageReporter(std::move(report));
  }

 private:
  Connection connection_;
  std::vector<std::unique_ptr<RecordSet>> results_;
  QString error_;
};

}  // namespace jet
