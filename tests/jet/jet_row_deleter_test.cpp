// In-place deletes on copies of files made by Access: the independent reader
// must see exactly the other rows afterwards, and the pages, row counts and
// index entries must agree with what is left.
#include <gtest/gtest.h>
#include <mdbtools.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "jet/connection.h"
#include "jet/engine_probe.h"
#include "jet/jet_format.h"
#include "jet/jet_writer.h"
#include "platform/durable_files.h"
#include "support/access_check.h"
#include "support/test_data.h"

namespace jet {
namespace {

using namespace jet::format;

const QString kCorpus = testsupport::TestDataPath("access-corpus/");

QString Export(const QString& file, const QString& table) {
  QProcess process;
  // Jet 3 text in one code page throughout, whatever the process has set since.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("MDB_JET3_CHARSET", "CP936");
  process.setProcessEnvironment(environment);
  process.start("mdb-export", {"-0", "N", "-e", "-b", "hex", file, table});  // one line per row
  process.waitForFinished(60000);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The user tables and the catalog, whose long values share pages with theirs.
QStringList TableNames(const QString& file) {
  QProcess process;
  process.start("mdb-tables", {"-1", file});
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)
         << "MSysObjects";
}

QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Where the reader finds each row, in the order it exports them, and the
// table's definition page and stored row count.
struct TableState {
  std::vector<RowLocation> rows;
  std::uint32_t definitionPage = 0;
  long storedRows = -1;
  int realIndexes = 0;
};

TableState ReadTable(const QString& file, const QString& name) {
  TableState state;
  MdbHandle* mdb = mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS);
  if (!mdb) return state;
  MdbTableDef* table = mdb_read_table_by_name(mdb, name.toUtf8().data(), MDB_TABLE);
  if (table) {
    mdb_read_columns(table);
    mdb_rewind_table(table);
    while (mdb_fetch_row(table))
      state.rows.push_back({table->cur_phys_pg, std::uint16_t(table->cur_row - 1)});
    state.definitionPage = std::uint32_t(table->entry->table_pg);
    state.storedRows = long(table->num_rows);
    state.realIndexes = int(table->num_real_idxs);
    mdb_free_tabledef(table);
  }
  mdb_close(mdb);
  return state;
}

// Reads the file's pages directly (the corpus copies are not encoded).
struct RawFile {
  explicit RawFile(const QString& file) : bytes(ReadAll(file)) {
    pageSize = Get32(page(0) + 0x14) == 0 ? 2048 : 4096;
  }
  const std::uint8_t* page(std::uint32_t n) const {
    return reinterpret_cast<const std::uint8_t*>(bytes.constData()) + std::size_t(n) * pageSize;
  }
  std::uint32_t pageCount() const { return bytes.size() / pageSize; }
  QByteArray bytes;
  int pageSize = 0;
};

// Free space on each of the table's data pages must equal what the live
// rows leave; returns a description of the first page that disagrees.
QString CheckDataPages(const RawFile& raw, std::uint32_t definitionPage) {
  const int rc = raw.pageSize == 2048 ? 8 : 12;
  for (std::uint32_t n = 1; n < raw.pageCount(); ++n) {
    const std::uint8_t* p = raw.page(n);
    if (p[0] != 0x01 || Get32(p + 4) != definitionPage) continue;
    const int rows = Get16(p + rc);
    int used = 0, previous = raw.pageSize;
    for (int r = 0; r < rows; ++r) {
      const int offset = Get16(p + rc + 2 + 2 * r);
      const int start = offset & kRowOffsetMask;
      if (!IsDeletedRow(offset)) used += previous - start;
      previous = start;
    }
    if (Get16(p + 2) != raw.pageSize - rc - 2 - 2 * rows - used)
      return QString("page %1 says %2 free").arg(n).arg(Get16(p + 2));
  }
  return {};
}

// Live rows on long-value pages, where memo and OLE values beyond the row go.
int LongValueRowCount(const RawFile& raw) {
  const int rc = raw.pageSize == 2048 ? 8 : 12;
  int count = 0;
  for (std::uint32_t n = 1; n < raw.pageCount(); ++n) {
    const std::uint8_t* p = raw.page(n);
    if (p[0] != 0x01 || std::memcmp(p + 4, "LVAL", 4) != 0) continue;
    for (int r = 0; r < Get16(p + rc); ++r) count += !IsDeletedRow(Get16(p + rc + 2 + 2 * r));
  }
  return count;
}

// Where an index page keeps its links and shared prefix length: 16 bits in
// Jet 4, one byte in Jet 3, where Access follows it with 1 on node pages.
struct IndexHeader {
  int prev, next, tail, prefix;
};
IndexHeader HeaderOf(const RawFile& raw) {
  return raw.pageSize == 4096 ? IndexHeader{12, 16, 20, 24} : IndexHeader{8, 12, 16, 20};
}
int PrefixLength(const RawFile& raw, const std::uint8_t* p) {
  return raw.pageSize == 4096 ? Get16(p + 24) : p[20];
}

// Entries of one index page, the shared prefix restored.
std::vector<QByteArray> IndexEntries(const RawFile& raw, const std::uint8_t* p) {
  const bool jet3 = raw.pageSize == 2048;
  const int maskStart = jet3 ? 0x16 : 0x1b, entriesStart = jet3 ? 0xf8 : 0x1e0;
  std::vector<QByteArray> entries;
  QByteArray prefix;
  int start = entriesStart;
  for (int bit = 1; bit < (entriesStart - maskStart) * 8; ++bit) {
    if (!(p[maskStart + bit / 8] & (1 << (bit % 8)))) continue;
    QByteArray entry(reinterpret_cast<const char*>(p) + start, entriesStart + bit - start);
    if (start == entriesStart)
      prefix = entry.left(PrefixLength(raw, p));
    else
      entry.prepend(prefix);
    entries.push_back(entry);
    start = entriesStart + bit;
  }
  return entries;
}

std::uint32_t BigEndian(const char* p) {
  const auto* u = reinterpret_cast<const std::uint8_t*>(p);
  return (std::uint32_t(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
}

// The root page of each of the table's indexes, from its definition.
std::vector<std::uint32_t> IndexRoots(const RawFile& raw, std::uint32_t definitionPage) {
  const bool jet4 = raw.pageSize == 4096;
  QByteArray definition(reinterpret_cast<const char*>(raw.page(definitionPage)), raw.pageSize);
  for (std::uint32_t next = Get32(raw.page(definitionPage) + 4); next;
       next = Get32(raw.page(next) + 4))
    definition += QByteArray(reinterpret_cast<const char*>(raw.page(next)) + 8, raw.pageSize - 8);
  const auto* d = reinterpret_cast<const std::uint8_t*>(definition.constData());
  const int numCols = Get16(d + (jet4 ? 45 : 25));
  const int numReal = Get32(d + (jet4 ? 51 : 31));
  int pos = (jet4 ? 63 : 43) + numReal * (jet4 ? 12 : 8) + numCols * (jet4 ? 25 : 18);
  for (int c = 0; c < numCols; ++c) pos += jet4 ? 2 + Get16(d + pos) : 1 + d[pos];
  std::vector<std::uint32_t> roots;
  for (int i = 0; i < numReal; ++i, pos += jet4 ? 52 : 39)
    roots.push_back(Get32(d + pos + (jet4 ? 4 : 0) + 34));
  return roots;
}

// How many leaf entries of the table's indexes point at each row, walking
// each index down from its root and along the leaf chain.
std::map<std::pair<std::uint32_t, int>, int> LeafPointers(const RawFile& raw,
                                                          std::uint32_t definitionPage) {
  std::map<std::pair<std::uint32_t, int>, int> pointers;
  for (std::uint32_t root : IndexRoots(raw, definitionPage)) {
    std::vector<std::uint32_t> pending{root};
    std::set<std::uint32_t> seen;
    while (!pending.empty()) {
      const std::uint32_t n = pending.back();
      pending.pop_back();
      const std::uint8_t* p = raw.page(n);
      if (!seen.insert(n).second || (p[0] != 0x03 && p[0] != 0x04)) continue;
      for (const QByteArray& e : IndexEntries(raw, p)) {
        if (p[0] == 0x03) {
          pending.push_back(BigEndian(e.constData() + e.size() - 4));
          continue;
        }
        const std::uint32_t pointer = BigEndian(e.constData() + e.size() - 4);
        pointers[{pointer >> 8, int(pointer & 0xff)}]++;
      }
      if (p[0] == 0x03 && Get32(p + HeaderOf(raw).tail))
        pending.push_back(Get32(p + HeaderOf(raw).tail));
    }
  }
  return pointers;
}

// An index page holding `entries` whole (no shared prefix), its header
// taken from `model`.
QByteArray IndexPageBytes(const RawFile& raw, const std::uint8_t* model, std::uint8_t type,
                          const std::vector<QByteArray>& entries, std::uint32_t prev,
                          std::uint32_t next, std::uint32_t tail = 0) {
  const int maskStart = raw.pageSize == 2048 ? 0x16 : 0x1b;
  const int entriesStart = raw.pageSize == 2048 ? 0xf8 : 0x1e0;
  QByteArray page(raw.pageSize, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(page.data());
  std::memcpy(p, model, maskStart);
  p[0] = type;
  const IndexHeader h = HeaderOf(raw);
  Put32(p + h.prev, prev);
  Put32(p + h.next, next);
  Put32(p + h.tail, tail);
  if (raw.pageSize == 4096) {
    Put16(p + h.prefix, 0);
  } else {
    p[h.prefix] = 0;
    p[h.prefix + 1] = type == 0x03 ? 1 : 0;
  }
  int pos = entriesStart;
  for (const QByteArray& e : entries) {
    std::memcpy(p + pos, e.constData(), e.size());
    pos += e.size();
    p[maskStart + (pos - entriesStart) / 8] |= std::uint8_t(1 << ((pos - entriesStart) % 8));
  }
  Put16(p + 2, raw.pageSize - pos);
  return page;
}

// Marks pages added to a file as in use in the file's map of free pages
// (row 0 of page 1, a bitmap from its first page on), as a writer that
// allocates them does.
void TakeFromFreePages(QByteArray& bytes, int pageSize, const std::vector<std::uint32_t>& pages) {
  auto* p = reinterpret_cast<std::uint8_t*>(bytes.data()) + pageSize;
  const int rowsAt = pageSize == 2048 ? 8 : 12;
  const int start = Get16(p + rowsAt + 2) & kRowOffsetMask;
  const int end = pageSize;  // row 0 reaches to the end of the page
  std::uint8_t* map = p + start;
  ASSERT_EQ(map[0], 0) << "an inline bitmap";
  const std::uint32_t first = Get32(map + 1);
  for (std::uint32_t n : pages) {
    ASSERT_LT(5 + (n - first) / 8, std::uint32_t(end - start));
    map[5 + (n - first) / 8] &= std::uint8_t(~(1 << ((n - first) % 8)));
  }
}

QByteArray BigEndianBytes(std::uint32_t v) {
  const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return QByteArray(bytes, 4);
}

int EntriesFor(const std::map<std::pair<std::uint32_t, int>, int>& pointers, RowLocation at) {
  const auto it = pointers.find({at.page, at.row});
  return it == pointers.end() ? 0 : it->second;
}

class JetRowDeleterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFileInfo::exists(kCorpus)) GTEST_SKIP() << "missing test data: " << kCorpus.toStdString();
  }
  QString copyOf(const QString& name) {
    const QString target = dir_.filePath(name);
    EXPECT_TRUE(QFile::copy(kCorpus + name, target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
  }
  QTemporaryDir dir_;
};

TEST_F(JetRowDeleterTest, DeletedRowsAreGoneAndEverythingElseReadsAsBefore) {
  SKIP_WITHOUT_TEST_DATA("access-corpus");
  const struct {
    const char* file;
    const char* table;
    std::vector<int> remove;  // positions in export order
    bool freesLongValues = false;
  } cases[] = {
      {"indexTestV2000.mdb", "Table1", {1}},
      {"indexTestV2000.mdb", "Table1", {0, 3}},
      {"indexTestV2000.mdb", "Table3", {0, 1, 2, 3}},
      {"indexTestV1997.mdb", "Table1", {2}},
      {"indexTestV1997.mdb", "Table2", {0, 2}},
      {"delTestV1997.mdb", "Table", {0}},
      {"delTestV2000.mdb", "Table", {1}},
      {"delTestV2003.mdb", "Table", {0, 1}},
      {"overflowTestV2000.mdb", "Table1", {0, 4, 6}},
      {"overflowTestV1997.mdb", "Table1", {1, 5}},
      {"testV2000.mdb", "Table1", {0}},
      {"test2V1997.mdb", "MSP_PROJECTS", {0}, true},
  };
  QStringList results;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.table);
    const QString file = dir_.filePath(QString("%1-%2").arg(results.size()).arg(c.file));
    results << file;
    ASSERT_TRUE(QFile::copy(kCorpus + c.file, file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray original = ReadAll(file);
    const int longValuesBefore = LongValueRowCount(RawFile(file));

    std::map<QString, QString> before;
    for (const QString& t : TableNames(file)) before[t] = Export(file, t);
    const TableState state = ReadTable(file, c.table);
    ASSERT_FALSE(state.rows.empty());

    if (state.realIndexes > 0) {
      const auto pointers = LeafPointers(RawFile(file), state.definitionPage);
      for (const RowLocation& at : state.rows)
        ASSERT_EQ(EntriesFor(pointers, at), state.realIndexes) << "every row is indexed before";
    }
    std::vector<RowLocation> doomed;
    QStringList expected = before[c.table].split('\n');
    for (auto it = c.remove.rbegin(); it != c.remove.rend(); ++it) {
      doomed.push_back(state.rows.at(*it));
      expected.removeAt(*it + 1);
    }
    QString error, backup;
    ASSERT_TRUE(DeleteRowsInPlace(file, c.table, doomed, &error, &backup)) << error.toStdString();

    EXPECT_EQ(BackupsOf(file), QStringList{backup});
    EXPECT_EQ(ReadAll(backup), original);
    for (const auto& [table, text] : before)
      EXPECT_EQ(Export(file, table).toStdString(),
                (table == c.table ? expected.join('\n') : text).toStdString())
          << table.toStdString();

    const int longValuesAfter = LongValueRowCount(RawFile(file));
    if (c.freesLongValues)
      EXPECT_LT(longValuesAfter, longValuesBefore);
    else
      EXPECT_EQ(longValuesAfter, longValuesBefore);
    const TableState after = ReadTable(file, c.table);
    EXPECT_EQ(after.storedRows, state.storedRows - long(c.remove.size()));
    const RawFile raw(file);
    EXPECT_EQ(CheckDataPages(raw, state.definitionPage).toStdString(), "");
    const auto pointers = LeafPointers(raw, state.definitionPage);
    for (const RowLocation& at : doomed) EXPECT_EQ(EntriesFor(pointers, at), 0);
    if (state.realIndexes > 0) {
      for (const RowLocation& at : after.rows)
        EXPECT_EQ(EntriesFor(pointers, at), state.realIndexes) << at.page << "/" << at.row;
    }
  }
  if (const QString missing = testsupport::AccessCheckMissing(); !missing.isEmpty())
    GTEST_SKIP() << "the strict reader cannot run, missing: " << missing.toStdString();
  EXPECT_EQ(testsupport::AccessCheckFailures(results).toStdString(), "");
}

TEST_F(JetRowDeleterTest, EncodedFileStaysReadable) {
  SKIP_WITHOUT_TEST_DATA("access-corpus/db97-enc.mdb");
  const QString file = copyOf("db97-enc.mdb");
  const QString before = Export(file, "Table1");
  const TableState state = ReadTable(file, "Table1");
  ASSERT_EQ(state.rows.size(), 2u);
  QString error;
  ASSERT_TRUE(DeleteRowsInPlace(file, "Table1", {state.rows[0]}, &error)) << error.toStdString();
  QStringList lines = before.split('\n');
  lines.removeAt(1);
  EXPECT_EQ(Export(file, "Table1"), lines.join('\n'));
}

TEST_F(JetRowDeleterTest, EachDeleteKeepsItsOwnCopyWhereNoYearListingSeesIt) {
  SKIP_WITHOUT_TEST_DATA("access-corpus/delTestV2000.mdb");
  const QString file = copyOf("delTestV2000.mdb");
  const QByteArray original = ReadAll(file);
  const TableState state = ReadTable(file, "Table");
  QString first, second;
  ASSERT_TRUE(DeleteRowsInPlace(file, "Table", {state.rows[0]}, nullptr, &first));
  const QByteArray afterFirst = ReadAll(file);
  ASSERT_TRUE(DeleteRowsInPlace(file, "Table", {state.rows[1]}, nullptr, &second));
  EXPECT_EQ(BackupsOf(file), QStringList({first, second}));
  EXPECT_EQ(QFileInfo(first).absolutePath(), dir_.filePath("备份"));
  EXPECT_TRUE(QFileInfo(first).fileName().startsWith("delTestV2000.mdb.")) << first.toStdString();
  EXPECT_EQ(ReadAll(first), original);
  EXPECT_EQ(ReadAll(second), afterFirst);
  EXPECT_EQ(Export(file, "Table"), "a,b\n");
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"delTestV2000.mdb"});

  // Deleting a row again changes nothing and keeps no further copy.
  const QByteArray empty = ReadAll(file);
  ASSERT_TRUE(DeleteRowsInPlace(file, "Table", {state.rows[0]}));
  EXPECT_EQ(ReadAll(file), empty);
  EXPECT_EQ(BackupsOf(file).size(), 2);
}

TEST_F(JetRowDeleterTest, RefusedAttemptsChangeNothingAndKeepNoCopy) {
  const QString file = copyOf("delTestV2000.mdb");
  const QByteArray original = ReadAll(file);
  const TableState state = ReadTable(file, "Table");
  QString error;

  // The package has the file open: its lock file, in any letter case, is beside it.
  const QString lock = dir_.filePath("DELTESTV2000.LDB");
  QFile(lock).open(QIODevice::WriteOnly);
  EXPECT_FALSE(DeleteRowsInPlace(file, "Table", {state.rows[0]}, &error));
  EXPECT_TRUE(error.contains(QDir::toNativeSeparators(lock))) << error.toStdString();
  EXPECT_TRUE(error.contains("退出")) << error.toStdString();
  ASSERT_TRUE(QFile::remove(lock));

  // No copy can be made: a file stands where the copies' folder goes.
  QFile(dir_.filePath("备份")).open(QIODevice::WriteOnly);
  error.clear();
  EXPECT_FALSE(DeleteRowsInPlace(file, "Table", {state.rows[0]}, &error));
  EXPECT_TRUE(error.contains("未删除任何记录")) << error.toStdString();
  ASSERT_TRUE(QFile::remove(dir_.filePath("备份")));
  EXPECT_EQ(ReadAll(file), original);

  // No room for the copy: the system's own reason is given, and no part of
  // a copy is left where a later look could take it for a whole one.
  {
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit small { rlim_t(original.size() / 2), old.rlim_max };
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    error.clear();
    const bool deleted = DeleteRowsInPlace(file, "Table", {state.rows[0]}, &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(error.contains(platform::SystemErrorText(EFBIG))) << error.toStdString();
    EXPECT_TRUE(error.contains("未删除任何记录")) << error.toStdString();
    EXPECT_EQ(QDir(dir_.filePath("备份")).entryList(QDir::Files | QDir::Hidden), QStringList());
  }

  // A file that may not be written (root may write anything).
  if (::geteuid() != 0) {
    QFile::setPermissions(file, QFile::ReadOwner);
    error.clear();
    EXPECT_FALSE(DeleteRowsInPlace(file, "Table", {state.rows[0]}, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  }
  EXPECT_EQ(ReadAll(file), original);
  EXPECT_TRUE(BackupsOf(file).isEmpty());
}

TEST_F(JetRowDeleterTest, WrongLocationsChangeNothing) {
  SKIP_WITHOUT_TEST_DATA("access-corpus/indexTestV2000.mdb");
  const QString file = copyOf("indexTestV2000.mdb");
  const QByteArray original = ReadAll(file);
  const TableState table1 = ReadTable(file, "Table1");
  const TableState table2 = ReadTable(file, "Table2");
  const struct {
    const char* what;
    QString table;
    std::vector<RowLocation> rows;
  } cases[] = {
      {"row of another table", "Table1", {table1.rows[0], table2.rows[0]}},
      {"row past the end of its page", "Table1", {{table1.rows[0].page, 200}}},
      {"page past the end of the file", "Table1", {{100000, 0}}},
      {"definition page", "Table1", {{table1.definitionPage, 0}}},
      {"no such table", "Table9", {table1.rows[0]}},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(DeleteRowsInPlace(file, c.table, c.rows, &error)) << c.what;
    EXPECT_FALSE(error.isEmpty()) << c.what;
  }
  EXPECT_EQ(ReadAll(file), original);
  EXPECT_TRUE(BackupsOf(file).isEmpty());

  QString error;
  EXPECT_FALSE(DeleteRowsInPlace(dir_.filePath("missing.mdb"), "Table1", {}, &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(JetRowDeleterTest, IndexNodesFollowTheirLeaves) {
  SKIP_WITHOUT_TEST_DATA("access-corpus/indexTestV2000.mdb");
  // The corpus indexes of both versions are single leaves; split one into
  // two leaves under a node, laid out as Access lays out larger indexes,
  // and delete through it: with an entry for each leaf, and with the second
  // leaf as the node's tail, which has no entry. Whichever leaf empties,
  // the node is left naming its one remaining leaf by an entry, without a
  // tail: a strict writer cannot empty a node that still names a tail.
  const struct {
    const char* what;
    std::vector<int> gone;  // rows, in export order
    int survivor;           // the row left in the surviving leaf
    bool leftLeafSurvives;
  } deletes[] = {
      {"the first leaf emptied, the second cut", {0, 1, 3}, 2, false},
      {"the second leaf emptied", {2, 3}, 1, true},
  };
  QStringList results, writable;
  for (const char* name : {"indexTestV2000.mdb", "indexTestV1997.mdb"}) {
    for (const bool tailLeaf : {false, true}) {
      for (const auto& d : deletes) {
        SCOPED_TRACE(std::string(name) + (tailLeaf ? " tail, " : ", ") + d.what);
        const QString file = dir_.filePath(QString("%1-%2").arg(results.size()).arg(name));
        results << file;
        if (QString(name).contains("V2000")) writable << file;
        ASSERT_TRUE(QFile::copy(kCorpus + name, file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        const TableState state = ReadTable(file, "Table1");
        ASSERT_EQ(state.rows.size(), 4u);
        std::uint32_t root = 0, leafA = 0, leafB = 0;
        std::vector<QByteArray> entries;
        {
          RawFile raw(file);
          root = IndexRoots(raw, state.definitionPage).at(1);
          const std::uint8_t* model = raw.page(root);
          ASSERT_EQ(model[0], 0x04);
          entries = IndexEntries(raw, model);
          ASSERT_EQ(entries.size(), 4u);
          leafA = raw.pageCount();
          leafB = leafA + 1;
          std::vector<QByteArray> node{entries[1] + BigEndianBytes(leafA)};
          if (!tailLeaf) node.push_back(entries[3] + BigEndianBytes(leafB));
          QByteArray bytes = raw.bytes;
          bytes.replace(root * raw.pageSize, raw.pageSize,
                        IndexPageBytes(raw, model, 0x03, node, 0, 0, tailLeaf ? leafB : 0));
          bytes += IndexPageBytes(raw, model, 0x04, {entries[0], entries[1]}, 0, leafB);
          bytes += IndexPageBytes(raw, model, 0x04, {entries[2], entries[3]}, leafA, 0);
          TakeFromFreePages(bytes, raw.pageSize, {leafA, leafB});
          QFile out(file);
          ASSERT_TRUE(out.open(QIODevice::WriteOnly));
          out.write(bytes);
        }
        ASSERT_EQ(EntriesFor(LeafPointers(RawFile(file), state.definitionPage), state.rows[2]),
                  state.realIndexes);
        const QString table2 = Export(file, "Table2");

        std::vector<RowLocation> doomed;
        for (int row : d.gone) doomed.push_back(state.rows[row]);
        QString error;
        ASSERT_TRUE(DeleteRowsInPlace(file, "Table1", doomed, &error)) << error.toStdString();
        const RawFile raw(file);
        ASSERT_EQ(raw.page(root)[0], 0x03);
        const std::uint32_t leaf = d.leftLeafSurvives ? leafA : leafB;
        const QByteArray last = entries[d.survivor];
        EXPECT_EQ(IndexEntries(raw, raw.page(root)),
                  std::vector<QByteArray>{last + BigEndianBytes(leaf)});
        EXPECT_EQ(Get32(raw.page(root) + HeaderOf(raw).tail), 0u);
        EXPECT_EQ(IndexEntries(raw, raw.page(leaf)).back(), last);
        // The emptied leaf is unlinked from the one left.
        EXPECT_EQ(Get32(raw.page(leaf) + HeaderOf(raw).prev), 0u);
        EXPECT_EQ(Get32(raw.page(leaf) + HeaderOf(raw).next), 0u);
        const auto pointers = LeafPointers(raw, state.definitionPage);
        for (int row = 0; row < 4; ++row)
          EXPECT_EQ(EntriesFor(pointers, state.rows[row]),
                    std::count(d.gone.begin(), d.gone.end(), row) ? 0 : state.realIndexes);
        EXPECT_EQ(Export(file, "Table1").count('\n'), 5 - int(d.gone.size()));
        EXPECT_EQ(Export(file, "Table2"), table2);
      }
    }
  }
  if (const QString missing = testsupport::AccessCheckMissing(); !missing.isEmpty())
    GTEST_SKIP() << "the strict reader cannot run, missing: " << missing.toStdString();
  // The strict writer cannot write Jet 3: those files are read only.
  EXPECT_EQ(testsupport::AccessCheckFailures(results).toStdString(), "");
  EXPECT_EQ(testsupport::AccessCheckWithDeleteAllFailures(writable).toStdString(), "");
}

// How many rows the locations name, each counted once.
long RowsNamed(const std::vector<RowLocation>& rows) {
  std::set<std::pair<std::uint32_t, int>> named;
  for (const RowLocation& at : rows) named.insert({at.page, at.row});
  return long(named.size());
}

// The export of a table as it must read once `gone` are deleted, from its
// export `lines` (header first, then a record per row of `state`).
QString ExportWithout(const QStringList& lines, const TableState& state,
                      const std::vector<RowLocation>& gone) {
  std::set<std::pair<std::uint32_t, int>> doomed;
  for (const RowLocation& at : gone) doomed.insert({at.page, at.row});
  QStringList expected{lines[0]};
  for (std::size_t i = 0; i < state.rows.size(); ++i)
    if (!doomed.count({state.rows[i].page, state.rows[i].row})) expected << lines[int(i) + 1];
  expected << "";
  return expected.join('\n');
}

// The leaves of an index in key order, each as the rows its entries name:
// a node's children are its entries' pages, then its tail page.
std::vector<std::vector<RowLocation>> Leaves(const RawFile& raw, std::uint32_t n) {
  const std::uint8_t* p = raw.page(n);
  std::vector<std::vector<RowLocation>> leaves;
  const std::vector<QByteArray> entries = IndexEntries(raw, p);
  if (p[0] == 0x04) {
    leaves.emplace_back();
    for (const QByteArray& e : entries) {
      const std::uint32_t pointer = BigEndian(e.constData() + e.size() - 4);
      leaves.back().push_back({pointer >> 8, std::uint16_t(pointer & 0xff)});
    }
    return leaves;
  }
  std::vector<std::uint32_t> children;
  for (const QByteArray& e : entries) children.push_back(BigEndian(e.constData() + e.size() - 4));
  const std::uint32_t tail = Get32(p + HeaderOf(raw).tail);
  if (tail && std::find(children.begin(), children.end(), tail) == children.end())
    children.push_back(tail);
  for (std::uint32_t child : children)
    for (auto& leaf : Leaves(raw, child)) leaves.push_back(std::move(leaf));
  return leaves;
}

TEST_F(JetRowDeleterTest, IndexesSpanningManyPagesStayValid) {
  // Three indexes (a key, a date and time pair, a text) over 3000 rows, each
  // a node over many leaves and a tail leaf. Rows are picked by where the
  // key index holds them; the others are hit wherever those rows fall.
  const struct {
    const char* what;
    std::function<std::vector<RowLocation>(const std::vector<std::vector<RowLocation>>&)> pick;
  } cases[] = {
      {"row 1500", {}},
      {"first entry of a leaf", [](const auto& l) { return std::vector{l[2].front()}; }},
      {"last entry of a leaf", [](const auto& l) { return std::vector{l[0].back()}; }},
      {"middle entry of a leaf", [](const auto& l) { return std::vector{l[3][l[3].size() / 2]}; }},
      {"a leaf emptied whole", [](const auto& l) { return l[1]; }},
      {"the tail leaf emptied whole", [](const auto& l) { return l.back(); }},
      {"several leaves emptied and others cut",
       [](const auto& l) {
         std::vector<RowLocation> rows = l[1];
         rows.insert(rows.end(), l[2].begin(), l[2].end());
         rows.push_back(l[0].back());
         rows.push_back(l[4].front());
         for (std::size_t i = 0; i < l[5].size(); i += 7) rows.push_back(l[5][i]);
         return rows;
       }},
      {"every leaf but the tail emptied",
       [](const auto& l) {
         std::vector<RowLocation> rows;
         for (std::size_t i = 0; i + 1 < l.size(); ++i)
           rows.insert(rows.end(), l[i].begin(), l[i].end());
         return rows;
       }},
      {"every row",
       [](const auto& l) {
         std::vector<RowLocation> rows;
         for (const auto& leaf : l) rows.insert(rows.end(), leaf.begin(), leaf.end());
         return rows;
       }},
  };
  QStringList results;
  for (const char* name : {"worklog-indexed-V2003.mdb", "worklog-indexed-V2000.mdb"}) {
    if (!QFileInfo::exists(kCorpus + name))
      GTEST_SKIP() << "missing test data: " << (kCorpus + name).toStdString();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + ": " + c.what);
      const QString file = dir_.filePath(QString("%1-%2").arg(results.size()).arg(name));
      ASSERT_TRUE(QFile::copy(kCorpus + name, file));
      QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
      const TableState state = ReadTable(file, "T_GZRZ");
      ASSERT_EQ(state.rows.size(), 3000u);
      ASSERT_EQ(state.realIndexes, 3);
      const QStringList lines = Export(file, "T_GZRZ").split('\n');
      std::vector<RowLocation> doomed;
      if (c.pick) {
        const RawFile raw(file);
        const auto leaves = Leaves(raw, IndexRoots(raw, state.definitionPage).at(0));
        ASSERT_GE(leaves.size(), 6u);
        doomed = c.pick(leaves);
      } else {
        for (std::size_t i = 0; i < state.rows.size(); ++i)
          if (lines[int(i) + 1].startsWith("1500,")) doomed.push_back(state.rows[i]);
        ASSERT_EQ(doomed.size(), 1u);
      }
      const QString expected = ExportWithout(lines, state, doomed);
      QString error;
      ASSERT_TRUE(DeleteRowsInPlace(file, "T_GZRZ", doomed, &error)) << error.toStdString();
      EXPECT_EQ(Export(file, "T_GZRZ"), expected);
      EXPECT_EQ(ReadTable(file, "T_GZRZ").storedRows, long(3000 - RowsNamed(doomed)));
      const auto pointers = LeafPointers(RawFile(file), state.definitionPage);
      for (const RowLocation& at : doomed) EXPECT_EQ(EntriesFor(pointers, at), 0);
      results << file;
    }
  }
  const QString missing = testsupport::AccessCheckMissing();
  if (!missing.isEmpty())
    GTEST_SKIP() << "the strict reader cannot run, missing: " << missing.toStdString();
  // Emptying every table through the strict writer is slow: the cases of
  // one version show what it has to show.
  EXPECT_EQ(testsupport::AccessCheckFailures(results.mid(int(std::size(cases)))).toStdString(), "");
  EXPECT_EQ(testsupport::AccessCheckWithDeleteAllFailures(results.mid(0, int(std::size(cases))))
                .toStdString(),
            "");
}

TEST(JetRowDeleter, Jet3IndexesSpanningPagesAsAccessWritesThem) {
  // Access 97 lays its node pages out as the format's other version does
  // not (a one-byte shared prefix length, then a byte set on node pages);
  // deletes through them, including whole leaves, keep every index right.
  SKIP_WITHOUT_TEST_DATA("access-jet3-indexes/testIndexCodesV1997.mdb");
  const QString source = testsupport::TestDataPath("access-jet3-indexes/testIndexCodesV1997.mdb");
  QTemporaryDir dir;
  const struct {
    const char* what;
    std::function<std::vector<RowLocation>(const std::vector<std::vector<RowLocation>>&)> pick;
  } cases[] = {
      {"a middle entry", [](const auto& l) { return std::vector{l[0][l[0].size() / 2]}; }},
      {"the first leaf emptied", [](const auto& l) { return l.front(); }},
      {"the tail leaf emptied", [](const auto& l) { return l.back(); }},
  };
  QStringList results;
  for (const char* table : {"Table1", "Table1_desc", "Table14", "Table14_desc"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(table) + ": " + c.what);
      const QString file = dir.filePath(QString("%1-zw1997.mdb").arg(results.size()));
      ASSERT_TRUE(QFile::copy(source, file));
      QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
      results << file;
      const TableState state = ReadTable(file, table);
      // Some texts hold line breaks: each record starts with its quoted name.
      const QRegularExpression recordStart("\n(?=\"|$)");
      const QStringList lines = Export(file, table).split(recordStart);
      ASSERT_EQ(lines.size(), int(state.rows.size()) + 2);
      std::vector<RowLocation> doomed;
      {
        const RawFile raw(file);
        const auto leaves = Leaves(raw, IndexRoots(raw, state.definitionPage).at(0));
        ASSERT_GE(leaves.size(), 2u);
        doomed = c.pick(leaves);
      }
      const QString expected = ExportWithout(lines, state, doomed);
      QString error;
      ASSERT_TRUE(DeleteRowsInPlace(file, table, doomed, &error)) << error.toStdString();
      EXPECT_EQ(Export(file, table), expected);
      EXPECT_EQ(ReadTable(file, table).storedRows, long(state.rows.size()) - RowsNamed(doomed));
      const auto pointers = LeafPointers(RawFile(file), state.definitionPage);
      for (const RowLocation& at : ReadTable(file, table).rows)
        EXPECT_EQ(EntriesFor(pointers, at), state.realIndexes);
      for (const RowLocation& at : doomed) EXPECT_EQ(EntriesFor(pointers, at), 0);
    }
  }
  // A year's delete as the work log makes it, through the engine.
  const QString year = dir.filePath("zw1997.mdb");
  ASSERT_TRUE(QFile::copy(source, year));
  QFile::setPermissions(year, QFile::ReadOwner | QFile::WriteOwner);
  results << year;
  ExternalDatabase database;
  ASSERT_TRUE(database.open(year));
  ASSERT_TRUE(database.execute("DELETE * from Table14 where name like 'row1%'"))
      << database.lastError().toStdString();
  const int handle = database.query("select count(*) as n from Table14 where name like 'row1%'");
  database.first(handle);
  EXPECT_EQ(database.read(handle, "n"), "0");
  EXPECT_FALSE(Export(year, "Table14").contains("\"row1"));
  if (const QString missing = testsupport::AccessCheckMissing(); !missing.isEmpty())
    GTEST_SKIP() << "the strict reader cannot run, missing: " << missing.toStdString();
  // The strict writer cannot write Jet 3: the files are read and compared.
  EXPECT_EQ(testsupport::AccessCheckFailures(results).toStdString(), "");
}

TEST_F(JetRowDeleterTest, AnIndexItCannotKeepCorrectIsRefusedWhole) {
  // A leaf that does not link back to its neighbour: a structure the
  // deleter does not know how to keep correct.
  const QString file = copyOf("worklog-indexed-V2003.mdb");
  const TableState state = ReadTable(file, "T_GZRZ");
  ASSERT_EQ(state.rows.size(), 3000u);
  {
    RawFile raw(file);
    const std::uint32_t root = IndexRoots(raw, state.definitionPage).at(0);
    const std::vector<QByteArray> node = IndexEntries(raw, raw.page(root));
    ASSERT_GE(node.size(), 2u);
    const std::uint32_t second = BigEndian(node[1].constData() + node[1].size() - 4);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    out.seek(qint64(second) * raw.pageSize + HeaderOf(raw).prev);
    out.write(QByteArray(4, '\0'));
  }
  const QByteArray before = ReadAll(file);
  QString error;
  EXPECT_FALSE(DeleteRowsInPlace(file, "T_GZRZ", {state.rows[1500]}, &error));
  EXPECT_TRUE(error.contains("未删除任何记录")) << error.toStdString();
  EXPECT_EQ(ReadAll(file), before);
  EXPECT_TRUE(BackupsOf(file).isEmpty());
}

TEST_F(JetRowDeleterTest, AFailedWritePutsTheFileBackWithItsOwnPermissions) {
  const QString file = copyOf("delTestV2000.mdb");
  const QByteArray original = ReadAll(file);
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);  // 640
  const auto mode = QFile::permissions(file);
  const TableState state = ReadTable(file, "Table");
  int pages = 0;
  Probe().pageWriting = [&](const QString&, std::uint32_t) { return ++pages < 2; };
  QString error, backup;
  const bool deleted = DeleteRowsInPlace(file, "Table", {state.rows[0]}, &error, &backup);
  Probe().pageWriting = nullptr;
  ASSERT_FALSE(deleted);
  EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file))) << error.toStdString();
  EXPECT_EQ(ReadAll(file), original);
  EXPECT_EQ(QFile::permissions(file), mode);
  // The copy a change started from stays, as private as the year itself.
  ASSERT_EQ(BackupsOf(file), QStringList{backup});
  EXPECT_EQ(ReadAll(backup), original);
  EXPECT_EQ(QFile::permissions(backup), mode);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"delTestV2000.mdb"});
}

