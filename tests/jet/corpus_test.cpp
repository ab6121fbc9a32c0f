// Every table of every file in the shared Access corpus must read exactly as
// mdb-export prints it, after normalising number, date and Yes/No text.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "jet/connection.h"
#include "jet/day_number.h"
#include "jet/jet_store.h"
#include "support/test_data.h"

namespace jet {
namespace {

// Directory of the shared corpus; every test here first skips itself when that data, or the one
// file it needs, is absent.
const QString kCorpus = testsupport::TestDataPath("access-corpus");

// RFC 4180 records: quoted fields may hold commas, quotes (doubled) and newlines.
std::vector<std::vector<QString>> parseCsv(const QString& text) {
  // Starts with one empty record so the first field always has a record to land in; a final record
  // left empty is removed again below.
  std::vector<std::vector<QString>> rows(1);
  QString field;
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote becomes one literal quote and the second is skipped, so
      // "a""b" yields a"b.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += c;
        ++i;
      } else if (c == '"') {
        // A closing quote does not end the field: anything up to the next comma or newline is
        // appended unquoted.
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
    } else if (c != '\r') {
      field += c;
    }
  }
  // Flushes a last record that lacks a trailing newline. For "a,b\n" the loop leaves [[a,b],[]],
  // nothing is pushed here and the empty record is popped, giving one record.
  if (!field.isEmpty() || !rows.back().empty()) rows.back().push_back(field);
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// Output starts with a header line of column names. If mdb-export cannot run, stdout is empty and
// parseCsv returns no records, which the caller's ASSERT_FALSE catches.
QString exportTable(const QString& file, const QString& table) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MDB_JET3_CHARSET", "CP936");  // as the engine reads Jet 3 text
  p.setProcessEnvironment(env);
  p.start("mdb-export",
          {"-b", "hex", "-T", "%Y-%m-%d %H:%M:%S", "-D", "%Y-%m-%d %H:%M:%S", file, table});
  // The result of the wait is not checked; whatever was printed within the 60 seconds is parsed.
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

bool sameNumber(const QString& expected, double actual) {
  bool ok = false;
  const double e = expected.toDouble(&ok);
  return ok && std::fabs(e - actual) <= 1e-6 * std::max(1.0, std::fabs(e));
}

TEST(CorpusTest, EveryTableReadsAsMdbExportPrintsIt) {
  SKIP_WITHOUT_TEST_DATA("access-corpus");
  // Sorted by name so files are checked in a fixed order.
  const QStringList files = QDir(kCorpus).entryList({"*.mdb"}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty()) << "no corpus at " << kCorpus.toStdString();
  int tablesChecked = 0;
  for (const QString& name : files) {
    const QString file = kCorpus + "/" + name;
    QString error;
    auto store = JetStore::open(file, &error);
    ASSERT_TRUE(store) << name.toStdString() << ": " << error.toStdString();
    for (const QString& tableName : store->tableNames()) {
      SCOPED_TRACE((name + " " + tableName).toStdString());
      StoredTable* table = store->table(tableName, &error);
      ASSERT_TRUE(table) << error.toStdString();
      // expected[0] is the header; data records start at index 1.
      const auto expected = parseCsv(exportTable(file, tableName));
      ASSERT_FALSE(expected.empty());
      ASSERT_EQ(expected[0].size(), table->columns.size());
      for (std::size_t i = 0; i < table->columns.size(); ++i)
        EXPECT_EQ(expected[0][i], table->columns[i].name);

      sqlite3_stmt* stmt = nullptr;
      // Rows are compared by position, so the store's rowid order must follow the order in which
      // mdb-export prints rows.
      const QString sql = "SELECT * FROM \"" + table->name + "\" ORDER BY rowid";
      ASSERT_EQ(sqlite3_prepare_v2(store->db(), sql.toUtf8(), -1, &stmt, nullptr), SQLITE_OK);
      // Starts at 1 to skip the header; once every row has been read it equals expected.size().
      std::size_t row = 1;
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        ASSERT_LT(row, expected.size()) << "more rows than mdb-export prints";
        const auto& want = expected[row];
        ASSERT_EQ(want.size(), table->columns.size()) << "row " << row;
        for (std::size_t i = 0; i < table->columns.size(); ++i) {
          const int k = static_cast<int>(i);
          const StoredColumn& c = table->columns[i];
          const QString& e = want[i];
          const int type = sqlite3_column_type(stmt, k);
          const auto where = "row " + std::to_string(row) + " column " + c.name.toStdString();
          // mdb-export prints NULL as an empty field, so an empty expected field is the only match
          // for NULL.
          if (type == SQLITE_NULL) {
            EXPECT_TRUE(e.isEmpty()) << where;
          } else if (c.type == ColumnType::YesNo) {
            EXPECT_EQ(sqlite3_column_int(stmt, k) != 0, e == "1") << where;
          } else if (c.type == ColumnType::DateTime) {
            const QDateTime dt = DateTimeOfDayNumber(sqlite3_column_double(stmt, k));
            EXPECT_EQ(dt.toString("yyyy-MM-dd hh:mm:ss"), e) << where;
          } else if (type == SQLITE_BLOB) {
            const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(stmt, k)),
                                   sqlite3_column_bytes(stmt, k));
            // Binary data is compared as hex, ignoring letter case.
            EXPECT_EQ(QString::fromLatin1(bytes.toHex()).toUpper(), e.toUpper()) << where;
          } else if (type == SQLITE_TEXT) {
            EXPECT_EQ(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, k))), e)
                << where;
          } else {
            // All other values (integers and reals) are compared numerically rather than as text.
            EXPECT_TRUE(sameNumber(e, sqlite3_column_double(stmt, k)))
                << where << ": " << e.toStdString() << " vs " << sqlite3_column_double(stmt, k);
          }
        }
        ++row;
      }
      sqlite3_finalize(stmt);
      EXPECT_EQ(row, expected.size()) << "fewer rows than mdb-export prints";
      ++tablesChecked;
    }
  }
  // Guards against a corpus whose files yield no tables, which would otherwise pass without
  // checking anything.
  EXPECT_GT(tablesChecked, 0);
}


