/*
 * Drives both editions' install-directory dialogs against a temporary run directory, with
 * ScriptedUi standing in for message boxes, file choosers and modal runs. Env ties these together:
 * its AppContext uses the temporary folder as run directory and counts calls to initStartWindow.
 * The cases show the following behaviour. Constructing a dialog loads only the exact-case section
 * into the box and the context, and with no INI at all it saves the run directory and accepts at
 * once. A save trims the input, updates the context, reports success and reinitialises. A failed
 * save reports its reason and stays open. Browse and search fill the box from a chosen or found
 * executable.
 */
#include "settings/install_dir_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "common/app_context.h"
#include "platform/gbk.h"
#include "support/scripted_ui.h"

using namespace settings;
using testsupport::ScriptedUi;

namespace {

struct Env {
  QTemporaryDir dir;
  ScriptedUi ui;
  common::AppContext context{ui};
  int reinitialised = 0;
  Env() {
    context.runDirectory = dir.path() + "/";
    // Counting reinitialisations instead of building a start window lets a test tell whether a
    // save went through.
    context.initStartWindow = [this] { ++reinitialised; };
  }
  void writeIni(const QString& name, const QString& text) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(platform::toGbk(text));
  }
};

// Controls are found by object name; findChild returns null when a name no longer matches.
QLineEdit* box(QDialog& d) { return d.findChild<QLineEdit*>("编辑框1"); }
QPushButton* button(QDialog& d, const char* name) { return d.findChild<QPushButton*>(name); }

void touch(const QString& path) {
  // Parent folders are made first so nested paths such as b/deep/er can be created.
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
}

}  // namespace

TEST(InstallDirDialog, WithoutIniStoresRunDirectoryAndClosesAtOnce) {
  Env env;
  PalvexInstallDirDialog dialog(env.context);
  // With no INI the constructor itself saves and accepts, so result() is Accepted before any modal
  // run.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(env.ui.messages, QStringList({"设置成功，请重新运行软件！"}));
  EXPECT_EQ(env.reinitialised, 1);
  // The stored value is the absolute run directory in native separators without a trailing one.
  // The context's copy adds the separator.
  const QString runDir = QDir::toNativeSeparators(QDir(env.dir.path()).absolutePath());
  EXPECT_EQ(ReadInstallDir(env.context.runDirectory, palvexEdition()), runDir);
  EXPECT_EQ(env.context.palvexInstallDir, runDir + QDir::separator());
  // runModal returns an already accepted dialog without showing it, which isVisible confirms
  // below.
  EXPECT_EQ(env.ui.runModal(dialog), QDialog::Accepted);  // not shown again
  EXPECT_FALSE(dialog.isVisible());
}

TEST(InstallDirDialog, LoadsExactSectionOnly) {
  Env env;
  env.writeIni("durnak.ini", "[VantoroDurnak安装目录设置]\r\n安装目录=E:\\QM\r\n");
  // Palvex's file holds only a lower-case section, which must not be loaded.
  env.writeIni("palvex.ini", "[orvessa安装目录设置]\r\n安装目录=D:\\Acct\r\n");
  // This value must survive a load that finds nothing.
  env.context.palvexInstallDir = "kept";

  DurnakInstallDirDialog durnak(env.context);
  EXPECT_EQ(durnak.windowTitle(), "Orvessa安装目录设置【Durnak】");
  EXPECT_EQ(box(durnak)->text(), "E:\\QM");
  EXPECT_EQ(env.context.durnakInstallDir, "E:\\QM" + QString(QDir::separator()));

  PalvexInstallDirDialog palvex(env.context);
  // Nothing was loaded: the box is empty, the context unchanged, no message shown and the dialog
  // not yet accepted.
  EXPECT_EQ(box(palvex)->text(), "");
  EXPECT_EQ(env.context.palvexInstallDir, "kept");
  EXPECT_TRUE(env.ui.messages.isEmpty());
  EXPECT_EQ(palvex.result(), QDialog::Rejected);

  // A save writes the section under its exact name.
  box(palvex)->setText(" D:\\Acct\\ ");
  // The padded, backslash-ended input is stored trimmed, and the context gets it back with a
  // separator.
  button(palvex, "按钮2")->click();
  EXPECT_EQ(ReadInstallDir(env.context.runDirectory, palvexEdition()), QString("D:\\Acct"));
  EXPECT_EQ(env.context.palvexInstallDir, "D:\\Acct" + QString(QDir::separator()));
  EXPECT_EQ(env.ui.messages, QStringList({"设置成功，请重新运行软件！"}));
  EXPECT_EQ(env.reinitialised, 1);
  EXPECT_EQ(palvex.result(), QDialog::Accepted);
}

