// A UiServices for tests: every answer comes from a queue the test fills
// beforehand, and everything shown to the user is recorded so a test can
// assert what the user was told. An empty queue answers "no" / cancel.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "ui/ui_services.h"

namespace testsupport {

class ScriptedUi : public ui::UiServices {
 public:
  // Answers, consumed front first.
  std::deque<bool> questionAnswers;
  std::deque<QString> fileNames;    // openFileName and saveFileName, as typed
  std::deque<QString> directories;  // directory
  // For runModal: either a plain result code or an action that works the
  // dialog (fills boxes, clicks buttons) and returns its result code. When
  // the queue is empty the dialog is merely shown and rejected.
  std::deque<std::function<int(QDialog&)>> modalActions;

  // Records.
  QStringList messages;
  QStringList questions;
  QStringList fileDialogCaptions;
  QStringList fileDialogFilters;
  QStringList openedDocuments;
  QStringList openedUrls;
  QStringList modalDialogs;  // objectName (or class name) of each dialog run

  void answer(bool yes) { questionAnswers.push_back(yes); }
  void chooseFile(const QString& path) { fileNames.push_back(path); }
  void chooseDirectory(const QString& path) { directories.push_back(path); }
  void onModal(std::function<int(QDialog&)> action) { modalActions.push_back(std::move(action)); }
  void modalResult(int code);
  // The first line of each message: the fixed text, without the reason below it.
  QStringList messageHeads() const;

  void message(const QString& text, QWidget* parent = nullptr, const QString& title = {}) override;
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
  QString nextFileName(const QString& caption, const QString& filter);
};

}  // namespace testsupport
