/*
 * Checks how an install is laid out on disk. It covers which DBServer subfolders count as account
 * sets, which file names carry a year, and how a set's year files become a sorted list of year
 * texts and an openable database path. Touch plants empty decoy files beside the fixture's real
 * ones.
 */
#include "durnak/durnak_install.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "jet/connection.h"
#include "support/fixtures.h"

namespace durnak {
namespace {

using fixtures::DurnakInstall;

// An empty file is enough; QFile closes it when it goes out of scope.
void Touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(DurnakInstallLayout, SetsAreTzFoldersUnderDBServer) {
  DurnakInstall install;
  install.addAccountSet("002", "乡镇").addAccountSet("001", "机关");
  ASSERT_TRUE(install.write());
  QDir server(install.root() + "/DBServer");
  server.mkdir("tz003");
  server.mkdir("TZ004");
  Touch(server.filePath("Tz005"));      // a file, not a folder
  QDir(install.root()).mkdir("Tz006");  // beside DBServer, not in it

  // Only folders spelled with the exact Tz casing directly under DBServer count. The result is
  // sorted even though 002 was added first.
  EXPECT_EQ(ListDurnakAccountSetFolders(install.installDir()), QStringList({"Tz001", "Tz002"}));
  EXPECT_TRUE(ListDurnakAccountSetFolders(install.root() + "/nowhere/").isEmpty());
  EXPECT_TRUE(ListDurnakAccountSetFolders("\\").isEmpty());  // directory unset
}

TEST(DurnakInstallLayout, YearFileNames) {
  const struct {
    const char* name;
    const char* year;
  } cases[] = {
      {"QMERP2013", "2013"}, {"QMERP2013.bak", "2013"}, {"QMERP2013.ldb", ""},
      {"QMERP2013.mdb", ""}, {"QMERP2013mdb", ""},      {"QMERP0000", ""},
      {"QMERPxxxx", ""},     {"QMERP20a3", ""},         {"QMERP201", ""},
      {"qmerp2013", ""},     {"QMSYSTEM", ""},          {"QMERP2013.MDB", "2013"},
  };
  // A year is read only from QMERP followed by four digits that are not all zero, either bare or
  // with .bak or an upper-case .MDB. Lower-case .mdb, .ldb, and three-digit names give an empty
  // text.
  for (const auto& c : cases)
    EXPECT_EQ(DurnakYearOfFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.year)) << c.name;
}

TEST(DurnakInstallLayout, YearsOfASetOpenByTheirPath) {
  DurnakInstall install;
  install.addAccountSet("001", "机关");
  install.addYear("001", 2013);
  install.addYear("001", 2012);
  ASSERT_TRUE(install.write());
  const QString folder = install.root() + "/DBServer/Tz001/";
  Touch(folder + "QMERP2013.ldb");  // open in the package
  Touch(folder + "QMERP2013.mdb");
  Touch(folder + "QMERP2013.bak");
  Touch(folder + "QMERP0000");
  QDir(folder).mkdir("QMERP2099");  // a folder is no year file

  // The extra .ldb, .mdb and .bak files for 2013 add no second 2013, and the year-0000 file and
  // the QMERP2099 folder add nothing.
  EXPECT_EQ(ListDurnakAccountSetYearTexts(install.installDir(), "Tz001"),
            QStringList({"2012", "2013"}));
  EXPECT_TRUE(ListDurnakAccountSetYearTexts(install.installDir(), "所有账套").isEmpty());

  EXPECT_EQ(DurnakYearNumber("2013"), 2013);
  EXPECT_EQ(DurnakYearNumber(""), 0);
  // The path joins the install directory with backslashes and carries no extension.
  const QString path = DurnakYearDatabasePath(install.installDir(), "Tz001", 2013);
  EXPECT_EQ(path, install.installDir() + "DBServer\\Tz001\\QMERP2013");
  jet::Connection year;
  EXPECT_TRUE(year.open(path));
  // Year 0 names no file, so opening it fails.
  EXPECT_FALSE(year.open(DurnakYearDatabasePath(install.installDir(), "Tz001", 0)));
}

}  // namespace
}  // namespace durnak
