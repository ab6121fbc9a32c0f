// The program's connection, record set and external-database objects over
// Database. Record sets hold their rows whole; reads outside a row, of a
// NULL or of an unknown field give "" or 0, never an earlier value.
#include "jet/connection.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QLocale>
#include <QStringDecoder>
#include <cmath>
#include <optional>

#include "jet/database.h"
#include "jet/day_number.h"
#include "jet/engine_probe.h"
#include "jet/jet_file_check.h"
#include "platform/paths.h"

namespace jet {
namespace {

QString numberText(double v) {
  if (v == std::trunc(v) && std::fabs(v) < 1e15) return QString::number(static_cast<qint64>(v));
  return QString::number(v, 'g', 15);  // as Jet shows a double: 15 significant digits
}

// Trims the text, drops every comma as a thousands mark, and parses in the C locale, so "1,234.5"
// gives 1234.5. Anything unparsable gives nullopt, which callers turn into 0.
std::optional<double> textNumber(const QString& text) {
  QString t = text.trimmed();
  t.remove(QLatin1Char(','));
  bool ok = false;
  const double v = QLocale::c().toDouble(t, &ok);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace

// Only a message that IsDamagedFileMessage recognises is added after the text, on a line of its
// own. Any other error leaves the text unchanged.
QString WithDamageNamed(const QString& text, const QString& error) {
  return IsDamagedFileMessage(error) ? text + QStringLiteral("\r\n") + error : text;
}

// ---- Connection

Connection::Connection() = default;
// close() also rolls back a transaction still open, so destroying the connection never leaves one
// pending.
Connection::~Connection() { close(); }

bool Connection::open(const QString& path, const QString& password) {
  Q_UNUSED(password);  // Access passwords do not encrypt: any password opens the file
  return open(path, FileRole::Package);
}

// Same as open(), but passes fromDisk as true to Database::open.
bool Connection::openAsOnDisk(const QString& path, const QString& password) {
  Q_UNUSED(password);
  return open(path, FileRole::Package, true);
}

bool Connection::openToolDatabase(const QString& path) { return open(path, FileRole::Tool); }

// Closes first, so a failed open leaves the connection closed rather than still on the earlier
// file. path_ is set only after Database::open succeeds.
bool Connection::open(const QString& path, FileRole role, bool fromDisk) {
  close();
  error_.clear();
  if (path.trimmed().isEmpty()) {
    error_ = QStringLiteral("没有指定数据库文件");
    return false;
  }
  const QString resolved = platform::resolve(path);
  database_ = Database::open(resolved, role, &error_, fromDisk);
  if (!database_) return false;
  path_ = resolved;
  return true;
}

// Builds the database from tables already in memory. path_ stays empty, since close() cleared it.
bool Connection::openTables(const std::vector<TableData>& tables) {
  close();
  error_.clear();
  auto store = JetStore::fromTables(tables, &error_);
  if (!store) return false;
  database_ = std::make_shared<Database>(std::move(store));
  return true;
}

bool Connection::isOpen() const { return database_ != nullptr; }

std::uint64_t Connection::tableVersion(const QString& name) {
  return database_ ? database_->tableVersion(name) : 0;
}
// Empty while closed, even though path_ is only cleared by close().
QString Connection::path() const { return database_ ? path_ : QString(); }

// The rollback's error goes into a local, so lastError() keeps whatever it held before. Clearing
// damageReported_ lets a reopened file report the same damage again.
void Connection::close() {
  if (database_ && database_->inTransaction()) {
    QString ignored;
    database_->rollback(&ignored);
  }
  database_.reset();
  path_.clear();
  damageReported_.clear();
}

bool Connection::beginTransaction() {
  if (!database_) {
    error_ = QStringLiteral("数据库没有打开");
    return false;
  }
  return database_->begin(&error_);
}

bool Connection::commitTransaction() {
  if (!database_) {
    error_ = QStringLiteral("数据库没有打开");
    return false;
  }
  return database_->commit(&error_);
}

bool Connection::rollbackTransaction() {
  if (!database_) {
    error_ = QStringLiteral("数据库没有打开");
    return false;
  }
  return database_->rollback(&error_);
}

QString Connection::lastError() const { return error_; }

void Connection::setDamageReporter(std::function<void(const QString&)> report) {
  reportDamage_ = std::move(report);
}

// Only damaged-file and reread-failure messages reach the reporter, and each distinct text only
// once until close() empties the set.
void Connection::noteFailure(const QString& error) {
  if (!reportDamage_ || !(IsDamagedFileMessage(error) || IsRereadFailureMessage(error))) return;
  if (damageReported_.insert(error).second) reportDamage_(error);
}
std::shared_ptr<Database> Connection::database() const { return database_; }

// rowid is 1-based, so rowid 1 reads locations[0]. It gives nullopt when the table is missing, its
// locations are not valid, or rowid is outside 1..locations.size().
std::optional<RowLocation> Connection::rowLocation(const QString& name, qint64 rowid) {
  error_.clear();
  StoredTable* table = database_ ? database_->store().table(name, &error_) : nullptr;
  if (!table || !table->locationsValid || rowid < 1 || rowid > qint64(table->locations.size()))
    return std::nullopt;
  return table->locations[std::size_t(rowid - 1)];
}

// The inverse of rowLocation: a linear scan, so its cost grows with the table's row count. A
// location matches only when both page and row are equal.
std::optional<qint64> Connection::rowAt(const QString& name, RowLocation at) {
  error_.clear();
  StoredTable* table = database_ ? database_->store().table(name, &error_) : nullptr;
  if (!table || !table->locationsValid) return std::nullopt;
  for (std::size_t i = 0; i < table->locations.size(); ++i) {
    const RowLocation here = table->locations[i];
    if (here.page == at.page && here.row == at.row) return qint64(i) + 1;
  }
  return std::nullopt;
}

// ---- RecordSet

struct RecordSet::Result : ResultTable {};

RecordSet::RecordSet() = default;
RecordSet::RecordSet(Connection& connection) : connection_(&connection) {}
RecordSet::~RecordSet() = default;

void RecordSet::bind(Connection& connection) {
  close();
  connection_ = &connection;
}

// The old result is dropped first, so a failed statement leaves no rows to read. The probe's
// observer, when set, gets the elapsed nanoseconds whether or not the statement ran. The new
// result replaces the old only on success, with the cursor on row 0.
bool RecordSet::open(const QString& sql) {
  close();
  error_.clear();
  std::shared_ptr<Database> database = connection_ ? connection_->database() : nullptr;
  if (!database) {
    error_ = QStringLiteral("数据库没有打开");
    return false;
  }
  auto result = std::make_unique<Result>();
  const auto& observe = Probe().statementRun;
  QElapsedTimer timer;
  if (observe) timer.start();
  const bool ran = database->execute(sql, result.get(), &error_);
  if (observe) observe(sql, timer.nsecsElapsed());
  if (!ran) {
    connection_->noteFailure(error_);
    return false;
  }
  result_ = std::move(result);
  row_ = 0;
  return true;
}

void RecordSet::close() {
  result_.reset();
  row_ = 0;
}

bool RecordSet::isOpen() const { return result_ != nullptr; }
void RecordSet::first() { row_ = 0; }
// Clamped to 0..recordCount(): seek(recordCount()) lands just past the last row, where atEnd() is
// true.
void RecordSet::seek(int row) { row_ = std::clamp(row, 0, recordCount()); }
void RecordSet::next() {
  // Stops at rows, so calling next() again at the end stays there.
  if (result_ && row_ < result_->rows) ++row_;
}
bool RecordSet::atEnd() const { return !result_ || row_ >= result_->rows; }
int RecordSet::recordCount() const { return result_ ? result_->rows : 0; }

QString RecordSet::text(const QString& field) const {
  return result_ ? text(result_->columnIndex(field)) : QString();
}

// Integers and reals in a date column become day-number text through DayNumberText. Bytes map one
// byte to one character through Latin-1. A row or column that cannot be read gives "".
QString RecordSet::text(int column) const {
  ResultTable::Value v;
  if (!result_ || !result_->read(row_, column, &v)) return {};
  switch (v.type) {
    case ResultTable::Cell::Null:
      return {};
    case ResultTable::Cell::Integer:
      return result_->isDate[column] ? DayNumberText(static_cast<double>(v.i))
                                     : QString::number(v.i);
    case ResultTable::Cell::Real:
      return result_->isDate[column] ? DayNumberText(v.d) : numberText(v.d);
    case ResultTable::Cell::Text:
      return QString::fromUtf8(v.data, v.length);
    case ResultTable::Cell::Bytes:
      return QString::fromLatin1(v.data, v.length);
  }
  return {};
}

// Non-date integers take a quick path that writes digits backwards into a 24-unit buffer, more
// than the 20 characters INT64_MIN needs. The magnitude comes from 0 - quint64(v.i), so INT64_MIN
// cannot overflow. For -305, "5", "0" and "3" are written from the end, then "-". Other types fall
// back to text().
void RecordSet::readText(int column, QString& out) const {
  ResultTable::Value v;
  const bool known = result_ && result_->read(row_, column, &v);
  if (known && v.type == ResultTable::Cell::Integer && !result_->isDate[column]) {
    // As QString::number writes it: digits, a minus sign when negative.
    char16_t digits[24];
    int at = 24;
    const bool negative = v.i < 0;
    quint64 magnitude = negative ? 0 - quint64(v.i) : quint64(v.i);
    do {
      digits[--at] = char16_t(u'0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) digits[--at] = u'-';
    out.resize(0);
    out.append(reinterpret_cast<const QChar*>(digits + at), 24 - at);
    return;
  }
  if (!known || v.type != ResultTable::Cell::Text) {
    out = text(column);
    return;
  }
  // Decoded as QString::fromUtf8 does: no state between texts, a leading
  // byte-order mark dropped, bad bytes replaced.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  out.resize(qsizetype(v.length));  // UTF-16 never needs more units than UTF-8 bytes
  const QChar* end = decoder.appendToBuffer(out.data(), QByteArrayView(v.data, qsizetype(v.length)));
  // Cuts the string down to the UTF-16 units actually written.
  out.resize(end - out.constData());
}

double RecordSet::number(const QString& field) const {
  return result_ ? number(result_->columnIndex(field)) : 0.0;
}

// Text goes through textNumber, so "1,200" reads as 1200 and "abc" as 0. NULL and bytes read as 0.
double RecordSet::number(int column) const {
  ResultTable::Value v;
  if (!result_ || !result_->read(row_, column, &v)) return 0.0;
  switch (v.type) {
    case ResultTable::Cell::Integer:
      return static_cast<double>(v.i);
    case ResultTable::Cell::Real:
      return v.d;
    case ResultTable::Cell::Text:
      return textNumber(text(column)).value_or(0.0);
    default:
      return 0.0;
  }
}

qint64 RecordSet::integer(const QString& field) const {
  return result_ ? integer(result_->columnIndex(field)) : 0;
}

qint64 RecordSet::integer(int column) const {
  ResultTable::Value v;
  if (!result_ || !result_->read(row_, column, &v)) return 0;
  if (v.type == ResultTable::Cell::Integer) return v.i;
  // For example, a real 2.5 gives 2, 3.5 gives 4, and the text "12.5" gives 12.
  return static_cast<qint64>(std::nearbyint(number(column)));  // half to even, as Jet rounds
}

double RecordSet::date(const QString& field) const {
  return result_ ? date(result_->columnIndex(field)) : 0.0;
}

// Text is parsed as a Jet date, giving 0 when it cannot be. Every other type goes through
// number(), so a day number comes back unchanged.
double RecordSet::date(int column) const {
  ResultTable::Value v;
  if (!result_ || !result_->read(row_, column, &v)) return 0.0;
  if (v.type == ResultTable::Cell::Text) return ParseJetDate(text(column)).value_or(0.0);
  return number(column);
}

bool RecordSet::isNull(const QString& field) const {
  return isNull(result_ ? result_->columnIndex(field) : -1);
}

// No result, an unknown field (index -1) or an unreadable cell all count as NULL.
bool RecordSet::isNull(int column) const {
  ResultTable::Value v;
  return !result_ || !result_->read(row_, column, &v) || v.type == ResultTable::Cell::Null;
}

int RecordSet::fieldIndex(const QString& field) const {
  return result_ ? result_->columnIndex(field) : -1;
}

std::optional<QByteArrayView> RecordSet::utf8(int column) const {
  ResultTable::Value v;
  if (!result_ || !result_->read(row_, column, &v) || v.type != ResultTable::Cell::Text)
    return std::nullopt;
  return QByteArrayView(v.data, qsizetype(v.length));
}

// Gives nullopt for date columns, even when the cell holds an integer, so a day number is never
// taken as a plain count.
std::optional<qint64> RecordSet::wholeNumber(int column) const {
  ResultTable::Value v;
  if (!result_ || !result_->read(row_, column, &v) || v.type != ResultTable::Cell::Integer ||
      result_->isDate[column])
    return std::nullopt;
  return v.i;
}

int RecordSet::fieldCount() const { return result_ ? result_->columns : 0; }

QString RecordSet::fieldName(int column) const {
  return result_ && column >= 0 && column < result_->columns ? result_->names[column] : QString();
}

QString RecordSet::lastError() const { return error_; }

// ---- ExternalDatabase

ExternalDatabase::ExternalDatabase() = default;
ExternalDatabase::~ExternalDatabase() = default;

// Every handle belongs to the earlier connection, so all are dropped before reopening.
bool ExternalDatabase::open(const QString& path, const QString& password) {
  results_.clear();
  error_.clear();
  return connection_.open(path, password);
}

bool ExternalDatabase::openAsOnDisk(const QString& path, const QString& password) {
  results_.clear();
  error_.clear();
  return connection_.openAsOnDisk(path, password);
}

void ExternalDatabase::close() {
  results_.clear();
  error_.clear();
  connection_.close();
}

// A handle is a 1-based slot index, and 0 means failure with the record set's error kept. With
// handles 1, 2 and 3 open and 2 closed, the next query returns 2.
int ExternalDatabase::query(const QString& sql) {
  error_.clear();
  auto records = std::make_unique<RecordSet>(connection_);
  if (!records->open(sql)) {
    error_ = records->lastError();
    return 0;
  }
  // Reuse a released slot so handles stay small over a long session.
  for (std::size_t i = 0; i < results_.size(); ++i) {
    if (!results_[i]) {
      results_[i] = std::move(records);
      return static_cast<int>(i) + 1;
    }
  }
  results_.push_back(std::move(records));
  return static_cast<int>(results_.size());
}

namespace {
// A handle outside 1..size, or one whose slot was released, gives nullptr. The callers then do
// nothing or return their empty value.
template <typename Results>
RecordSet* at(Results& results, int handle) {
  if (handle < 1 || handle > static_cast<int>(results.size())) return nullptr;
  return results[handle - 1].get();
}
}  // namespace

void ExternalDatabase::first(int handle) {
  if (RecordSet* r = at(results_, handle)) r->first();
}

void ExternalDatabase::next(int handle) {
  if (RecordSet* r = at(results_, handle)) r->next();
}

// An unknown handle reads as at its end, so a loop over it stops at once.
bool ExternalDatabase::atEnd(int handle) const {
  const RecordSet* r = at(results_, handle);
  return !r || r->atEnd();
}

QString ExternalDatabase::read(int handle, const QString& field) const {
  const RecordSet* r = at(results_, handle);
  return r ? r->text(field) : QString();
}

double ExternalDatabase::readNumber(int handle, const QString& field) const {
  const RecordSet* r = at(results_, handle);
  return r ? r->number(field) : 0.0;
}

double ExternalDatabase::readDate(int handle, const QString& field) const {
  const RecordSet* r = at(results_, handle);
  return r ? r->date(field) : 0.0;
}

const RecordSet* ExternalDatabase::records(int handle) const { return at(results_, handle); }

void ExternalDatabase::close(int handle) {
  // Empties the slot without shrinking the vector, so the other handles keep their numbers and
  // query() can reuse this one.
  if (handle >= 1 && handle <= static_cast<int>(results_.size())) results_[handle - 1].reset();
}

// Runs the statement through a temporary record set whose rows are thrown away.
bool ExternalDatabase::execute(const QString& sql) {
  error_.clear();
  RecordSet records(connection_);
  if (records.open(sql)) return true;
  error_ = records.lastError();
  return false;
}

// This object's own error comes first. Otherwise it is the connection's, as after a failed open(),
// which fills only the connection's.
QString ExternalDatabase::lastError() const {
  return error_.isEmpty() ? connection_.lastError() : error_;
}

}  // namespace jet