TEST(InstallDirDialog, FailedSaveKeepsDialogOpen) {
  Env env;
  env.writeIni("palvex.ini", "[Orvessa安装目录设置]\r\n安装目录=D:\\Acct\r\n");
  PalvexInstallDirDialog dialog(env.context);
  // The INI path is taken by a folder, so no file can be written there.
  env.context.runDirectory = env.dir.filePath("sub") + "/";
  // mkpath makes palvex.ini itself a folder, so opening it as a file fails.
  QDir(env.dir.path()).mkpath("sub/palvex.ini");
  dialog.show();
  box(dialog)->setText("E:\\New");
  // The save is called directly on a shown dialog, so isVisible afterwards tells whether the
  // failure closed it.
  EXPECT_FALSE(dialog.SaveInstallDirSetting());
  // The reason, naming the file, on a second line.
  ASSERT_EQ(env.ui.messages.size(), 1);
  const QStringList lines = env.ui.messages[0].split('\n');
  ASSERT_EQ(lines.size(), 2) << env.ui.messages[0].toStdString();
  EXPECT_EQ(lines[0], "设置失败！");
  EXPECT_TRUE(lines[1].contains("palvex.ini")) << lines[1].toStdString();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(env.reinitialised, 0);
  // The context keeps the value loaded at construction, with its separator, because the failed
  // save changed nothing.
  EXPECT_EQ(env.context.palvexInstallDir, "D:\\Acct" + QString(QDir::separator()));
}

TEST(InstallDirDialog, BrowseTakesFolderOfChosenFile) {
  Env env;
  env.writeIni("durnak.ini", "[VantoroDurnak安装目录设置]\r\n安装目录=E:\\QM\r\n");
  DurnakInstallDirDialog dialog(env.context);
  // One name is queued: the first browse takes it, and the second finds the queue empty, which
  // ScriptedUi answers as cancel.
  env.ui.chooseFile("/data/Durnak/QMZW.EXE");
  button(dialog, "按钮4")->click();
  EXPECT_EQ(env.ui.fileDialogFilters.value(0), "QMZW.EXE (QMZW.EXE)");
  // The box receives the chosen file's folder in native separators, with no trailing separator.
  EXPECT_EQ(box(dialog)->text(), QDir::toNativeSeparators("/data/Durnak"));
  box(dialog)->setText("typed");
  button(dialog, "按钮4")->click();  // cancelled: the dialog still holds the last name
  EXPECT_EQ(box(dialog)->text(), QDir::toNativeSeparators("/data/Durnak"));

  Env fresh;
  fresh.writeIni("palvex.ini", "[Orvessa安装目录设置]\r\n安装目录=D:\\Acct\r\n");
  PalvexInstallDirDialog palvex(fresh.context);
  // Before any file was chosen the filter passed to the chooser is empty, unlike the Durnak case
  // above.
  button(palvex, "按钮4")->click();  // cancelled before any file was ever chosen
  EXPECT_EQ(box(palvex)->text(), "");
  EXPECT_EQ(fresh.ui.fileDialogFilters.value(0), "");
}

TEST(InstallDirDialog, SearchLeavesLastFoundAndSkipsDotFolders) {
  Env env;
  env.writeIni("durnak.ini", "[VantoroDurnak安装目录设置]\r\n安装目录=E:\\QM\r\n");
  QTemporaryDir first, second;
  // The lower-case qmzw.exe counts as a match. As the last match found in the first root, it wins
  // over folder a.
  touch(first.filePath("a/QMZW.EXE"));
  touch(first.filePath("b/deep/er/qmzw.exe"));
  touch(second.filePath(".hidden/QMZW.EXE"));
  touch(second.filePath("zz/Other.exe"));
  DurnakInstallDirDialog dialog(env.context);
  // Roots are searched in the order given, the missing root is passed over, and the .hidden folder
  // is skipped.
  dialog.setSearchRoots({first.path(), second.path(), first.filePath("missing")});
  button(dialog, "寻找文件按钮")->click();
  // A found folder ends with a separator, unlike a browsed one.
  EXPECT_EQ(box(dialog)->text(),
            QDir::toNativeSeparators(first.filePath("b/deep/er")) + QDir::separator());

  // A match under the second root is found after those in the first, so it becomes the result.
  touch(second.filePath("z/QMZW.exe"));
  button(dialog, "寻找文件按钮")->click();
  EXPECT_EQ(box(dialog)->text(),
            QDir::toNativeSeparators(second.filePath("z")) + QDir::separator());

  dialog.setSearchRoots({second.filePath("zz")});
  button(dialog, "寻找文件按钮")->click();
  // When no match is found the box is cleared rather than keeping the previous result.
  EXPECT_EQ(box(dialog)->text(), "");
}
