/*
 * A dialog for one edition's install directory, driven by an InstallDirEdition and a reference to
 * the program-wide string it sets. Construction lays out the box and three buttons from the
 * edition, then loads the stored setting. When the edition's INI file is absent, the load stores
 * the program's own directory at once. Saving normalises the box, writes it through
 * WriteInstallDir and, only on success, updates the variable, runs the start-window callback and
 * accepts. The two subclasses differ only in the edition and variable they pass.
 */
#include "settings/install_dir_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/app_context.h"
#include "ui/ui_services.h"

namespace settings {

// edition_ and variable_ are references, so both must outlive the dialog; the subclasses pass a
// function-local static and a context member.
InstallDirDialog::InstallDirDialog(common::AppContext& context, const InstallDirEdition& edition,
                                   QString& variable, QWidget* parent)
    : QDialog(parent), context_(context), edition_(edition), variable_(variable) {
  setWindowTitle(edition.title);
  setFixedSize(edition.size);

  auto* group = new QGroupBox(this);
  group->setObjectName("分组框2");
  // The group is 10 px shorter than the dialog: with Palvex's 366×146 it is 136 high.
  group->setGeometry(6, 2, 354, edition.size.height() - 10);

  auto* label = new QLabel(edition.label, group);
  label->setObjectName("透明标签1");
  label->setGeometry(10, 16, 336, 20);

  directoryBox_ = new QLineEdit(group);
  directoryBox_->setObjectName("编辑框1");
  directoryBox_->setGeometry(10, 40, 336, 24);

  auto* searchButton = new QPushButton("自动搜寻", group);
  searchButton->setObjectName("寻找文件按钮");
  searchButton->setGeometry(10, 74, 96, 28);
  auto* browseButton = new QPushButton("浏览", group);
  browseButton->setObjectName("按钮4");
  browseButton->setGeometry(130, 74, 96, 28);
  auto* okButton = new QPushButton("确定", group);
  okButton->setObjectName("按钮2");
  okButton->setGeometry(250, 74, 96, 28);
  okButton->setDefault(true);

  connect(searchButton, &QPushButton::clicked, this, [this] { SearchInstallDirOnDrives(); });
  connect(browseButton, &QPushButton::clicked, this, [this] { BrowseInstallDir(); });
  connect(okButton, &QPushButton::clicked, this, [this] { SaveInstallDirSetting(); });

  LoadInstallDirSetting();
}

void InstallDirDialog::LoadInstallDirSetting() {
  const QString path = QDir(context_.runDirectory).filePath(edition_.iniFileName);
  // When the file exists but cannot be read or lacks the section, the box stays empty and
  // variable_ keeps its value.
  if (QFileInfo::exists(path)) {
    if (auto stored = ReadInstallDir(context_.runDirectory, edition_)) {
      directoryBox_->setText(*stored);
      variable_ = InstallDirVariable(*stored);
    }
    return;
  }
  // No setting yet: the program's own directory is stored at once, and the
  // dialog closes before the user can act.
  directoryBox_->setText(QDir::toNativeSeparators(QDir(context_.runDirectory).absolutePath()));
  SaveInstallDirSetting();
}

bool InstallDirDialog::SaveInstallDirSetting() {
  const QString stored = StoredInstallDir(directoryBox_->text());
  QString reason;
  if (!WriteInstallDir(context_.runDirectory, edition_, stored, &reason)) {
    // The reason on a second line: the user can deal with it and save again.
    context_.ui.message(
        reason.isEmpty() ? QStringLiteral("设置失败！") : QStringLiteral("设置失败！\n") + reason,
        this);
    return false;
  }
  context_.ui.message("设置成功，请重新运行软件！", this);
  // Set from the same trimmed string that was written, and only after the write succeeded.
  variable_ = InstallDirVariable(stored);
  // The callback is optional in the context and runs only when set.
  if (context_.initStartWindow) context_.initStartWindow();
  accept();
  return true;
}

void InstallDirDialog::BrowseInstallDir() {
  const QString chosen =
      context_.ui.openFileName(this, windowTitle(), directoryBox_->text(), edition_.browseFilter);
  // A cancelled dialog still holds the name chosen last time, if any.
  if (!chosen.isEmpty()) browsedFile_ = QDir::toNativeSeparators(chosen);
  // Cuts at the last separator of either kind: C:\Pkg\ravik.exe fills the box with C:\Pkg, and a
  // name without a separator (including none chosen yet) empties it.
  const qsizetype cut = std::max(browsedFile_.lastIndexOf('\\'), browsedFile_.lastIndexOf('/'));
  directoryBox_->setText(cut < 0 ? QString() : browsedFile_.left(cut));
}

void InstallDirDialog::SearchInstallDirOnDrives() {
  directoryBox_->clear();
  // Roots given through setSearchRoots take precedence over SearchRoots().
  const QStringList roots = searchRoots_.isEmpty() ? SearchRoots() : searchRoots_;
  // Pending events are handled per folder so the dialog keeps repainting.
  auto pump = [] { QCoreApplication::processEvents(); };
  for (const QString& root : roots) {
    const QString found = SearchInstallDirIn(root, edition_.executable, pump);
    // A later root's match overwrites an earlier one, so the box ends with the last root that had
    // a match; with none it stays cleared.
    if (!found.isEmpty()) directoryBox_->setText(found);
  }
}

PalvexInstallDirDialog::PalvexInstallDirDialog(common::AppContext& context, QWidget* parent)
    : InstallDirDialog(context, palvexEdition(), context.palvexInstallDir, parent) {
  setObjectName("PalvexInstallDirDialog");
}

DurnakInstallDirDialog::DurnakInstallDirDialog(common::AppContext& context, QWidget* parent)
    : InstallDirDialog(context, durnakEdition(), context.durnakInstallDir, parent) {
  setObjectName("DurnakInstallDirDialog");
}

}  // namespace settings
