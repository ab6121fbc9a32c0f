#include "palvex/palvex_install.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "jet/connection.h"
#include "support/fixtures.h"

namespace palvex {
namespace {

using fixtures::PalvexInstall;

void Touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(PalvexInstallLayout, SetsAreUpperCaseTzFolders) {
  PalvexInstall install;
  install.addAccountSet("001", "机关").addAccountSet("002", "乡镇");
  install.addYear("001", 2013);
  ASSERT_TRUE(install.write());
  QDir root(install.root());
  root.mkdir("tz003");
  root.mkdir("Tz004");
  root.mkdir("TZ005");                   // no T_TZ row
  Touch(install.root() + "/TZ006.txt");  // a file, not a folder

  EXPECT_EQ(ListPalvexAccountSetFolders(install.installDir()),
            QStringList({"TZ001", "TZ002", "TZ005"}));
  EXPECT_EQ(PalvexSetNumber("TZ002"), "002");

  jet::Connection publicDb;
  ASSERT_TRUE(publicDb.open(PalvexPublicDatabasePath(install.installDir())));
  EXPECT_EQ(LookupPalvexSetName(publicDb, "002"), "乡镇");
  EXPECT_EQ(LookupPalvexSetName(publicDb, "005"), "");
  EXPECT_EQ(LookupPalvexSetName(publicDb, "0'1"), "");

  EXPECT_EQ(PalvexSetItemText("TZ001", "机关"), "TZ001[机关]");
  EXPECT_EQ(FolderOfSetItem("TZ001[机关]"), "TZ001");
  EXPECT_EQ(FolderOfSetItem("TZ005[]"), "TZ005");
  EXPECT_EQ(FolderOfSetItem("所有账套"), "");
}

TEST(PalvexInstallLayout, YearsAreUpperCaseZwFilesOpenedByLowerCaseName) {
  PalvexInstall install;
  install.addAccountSet("001", "机关");
  install.addYear("001", 2012);
  install.addYear("001", 2013);
  ASSERT_TRUE(install.write());
  const QString folder = install.root() + "/TZ001/";
  Touch(folder + "ZW2013.LDB");  // a lock file lists its year again
  Touch(folder + "zw2014.mdb");  // lower case: not a year database
  Touch(folder + "ZW15.bak");    // characters 3 to 6, whatever they are
  QDir(folder).mkdir("ZW2099");  // a folder is no year file

  EXPECT_EQ(ListPalvexAccountSetYearTexts(install.installDir(), "TZ001"),
            QStringList({"15.b", "2012", "2013", "2013"}));

  const QString path = PalvexYearDatabasePath(install.installDir(), "TZ001", "2013");
  EXPECT_TRUE(path.endsWith("/TZ001/ZW2013.MDB")) << path.toStdString();
  jet::Connection year;
  EXPECT_TRUE(year.open(path, "QWZP"));
  EXPECT_FALSE(year.open(PalvexYearDatabasePath(install.installDir(), "TZ001", ""), "QWZP"));
  // The root item lists years directly in the install directory: none here.
  EXPECT_TRUE(ListPalvexAccountSetYearTexts(install.installDir(), "").isEmpty());
}

}  // namespace
}  // namespace palvex
