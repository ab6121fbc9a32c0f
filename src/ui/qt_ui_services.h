// UiServices on Qt: message boxes titled with the program's name, the
// platform's file dialogs and the desktop's "open".
#pragma once

#include "ui/ui_services.h"

namespace ui {

class QtUiServices : public UiServices {
 public:
  // A message box given no title shows the program's name.
  explicit QtUiServices(QString programName = {}) : programName_(std::move(programName)) {}

  void message(const QString& text, QWidget* parent = nullptr, const QString& title = {}) override;
  void messageWithIcon(const QString& text, Icon icon, QWidget* parent = nullptr) override;
  bool question(const QString& text, QWidget* parent = nullptr, const QString& title = {}) override;
  QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                       const QString& filter) override;
  QString directory(QWidget* parent, const QString& caption, const QString& dir) override;
  bool openDocument(const QString& path) override;
  bool openUrl(const QString& url) override;
  int runModal(QDialog& dialog) override;

 protected:
  QString chooseSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                             const QString& filter, const QString& suffix) override;

 private:
  QString boxTitle(const QString& title) const { return title.isEmpty() ? programName_ : title; }

  QString programName_;
};

}  // namespace ui
