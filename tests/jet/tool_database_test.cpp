// The tool database as running copies of the program write it: every write
// applies to the file as it is on disk at that moment, under its lock file,
// so no copy erases what another saved, and a failed write says why.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>

#include "jet/connection.h"
#include "jet/jet_store.h"
#include "jet/tool_database_schema.h"
#include "support/fixtures.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

namespace jet {
namespace {

QString insertCode(const QString& code) {
  return "INSERT INTO 科目对账表 (科目编码,科目名称) values ('" + code + "','x')";
}

QString setExpensePrefix(const QString& prefix) {
  return "update tbl_system set 会计账公共支出科目前缀='" + prefix + "'";
}

class ToolDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath("data.mdb");
    ASSERT_TRUE(WriteToolDatabase(path_));
  }
  void TearDown() override { JetStore::clearCache(); }

  // Opens as another running copy does: with its own copy of the file in memory.
  void openAsAnotherCopy(Connection& connection) {
    JetStore::clearCache();
    ASSERT_TRUE(connection.openToolDatabase(path_)) << connection.lastError().toStdString();
    RecordSet records(connection);
    ASSERT_TRUE(records.open("select * from tbl_system"));  // read now, as a window does
  }
  void run(Connection& connection, const QString& statement) {
    RecordSet records(connection);
    ASSERT_TRUE(records.open(statement)) << records.lastError().toStdString();
  }
  // What the file holds, read by an independent reader.
  QStringList stored(const char* table, const char* column) {
    const auto rows = fixtures::ExportTable(path_, table);
    if (!rows) return {"export failed"};
    QStringList values = fixtures::ExportColumn(*rows, column);
    values.sort();
    return values;
  }

  QTemporaryDir dir_;
  QString path_;
};

// Two copies open the file; one saves its prefixes, then the other saves
// the reconciliation table from its older copy: both saves survive.
TEST_F(ToolDatabaseTest, ASaveFromOlderDataKeepsWhatAnotherCopySaved) {
  Connection window, other;
  openAsAnotherCopy(window);
  openAsAnotherCopy(other);
  run(other, setExpensePrefix("5099"));
  run(other, insertCode("9001"));

  // Outside a transaction and inside one alike.
  run(window, "delete * from 科目对账表");
  ASSERT_TRUE(window.beginTransaction());
  run(window, insertCode("1001"));
  run(window, insertCode("1002"));
  ASSERT_TRUE(window.commitTransaction()) << window.lastError().toStdString();

  EXPECT_EQ(stored("tbl_system", "会计账公共支出科目前缀"), QStringList{"5099"});
  EXPECT_EQ(stored("科目对账表", "科目编码"), QStringList({"1001", "1002"}));
  // The window now reads the file as it is.
  RecordSet records(window);
  ASSERT_TRUE(records.open("select 会计账公共支出科目前缀 from tbl_system"));
  EXPECT_EQ(records.text(0), "5099");
}

// Another copy saves while a transaction is open, and its file keeps the
// size and time the first copy read (a save within the file system's time
// resolution): the commit applies its statements again to that file.
TEST_F(ToolDatabaseTest, ACommitAppliesItsStatementsToTheFileAsItIsNow) {
  Connection window, other;
  openAsAnotherCopy(window);
  openAsAnotherCopy(other);
  const QDateTime readAt = QFileInfo(path_).lastModified();
  const qint64 size = QFileInfo(path_).size();

  ASSERT_TRUE(window.beginTransaction());
  run(window, "delete * from 公式 where 报表名称='利润表'");
  run(window,
      "INSERT INTO 公式(项目名称,公式,报表名称,科目方向) values "
      "('营业收入','6001','利润表','贷方')");

  run(other, setExpensePrefix("5098"));
  {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(readAt, QFileDevice::FileModificationTime));
  }
  ASSERT_EQ(QFileInfo(path_).size(), size);

  ASSERT_TRUE(window.commitTransaction()) << window.lastError().toStdString();
  EXPECT_EQ(stored("tbl_system", "会计账公共支出科目前缀"), QStringList{"5098"});
  EXPECT_EQ(stored("公式", "项目名称"), QStringList{"营业收入"});
  EXPECT_FALSE(QFileInfo::exists(path_ + ".lock"));
}

// Two processes write at the same time, each row its own save.
TEST_F(ToolDatabaseTest, TwoRunningCopiesNeverEraseEachOthersRows) {
  constexpr int kRows = 20;
  QStringList theirs, expected;
  for (int i = 0; i < kRows; ++i) {
    theirs << insertCode(QString("c%1").arg(i, 2, 10, QChar('0')));
    expected << QString("c%1").arg(i, 2, 10, QChar('0'))
             << QString("p%1").arg(i, 2, 10, QChar('0'));
  }
  QProcess copy;
  copy.start(QStringLiteral(ORVESSA_BINARY_DIR "/tests/tool-database-writer"),
             QStringList{path_} + theirs);
  ASSERT_TRUE(copy.waitForStarted());
  Connection mine;
  openAsAnotherCopy(mine);
  for (int i = 0; i < kRows; ++i) run(mine, insertCode(QString("p%1").arg(i, 2, 10, QChar('0'))));
  ASSERT_TRUE(copy.waitForFinished(60000));
  ASSERT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();

  expected.sort();
  EXPECT_EQ(stored("科目对账表", "科目编码"), expected);
}

// A write waits while another copy holds the lock, and then goes onto the
// file as that copy left it.
TEST_F(ToolDatabaseTest, AWriteWaitsForTheLockAnotherCopyHolds) {
  Connection window;
  openAsAnotherCopy(window);
  QLockFile held(path_ + ".lock");
  ASSERT_TRUE(held.tryLock(0));
  // The copy holding the lock saves its prefixes, and lets go a moment later.
  ASSERT_TRUE(WriteToolDatabase(path_, nullptr, AccountPrefixes{"4097", "4057", "5097", "5057"}));
  std::atomic<bool> released = false;
  QThread* copy = QThread::create([&] {
    QThread::msleep(300);
    released = true;
    held.unlock();
  });
  copy->start();
  run(window, insertCode("1001"));
  EXPECT_TRUE(released);
  copy->wait();
  delete copy;
  EXPECT_EQ(stored("科目对账表", "科目编码"), QStringList{"1001"});
  EXPECT_EQ(stored("tbl_system", "会计账公共支出科目前缀"), QStringList{"5097"});
}

#ifdef Q_OS_UNIX
// A full disk (here: the file size limit) is reported as the system gives
// it, not as a cancelled write; the file and the connection keep their rows.
TEST_F(ToolDatabaseTest, AFailedWriteGivesTheSystemsReason) {
  Connection window;
  openAsAnotherCopy(window);
  run(window, insertCode("1001"));
  const QByteArray before = [&] {
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 10000;  // mid-page: a short write comes first
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  RecordSet records(window);
  const bool written = records.open(insertCode("1002"));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(written);
  const QString reason = records.lastError();
  EXPECT_TRUE(reason.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
      << reason.toStdString();
  EXPECT_FALSE(reason.contains("cancel", Qt::CaseInsensitive)) << reason.toStdString();
  QFile f(path_);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  ASSERT_TRUE(records.open("select 科目编码 from 科目对账表"));
  EXPECT_EQ(records.recordCount(), 1);
}
#endif

}  // namespace
}  // namespace jet
