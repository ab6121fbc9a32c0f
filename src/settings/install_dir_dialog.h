// The dialogs in which the user sets an edition's install directory by typing,
// browsing or searching; a save stores it and re-initialises the start window.
#pragma once

#include <QDialog>
#include <QStringList>

#include "settings/install_dir_setting.h"

class QLineEdit;

namespace common {
struct AppContext;
}

namespace settings {

class InstallDirDialog : public QDialog {
 public:
  InstallDirDialog(common::AppContext& context, const InstallDirEdition& edition, QString& variable,
                   QWidget* parent = nullptr);

  // Saves the box; on success tells the user, re-initialises the start window
  // and closes. Returns whether the setting was stored.
  bool SaveInstallDirSetting();
  void BrowseInstallDir();
  void SearchInstallDirOnDrives();

  // The folders "自动搜寻" walks; SearchRoots() unless set.
  void setSearchRoots(const QStringList& roots) { searchRoots_ = roots; }

 private:
  void LoadInstallDirSetting();

  common::AppContext& context_;
  const InstallDirEdition& edition_;
  QString& variable_;
  QLineEdit* directoryBox_;
  QString browsedFile_;  // the file dialog's last chosen name
  QStringList searchRoots_;
};

class PalvexInstallDirDialog : public InstallDirDialog {
 public:
  PalvexInstallDirDialog(common::AppContext& context, QWidget* parent = nullptr);
};

class DurnakInstallDirDialog : public InstallDirDialog {
 public:
  DurnakInstallDirDialog(common::AppContext& context, QWidget* parent = nullptr);
};

}  // namespace settings
