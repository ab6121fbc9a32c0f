// Fuzz target for the engine: every input is written as a year file, opened,
// every table read whole, and a few of the rows read deleted in place. The
// engine must refuse damaged input with a message, never crash, hang or
// take memory beyond what the input's size calls for.
//
// Built only with -DORVESSA_FUZZ=ON under clang, in a build of its own:
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DORVESSA_FUZZ=ON -DBUILD_TESTING=OFF
//   cmake --build build-fuzz --target jet-fuzz
//   tools/fuzz/make_seeds.py seeds ../shared/testdata/access-corpus/*.mdb log.mdb \
//       log.mdb=log-deleted.mdb
// where log.mdb is a work log (../shared/tools/access-check/make-indexed log.mdb V2000 600)
// and log-deleted.mdb a copy of it after the program deleted entries: the pair gives the
// states a crash leaves between the delete's page writes.
//   build-fuzz/tools/jet-fuzz -fork=2 -close_fd_mask=2 -rss_limit_mb=2048 -timeout=15 \
//       -max_len=300000 corpus seeds
// libmdb itself leaks a few bytes while parsing a damaged object's
// properties; -detect_leaks=0 keeps such reports from stopping a run.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include <sqlite3.h>

#include "jet/database.h"
#include "jet/jet_store.h"
#include "jet/jet_writer.h"

namespace {

QTemporaryDir& workDir() {
  static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/jet-fuzz-XXXXXX"));
  return dir;
}

// The file under test sits alone in the work directory: whatever a delete
// leaves beside it (copies) goes before the next input.
void clearWorkDir() {
  QDir dir(workDir().path());
  for (const QFileInfo& entry :
       dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (entry.isDir())
      QDir(entry.filePath()).removeRecursively();
    else
      QFile::remove(entry.filePath());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static int qtArgc = 1;
  static char* qtArgv[] = {(*argv)[0], nullptr};
  static QCoreApplication app(qtArgc, qtArgv);
  (void)argc;
  return 0;
}

static bool IsPlainName(const QString& name) {
  if (name.isEmpty() || name.size() > 64) return false;
  for (QChar c : name)
    if (!(c.isLetterOrNumber() || c == u'_') || c.unicode() >= 0x80) return false;
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  clearWorkDir();
  const QString path = workDir().filePath(QStringLiteral("ZW2013.MDB"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  jet::JetStore::clearCache();
  QString error;
  std::shared_ptr<jet::JetStore> store = jet::JetStore::open(path, &error);
  if (!store) return 0;
  std::vector<std::pair<QString, std::vector<jet::RowLocation>>> doomed;
  for (const QString& name : store->tableNames()) {
    jet::StoredTable* table = store->table(name, &error);
    if (!table || !table->locationsValid || table->locations.empty()) continue;
    // Lookups and orders on whatever the columns came to hold.
    for (std::size_t i = 0; i < table->columns.size() && i < 3; ++i) {
      const QString t = QStringLiteral("\"%1\"").arg(QString(name).replace('"', "\"\""));
      const QString c =
          QStringLiteral("\"%1\"").arg(QString(table->columns[i].name).replace('"', "\"\""));
      // Another column, for ranges on two at once: a walk over one narrowed
      // by the other where the rows are stored in that one's order.
      const QString d = QStringLiteral("\"%1\"").arg(
          QString(table->columns[(i + 1) % table->columns.size()].name).replace('"', "\"\""));
      const QString statements[] = {
          QStringLiteral("SELECT count(*) FROM %1 WHERE %2 >= (SELECT %2 FROM %1 LIMIT 1)"),
          QStringLiteral("SELECT * FROM %1 ORDER BY %2 DESC, rowid LIMIT 5"),
          QStringLiteral("SELECT count(*) FROM %1 WHERE %2 LIKE 'a%' OR %2 = 1"),
          QStringLiteral("SELECT %2, count(*) FROM %1 GROUP BY %2"),
          QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IN ('a', '0', 1) ORDER BY %2"),
          QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NULL"),
          QStringLiteral("SELECT sum(length(%2)) FROM %1 WHERE %2 >= (SELECT min(%2) FROM %1) AND "
                         "%3 BETWEEN (SELECT min(%3) FROM %1) AND (SELECT max(%3) FROM %1) "
                         "ORDER BY %3")};
      for (const QString& statement : statements)
        sqlite3_exec(store->db(),
                     (statement.contains(QLatin1String("%3")) ? statement.arg(t, c, d)
                                                               : statement.arg(t, c))
                         .toUtf8()
                         .constData(),
                     nullptr, nullptr, nullptr);
    }
    const auto& at = table->locations;
    doomed.push_back({name, {at.front(), at[at.size() / 2], at.back()}});
  }
  // Selects of the table's own columns through the dialect, read back value
  // by value where the table holds them.
  if (auto db = jet::Database::open(path, jet::FileRole::Package, &error))
    for (const QString& name : store->tableNames()) {
      const jet::StoredTable* table = store->table(name, &error);
      if (!table || table->columns.empty() || !IsPlainName(name) ||
          !IsPlainName(table->columns[0].name))
        continue;
      const QString& first = table->columns[0].name;
      const QString& last = table->columns.back().name;
      const QString selects[] = {
          QStringLiteral("select * from %1 where %2 is not null order by %2").arg(name, first),
          // Columns by name, one twice.
          IsPlainName(last) ? QStringLiteral("select %3, %2, %3 from %1 where %2 >= 0")
                                  .arg(name, first, last)
                            : QString()};
      for (const QString& sql : selects) {
        jet::ResultTable result;
        if (sql.isEmpty() || !db->execute(sql, &result, &error)) continue;
        std::size_t bytes = 0;
        jet::ResultTable::Value v;
        for (int r = 0; r < result.rows; ++r)
          for (int c = 0; c < result.columns; ++c)
            if (result.read(r, c, &v) && v.data) bytes += v.length ? std::size_t(v.data[0]) : 0;
        volatile std::size_t sink = bytes;
        (void)sink;
      }
    }
  store.reset();
  jet::JetStore::clearCache();
  for (const auto& [name, rows] : doomed) jet::DeleteRowsInPlace(path, name, rows, &error);
  return 0;
}
