/*
 * Tests the INI reader and writer behind the install-directory setting. Files are written as GBK
 * bytes, loaded with IniFile::load or ReadInstallDir, and saved through WriteInstallDir. The cases
 * show that a section name must match in letter case and that the first exact match wins over
 * later duplicates. They show that a save rewrites only the key's value, keeps other lines and
 * leaves no extra file beside the INI, and that a failed write leaves the original bytes in place.
 * A last case checks how typed paths are trimmed and given a trailing separator.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/gbk.h"
#include "settings/install_dir_setting.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

using namespace settings;

namespace {

void writeGbk(const QString& path, const QString& text) {
  QFile f(path);
  // ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on after a
  // failed open.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(platform::toGbk(text));
}

QByteArray readBytes(const QString& path) {
  QFile f(path);
  // A missing or unreadable file yields empty bytes, which no expected content in these tests
  // equals.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(IniFile, ReadsSectionsInFileOrderWithExactNames) {
  QTemporaryDir dir;
  const QString path = dir.filePath("palvex.ini");
  // The lower-case first section and the later duplicate surround the exact match. The second
  // section's value is padded and quoted to show that both are stripped.
  writeGbk(path,
           "; comment\r\n[orvessa安装目录设置]\r\n安装目录=C:\\wrong\r\n"
           "[Orvessa安装目录设置]\r\n  安装目录 = \"D:\\财务\\Ravik\" \r\n"
           "[Orvessa安装目录设置]\r\n安装目录=E:\\later\r\n");
  auto ini = IniFile::load(path);
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->sectionNames(),
            QStringList({"orvessa安装目录设置", "Orvessa安装目录设置", "Orvessa安装目录设置"}));
  EXPECT_EQ(ini->value("Orvessa安装目录设置", "安装目录"), "D:\\财务\\Ravik");
  EXPECT_EQ(ReadInstallDir(dir.path(), palvexEdition()), QString("D:\\财务\\Ravik"));
}

TEST(IniFile, MissingFileSectionOrKey) {
  QTemporaryDir dir;
  EXPECT_FALSE(IniFile::load(dir.filePath("none.ini")));
  EXPECT_EQ(ReadInstallDir(dir.path(), palvexEdition()), std::nullopt);

  writeGbk(dir.filePath("palvex.ini"), "[ORVESSA安装目录设置]\n安装目录=D:\\x\n");
  EXPECT_EQ(ReadInstallDir(dir.path(), palvexEdition()), std::nullopt);  // letter case differs

  writeGbk(dir.filePath("durnak.ini"), "[VantoroDurnak安装目录设置]\nother=1\n");
  EXPECT_EQ(ReadInstallDir(dir.path(), durnakEdition()), QString(""));  // section without key
}

TEST(IniFile, SaveWritesGbkAndKeepsOtherContent) {
  QTemporaryDir dir;
  const QString path = dir.filePath("palvex.ini");
  writeGbk(path, "[Orvessa安装目录设置]\r\n安装目录=old\r\n备注=保留\r\n[其他]\r\nk=v\r\n");
  ASSERT_TRUE(WriteInstallDir(dir.path(), palvexEdition(), "D:\\会计\\Ravik"));
  EXPECT_EQ(readBytes(path),
            platform::toGbk("[Orvessa安装目录设置]\r\n安装目录=D:\\会计\\Ravik\r\n备注=保留\r\n"
                            "[其他]\r\nk=v\r\n"));
  EXPECT_EQ(ReadInstallDir(dir.path(), palvexEdition()), QString("D:\\会计\\Ravik"));
  // Only the INI remains, so the save leaves no temporary or backup file behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"palvex.ini"}));
}

// An install path with characters outside GBK is stored as typed, not as "?".
TEST(IniFile, PathsOutsideGbkSurviveASave) {
  QTemporaryDir dir;
  // Each path overwrites the previous one in the same edition's file, so every round trip also
  // replaces an existing value.
  for (const QString path : {QStringLiteral("D:\\회계\\장부"), QStringLiteral("E:\\かな\\カナ"),
                             QStringLiteral("F:\\账本😀")}) {
    ASSERT_TRUE(WriteInstallDir(dir.path(), durnakEdition(), path));
    EXPECT_EQ(ReadInstallDir(dir.path(), durnakEdition()), path);
  }
}

TEST(IniFile, SaveUnderExactNameBesideCaseVariant) {
  QTemporaryDir dir;
  // The only section differs in case, so reading E:\QM back proves the save wrote a section under
  // the exact name.
  writeGbk(dir.filePath("durnak.ini"), "[vantorodurnak安装目录设置]\n安装目录=x\n");
  ASSERT_TRUE(WriteInstallDir(dir.path(), durnakEdition(), "E:\\QM"));
  EXPECT_EQ(ReadInstallDir(dir.path(), durnakEdition()), QString("E:\\QM"));
}

#ifdef Q_OS_UNIX
TEST(IniFile, FailedSaveLosesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath("palvex.ini");
  const QString original = "[Orvessa安装目录设置]\r\n安装目录=D:\\Acct\r\n";
  writeGbk(path, original);

  // A file-size limit makes the write fail whoever runs the test.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ turns exceeding the size limit into a failed write reporting EFBIG, instead
  // of a signal that ends the test process.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // 16 bytes is well below the rewritten file (the section, the key and 200 path characters), so
  // the rewrite cannot fit.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  QString reason;
  const bool saved_ok = WriteInstallDir(dir.path(), palvexEdition(), QString(200, 'x'), &reason);
  // The limit and the handler are restored before any expectation runs, so later tests write
  // normally.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved_ok);
  // The reason must carry the system's own text for EFBIG, decoded as strerror produces it.
  EXPECT_TRUE(reason.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
      << reason.toStdString();
  EXPECT_EQ(readBytes(path), platform::toGbk(original));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"palvex.ini"}));
}
#endif

TEST(InstallDirSetting, StoredAndVariableForms) {
  const QString sep = QDir::separator();
  struct Case {
    QString typed, stored;
  } cases[] = {
      {"  D:\\Acct\\  ", "D:\\Acct"},
      {"D:\\Acct\\\\", "D:\\Acct\\"},
      {"/home/u/Ravik/", "/home/u/Ravik"},
      {"", ""},
  };
  // Trimming drops surrounding spaces and one trailing separator. For example, "D:\Acct\\" with
  // two backslashes keeps one, and an empty input stays empty.
  for (const auto& c : cases) {
    EXPECT_EQ(StoredInstallDir(c.typed), c.stored) << c.typed.toStdString();
    // The variable form always appends the platform separator, even to an empty stored value.
    EXPECT_EQ(InstallDirVariable(c.stored), c.stored + sep);
  }
}
