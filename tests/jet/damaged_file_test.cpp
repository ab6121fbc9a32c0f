// Damaged year files: each is refused with a message naming the file (and
// the table, where one table is hit), never read in part, and never crashes,
// hangs or takes memory beyond what the file's size calls for.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "jet/connection.h"
#include "jet/jet_store.h"
#include "jet/jet_writer.h"

// After the C++ headers: it includes glib inside extern "C".
#include <mdbtools.h>

namespace jet {
namespace {

const QString kCorpus = QStringLiteral(ORVESSA_TESTDATA_DIR "/access-corpus");
constexpr int kPage = 4096;  // the writer makes Jet 4 files
constexpr int kVouchers = 3000;

TableData vouchers() {
  TableData t{"凭证", {{"编号", ColumnType::Long}, {"摘要", ColumnType::Text, 50}}, {}};
  for (int i = 1; i <= kVouchers; ++i)
    t.rows.push_back({i, QStringLiteral("第 %1 张凭证的摘要").arg(i)});
  return t;
}

TableData accounts() {
  return {"科目", {{"编码", ColumnType::Text, 10}}, {{"101"}, {"102"}, {"501"}}};
}

// The page of a table's definition, as the catalog names it.
quint32 DefinitionPage(const QString& path, const char* table) {
  MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
  if (!mdb) return 0;
  quint32 page = 0;
  if (mdb_read_catalog(mdb, MDB_TABLE))
    if (MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(mdb, table))
      page = static_cast<quint32>(entry->table_pg);
  mdb_close(mdb);
  return page;
}

quint32 Get32(const QByteArray& bytes, qsizetype at) {
  quint32 v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

void Put32(QByteArray& bytes, qsizetype at, quint32 v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The data pages of the table whose definition is on `owner`.
std::vector<qsizetype> DataPages(const QByteArray& bytes, quint32 owner) {
  std::vector<qsizetype> pages;
  for (qsizetype p = kPage; p + kPage <= bytes.size(); p += kPage)
    if (bytes[p] == 0x01 && Get32(bytes, p + 4) == owner) pages.push_back(p / kPage);
  return pages;
}

class DamagedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    JetStore::clearCache();
    path = dir.path() + "/ZW2013.MDB";
    ASSERT_TRUE(WriteDatabase(path, {vouchers(), accounts()}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    sound = f.readAll();
    definition = DefinitionPage(path, "凭证");
    ASSERT_GT(definition, 2u);
    ASSERT_GE(DataPages(sound, definition).size(), 3u);
  }
  void TearDown() override { JetStore::clearCache(); }

  void write(const QByteArray& bytes) {
    JetStore::clearCache();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }

  QTemporaryDir dir;
  QString path;
  QByteArray sound;
  quint32 definition = 0;
};

TEST_F(DamagedFileTest, ATableNotReadWholeFailsWithTheFileAndTableNamed) {
  struct Case {
    const char* what;
    std::function<void(QByteArray&, quint32, const std::vector<qsizetype>&)> damage;
  };
  const Case cases[] = {
      // Once made the reader reserve memory for two billion rows.
      {"row count far too big",
       [](QByteArray& b, quint32 def, auto&) { Put32(b, def * kPage + 16, 0x7FFFFFFF); }},
      {"row count one too many",
       [](QByteArray& b, quint32 def, auto&) { Put32(b, def * kPage + 16, kVouchers + 1); }},
      {"a data page zeroed",
       [](QByteArray& b, quint32, auto& pages) {
         b.replace(pages[1] * kPage, kPage, QByteArray(kPage, 0));
       }},
      {"a data page given to another table",
       [](QByteArray& b, quint32 def, auto& pages) { Put32(b, pages[0] * kPage + 4, def + 1); }},
      // Once refused as "无法读取表" alone, without the file or the damage.
      {"the definition page overwritten",
       [](QByteArray& b, quint32 def, auto&) { b.replace(def * kPage, 8, QByteArray(8, '\x01')); }},
      {"a row's offset beyond its page",
       [](QByteArray& b, quint32, auto& pages) {
         b[pages[0] * kPage + 14] = char(0xF0);
         b[pages[0] * kPage + 15] = char(0x1F);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray bytes = sound;
    c.damage(bytes, definition, DataPages(sound, definition));
    write(bytes);

    Connection connection;
    ASSERT_TRUE(connection.open(path)) << connection.lastError().toStdString();
    QStringList reported;
    connection.setDamageReporter([&](const QString& text) { reported << text; });
    RecordSet records(connection);
    EXPECT_FALSE(records.open("select count(*) from 凭证"));
    EXPECT_TRUE(records.lastError().startsWith("年度数据库已损坏：" + path))
        << records.lastError().toStdString();
    EXPECT_TRUE(records.lastError().contains("凭证")) << records.lastError().toStdString();
    EXPECT_EQ(records.recordCount(), 0);
    // Asked again, the table is still refused, and the user was told once.
    EXPECT_FALSE(records.open("select * from 凭证 where 编号 < 10"));
    EXPECT_EQ(reported, QStringList({records.lastError()}));
    // The other tables of the file read as they are.
    ASSERT_TRUE(records.open("select count(*) from 科目")) << records.lastError().toStdString();
    EXPECT_EQ(records.integer(0), 3);
  }
}

TEST_F(DamagedFileTest, AFileCutShortOrNotOfWholePagesDoesNotOpen) {
  const qsizetype pages = sound.size() / kPage;
  for (const qsizetype size : {qsizetype(kPage + 100), sound.size() - kPage / 2,
                               3 * qsizetype(kPage), (pages / 2) * kPage, (pages - 1) * kPage}) {
    SCOPED_TRACE(size);
    write(sound.left(size));
    Connection connection;
    RecordSet records(connection);
    const bool opened = connection.open(path);
    const bool read = opened && records.open("select count(*) from 凭证") &&
                      records.open("select count(*) from 科目");
    EXPECT_FALSE(read);
    const QString error = opened ? records.lastError() : connection.lastError();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
  }
}

TEST(DamagedMemo, AMemoPointingAtAnotherKindOfPageIsRefused) {
  // A memo too long for its row lies on a long-value page; its row keeps
  // that page's place. Pointed at a page of another kind (damage), it was
  // read as whatever that page held.
  JetStore::clearCache();
  QTemporaryDir dir;
  const QString path = dir.path() + "/ZW2013.MDB";
  TableData notes{"备注", {{"编号", ColumnType::Long}, {"内容", ColumnType::Memo}}, {}};
  for (int i = 1; i <= 40; ++i)
    notes.rows.push_back({i, QString("第 %1 条备注。").arg(i).repeated(60)});
  ASSERT_TRUE(WriteDatabase(path, {notes}));
  QByteArray bytes;
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    bytes = f.readAll();
  }
  const quint32 owner = DefinitionPage(path, "备注");
  const std::vector<qsizetype> pages = DataPages(bytes, owner);
  ASSERT_FALSE(pages.empty());
  // A memo kept on one long-value page: its length flagged 0x40000000, then
  // the page and row it lies on.
  auto longValuePage = [&](quint32 page) {
    const qsizetype p = qsizetype(page) * kPage;
    return page > 0 && p + kPage <= bytes.size() && bytes[p] == 0x01 &&
           bytes.mid(p + 4, 4) == "LVAL";
  };
  qsizetype at = 0;
  for (qsizetype i = pages[0] * kPage + 14; i + 12 <= (pages[0] + 1) * kPage && !at; ++i)
    if ((Get32(bytes, i) & 0xFF000000u) == 0x40000000u && longValuePage(Get32(bytes, i + 4) >> 8))
      at = i + 4;
  ASSERT_GT(at, 0);
  Put32(bytes, at, quint32(pages[0]) << 8);
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  Connection connection;
  ASSERT_TRUE(connection.open(path)) << connection.lastError().toStdString();
  RecordSet records(connection);
  EXPECT_FALSE(records.open("select 内容 from 备注"));
  EXPECT_TRUE(records.lastError().startsWith("年度数据库已损坏：" + path))
      << records.lastError().toStdString();
  EXPECT_TRUE(records.lastError().contains("备注")) << records.lastError().toStdString();
  JetStore::clearCache();
}

// Damage found by mutating files of the shared corpus, as byte patches.
TEST_F(DamagedFileTest, DamageFoundByMutatingIsRefused) {
  struct Case {
    const char* file;
    std::vector<std::pair<qsizetype, char>> patch;
    const char* what;  // what it once did
  };
  const Case cases[] = {
      {"testV1997.mdb",
       {{4131, 0x10}, {4609, 0x6D}, {5092, 0x20}},
       "libmdb followed a usage map it never read"},
      {"test2V1997.mdb",
       {{122340, 0x24}},
       "an object's properties held an entry of length 0: libmdb looped on it forever"},
      {"testV1997.mdb",
       {{65532, char(0xB8)}},
       "a text's length came out negative and reached the code-page decoder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile f(kCorpus + "/" + c.file);
    if (!f.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no corpus at " << kCorpus.toStdString();
    QByteArray bytes = f.readAll();
    for (const auto& [at, value] : c.patch) bytes[at] = value;
    write(bytes);
    QString error;
    auto store = JetStore::open(path, &error);
    if (store) EXPECT_FALSE(store->loadAll(&error));
    EXPECT_TRUE(error.startsWith("年度数据库已损坏：" + path)) << error.toStdString();
  }
}

TEST_F(DamagedFileTest, ADeleteOnAPageWhoseRowTablePointsOutsideItChangesNothing) {
  QFile f(kCorpus + "/test2V1997.mdb");
  if (!f.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no corpus at " << kCorpus.toStdString();
  QByteArray bytes = f.readAll();
  bytes[79880] = char(0x23);  // a row offset beyond its page: compacting read past the page
  write(bytes);
  QString error;
  std::vector<RowLocation> rows;
  {
    auto store = JetStore::open(path, &error);
    ASSERT_TRUE(store) << error.toStdString();
    StoredTable* table = store->table("MSP_PROJECTS", &error);
    ASSERT_TRUE(table) << error.toStdString();
    const auto& at = table->locations;
    ASSERT_FALSE(at.empty());
    rows = {at.front(), at[at.size() / 2], at.back()};
  }
  JetStore::clearCache();
  EXPECT_FALSE(DeleteRowsInPlace(path, "MSP_PROJECTS", rows, &error));
  EXPECT_TRUE(error.startsWith("年度数据库已损坏：" + path)) << error.toStdString();
  QFile after(path);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), bytes);
}

}  // namespace
}  // namespace jet