TEST_F(JetRowDeleterTest, AYearTornByACrashIsRefusedWithTheWayBack) {
  SKIP_WITHOUT_TEST_DATA("access-corpus/worklog-indexed-V2003.mdb");
  // The file as a crash would leave it between any two page writes of a
  // delete: the next delete must find out before it writes, name the file
  // and point at the copy holding the year as it was; or, where the pages
  // written so far still agree, leave a file a strict writer accepts.
  const QString file = copyOf("worklog-indexed-V2003.mdb");
  const TableState state = ReadTable(file, "T_GZRZ");
  ASSERT_EQ(state.rows.size(), 3000u);
  QStringList torn;
  Probe().pageWriting = [&](const QString& path, std::uint32_t) {
    const QString snapshot = dir_.filePath(QString("torn%1").arg(torn.size()));
    QDir().mkpath(snapshot + "/备份");
    const QString copy = snapshot + "/worklog-indexed-V2003.mdb";
    QFile::copy(path, copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    torn << copy;
    return true;
  };
  QString error, backup;
  const bool deleted = DeleteRowsInPlace(file, "T_GZRZ", {state.rows[1500]}, &error, &backup);
  Probe().pageWriting = nullptr;
  ASSERT_TRUE(deleted) << error.toStdString();
  ASSERT_GE(torn.size(), 4);
  torn.removeFirst();  // nothing written yet

  int refused = 0;
  QStringList accepted;
  for (const QString& copy : torn) {
    SCOPED_TRACE(copy.toStdString());
    const QString latest = QFileInfo(copy).absolutePath() + "/备份/" + QFileInfo(backup).fileName();
    ASSERT_TRUE(QFile::copy(backup, latest));
    QString why;
    if (DeleteRowsInPlace(copy, "T_GZRZ", {state.rows[10]}, &why)) {
      accepted << copy;
      continue;
    }
    ++refused;
    EXPECT_TRUE(why.startsWith("年度数据库已损坏：" + QDir::toNativeSeparators(copy)))
        << why.toStdString();
    EXPECT_TRUE(why.contains(QDir::toNativeSeparators(latest))) << why.toStdString();
    EXPECT_TRUE(why.contains("未删除任何记录")) << why.toStdString();
    EXPECT_EQ(BackupsOf(copy), QStringList{latest});
  }
  EXPECT_GE(refused, 2);
  if (accepted.isEmpty()) return;
  if (const QString missing = testsupport::AccessCheckMissing(); !missing.isEmpty())
    GTEST_SKIP() << "the strict reader cannot run, missing: " << missing.toStdString();
  EXPECT_EQ(testsupport::AccessCheckFailures(accepted).toStdString(), "");
}

TEST_F(JetRowDeleterTest, TheOldestEntriesOfAWorkLogDeletedOneByOne) {
  // The work log's own way: one entry at a time, oldest first, through the
  // engine, until most of a log whose indexes span several pages is gone.
  if (const QString missing = testsupport::AccessCheckMissing(); !missing.isEmpty())
    GTEST_SKIP() << "the strict writer cannot run, missing: " << missing.toStdString();
  const QString file = dir_.filePath("zw2013.mdb");
  ASSERT_TRUE(testsupport::MakeIndexedWorkLog(file, 600));
  const QStringList lines = Export(file, "T_GZRZ").split('\n');
  ASSERT_EQ(lines.size(), 602);
  ExternalDatabase log;
  ASSERT_TRUE(log.open(file));
  for (int id = 1; id <= 490; ++id) {
    ASSERT_TRUE(log.execute(QString("DELETE * from T_GZRZ where ID=%1").arg(id)))
        << id << ": " << log.lastError().toStdString();
    QDir(dir_.filePath("备份")).removeRecursively();  // a copy per delete: keep the disk free
  }
  EXPECT_EQ(Export(file, "T_GZRZ"), (QStringList{lines[0]} + lines.mid(491)).join('\n'));
  EXPECT_EQ(testsupport::AccessCheckWithDeleteAllFailures({file}).toStdString(), "");
}

TEST(JetRowDeleter, ManyRowsAcrossManyPagesOfAWrittenFile) {
  QTemporaryDir dir_;
  // Large enough for the usage maps to point at bitmap pages.
  TableData log{"T_GZRZ",
                {{"F_YH", ColumnType::Text, 20},
                 {"F_CZNR", ColumnType::Text, 100},
                 {"F_JRDATE", ColumnType::DateTime}},
                {}};
  for (int i = 0; i < 30000; ++i)
    log.rows.push_back(
        {QString("用户%1").arg(i % 7), QString("登录 %1 ").arg(i).repeated(3), 41275.0 + i % 365});
  const QString file = dir_.filePath("log.mdb");
  ASSERT_TRUE(WriteDatabase(file, {log}, nullptr));
  const TableState state = ReadTable(file, "T_GZRZ");
  ASSERT_EQ(state.rows.size(), 30000u);
  QStringList expected = Export(file, "T_GZRZ").split('\n');
  std::vector<RowLocation> doomed;
  for (int i = 29995; i >= 0; i -= 5) {
    doomed.push_back(state.rows[i]);
    expected.removeAt(i + 1);
  }
  QString error;
  ASSERT_TRUE(DeleteRowsInPlace(file, "T_GZRZ", doomed, &error)) << error.toStdString();
  EXPECT_EQ(Export(file, "T_GZRZ"), expected.join('\n'));
  EXPECT_EQ(ReadTable(file, "T_GZRZ").storedRows, 24000);
  EXPECT_EQ(CheckDataPages(RawFile(file), state.definitionPage).toStdString(), "");
  // A strict writer can still add and remove rows in what is left.
  if (const QString missing = testsupport::AccessCheckMissing(); !missing.isEmpty())
    GTEST_SKIP() << "the strict reader cannot run, missing: " << missing.toStdString();
  EXPECT_EQ(
      testsupport::AccessCheckFailures({file}, testsupport::AccessCheckMode::Write).toStdString(),
      "");
}

}  // namespace
}  // namespace jet
