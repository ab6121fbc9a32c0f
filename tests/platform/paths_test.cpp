/*
 * Checks that resolve turns a path written with backslashes, forward slashes or doubled separators
 * into one using forward slashes. Each existing component is matched regardless of case, with an
 * exact match preferred, and components that do not exist are kept as written. It also checks that
 * program files are located beneath programDirectory.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// gtest picks up PrintTo for a value's type, so failing QString comparisons print as text rather
// than as bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace platform {
namespace {

// A failed ASSERT here returns only from this helper, so the test goes on with the file missing.
void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(PathsTest, ResolvesWindowsStylePathsOntoExistingNames) {
  QTemporaryDir dir;
  const QString root = dir.path();
  touch(root + "/PUBLIC/PUBLIC.mdb");
  touch(root + "/TZ001/ZW2013.MDB");
  touch(root + "/DBServer/Tz001/QMERP2013");
  touch(root + "/DBServer/QMSYSTEM");
  touch(root + "/Mixed/a.txt");
  touch(root + "/Mixed/A.TXT");  // an exact name wins over a case-insensitive one

  struct Case {
    QString given, expected;
  } cases[] = {
      {root + "\\PUBLIC\\PUBLIC.mdb", root + "/PUBLIC/PUBLIC.mdb"},
      {root + "/public\\public.MDB", root + "/PUBLIC/PUBLIC.mdb"},
      {root + "\\TZ001/zw2013.mdb", root + "/TZ001/ZW2013.MDB"},
      {root + "\\DBServer\\Tz001\\QMERP2013", root + "/DBServer/Tz001/QMERP2013"},
      {root + "/dbserver/tz001/qmerp2013", root + "/DBServer/Tz001/QMERP2013"},
      {root + "\\\\DBServer\\QMSYSTEM", root + "/DBServer/QMSYSTEM"},  // doubled separator
      {root + "/TZ001/", root + "/TZ001/"},
      {root + "/Mixed/A.TXT", root + "/Mixed/A.TXT"},
      {root + "/Mixed/a.txt", root + "/Mixed/a.txt"},
      // Missing names are kept as written, so a caller can create them.
      {root + "\\TZ001\\zw2014.mdb", root + "/TZ001/zw2014.mdb"},
      {root + "\\Nope\\Public.mdb", root + "/Nope/Public.mdb"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve(c.given), c.expected) << c.given.toStdString();
}

TEST(PathsTest, ProgramFilesLieInTheExecutablesDirectory) {
  EXPECT_TRUE(programDirectory().endsWith('/'));
  EXPECT_TRUE(QDir(programDirectory()).exists());
  // programDirectory ends in a slash, so the expected value is a plain concatenation with the
  // backslash turned into a slash.
  EXPECT_EQ(programFile("Template\\data.mdb"), programDirectory() + "Template/data.mdb");
}

}  // namespace
}  // namespace platform