// A zero-length text is "", a NULL is NULL, as the row's null mask says:
// rows another writer added to a year file, read by column and into
// SQLite's own tables alike.
TEST(CorpusTest, ZeroLengthTextsAreNotNull) {
  SKIP_WITHOUT_TEST_DATA("access-corpus/year-zero-length-texts.mdb");
  const QString file = kCorpus + "/year-zero-length-texts.mdb";
  // Each query returns one count; text equality and NULL tests must agree in both storage layouts.
  const struct {
    const char* sql;
    int count;
  } cases[] = {
      {"select count(*) from T_GAPD1 where F_ZH=''", 1},
      {"select count(*) from T_GAPD1 where F_ZH is null", 0},
      {"select count(*) from T_GAPD1 where f_zy='' and F_KMH='10101' and F_ZH=''", 1},
      {"select count(*) from T_GAPD1 where f_zy is null", 0},
      {"select count(*) from T_GAPD where F_ZH=''", 1},
      {"select count(*) from T_bkpz where F_bh='00009999' and F_xgdwbm=''", 1},
      {"select count(*) from T_bkpz where F_xgdwbm is null", 0},
      // Texts a NULL never matches.
      {"select count(*) from T_GAPD1 where f_zy like '%'", 3166},
      {"select count(*) from T_GAPD1 where F_ZH>=''", 3166},
  };
  // Each case runs against the store built by column and against the one built into SQLite tables.
  for (Layout layout : {Layout::Columns, Layout::Tables}) {
    SCOPED_TRACE(layout == Layout::Columns ? "by column" : "SQLite tables");
    QString error;
    auto store = JetStore::open(file, &error, layout);
    ASSERT_TRUE(store) << error.toStdString();
    for (const char* table : {"T_GAPD1", "T_GAPD", "T_bkpz"})
      ASSERT_TRUE(store->table(table, &error)) << error.toStdString();
    for (const auto& c : cases) {
      sqlite3_stmt* stmt = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(store->db(), c.sql, -1, &stmt, nullptr), SQLITE_OK) << c.sql;
      ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW) << c.sql;
      EXPECT_EQ(sqlite3_column_int(stmt, 0), c.count) << c.sql;
      sqlite3_finalize(stmt);
    }
    // The cache is cleared between layouts, before the other layout opens the same file.
    JetStore::clearCache();
  }

  // Through the program's own connection, in the Access dialect.
  Connection connection;
  // The same check goes through Connection and RecordSet in the Access dialect.
  ASSERT_TRUE(connection.open(file));
  RecordSet records(connection);
  ASSERT_TRUE(records.open("select F_ZI from T_GAPD where F_ZH=''"));
  EXPECT_EQ(records.recordCount(), 1);
}
}  // namespace
}  // namespace jet

namespace jet {
namespace {

// Jet 3 stores text in the writer's code page; the package's files are Chinese.
// A copy of a corpus file whose text bytes are replaced by GBK ones of the
// same length must read as that Chinese text.
TEST(CorpusTest, Jet3TextIsReadAsChinese) {
  SKIP_WITHOUT_TEST_DATA("access-corpus/testV1997.mdb");
  QFile source(kCorpus + "/testV1997.mdb");
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  QByteArray bytes = source.readAll();
  // The length is given explicitly so the patch is exactly as long as "abcdefg" and no offset or
  // length in the file shifts.
  const QByteArray gbk(
      "\xD2\xF8\xD0\xD0"
      "abc",
      7);  // "银行abc", as long as "abcdefg"
  // Exactly one occurrence, so the replace changes just the single stored value.
  ASSERT_EQ(bytes.count("abcdefg"), 1);
  bytes.replace("abcdefg", gbk);

  QTemporaryDir dir;
  const QString path = dir.filePath("zw2013.mdb");
  QFile copy(path);
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.write(bytes);
  copy.close();

  Connection connection;
  ASSERT_TRUE(connection.open(path));
  RecordSet records(connection);
  // Finding the row by a Chinese prefix shows the bytes were decoded as Chinese text, not merely
  // copied.
  ASSERT_TRUE(records.open("select A from Table1 where A like '银行%'"));
  ASSERT_EQ(records.recordCount(), 1);
  EXPECT_EQ(records.text("A"), QString::fromUtf8("银行abc"));
}

}  // namespace
}  // namespace jet
