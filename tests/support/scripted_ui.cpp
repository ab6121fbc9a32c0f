/*
 * Implements the test UiServices. Each prompt records what it was asked and answers from the front
 * of its queue, and an empty queue means no or cancel. openFileName and chooseSaveFileName share
 * one name queue and the caption and filter records, while directory shares only the caption
 * record. runModal shows the dialog without a nested event loop, lets the next queued action work
 * it, and then closes it with that result.
 */
#include "support/scripted_ui.h"

#include <QDialog>

namespace testsupport {

void ScriptedUi::modalResult(int code) {
  // A plain code becomes an action that ignores the dialog, so both kinds share one queue and keep
  // their order.
  modalActions.push_back([code](QDialog&) { return code; });
}

void ScriptedUi::message(const QString& text, QWidget*, const QString&) { messages << text; }

bool ScriptedUi::question(const QString& text, QWidget*, const QString&) {
  questions << text;
  if (questionAnswers.empty()) return false;
  bool yes = questionAnswers.front();
  questionAnswers.pop_front();
  return yes;
}

QStringList ScriptedUi::messageHeads() const {
  QStringList heads;
  // Section 0 is the text before the first newline, or the whole message when it has none.
  for (const QString& m : messages) heads << m.section(QLatin1Char('\n'), 0, 0);
  return heads;
}

QString ScriptedUi::nextFileName(const QString& caption, const QString& filter) {
  fileDialogCaptions << caption;
  fileDialogFilters << filter;
  if (fileNames.empty()) return {};
  QString name = fileNames.front();
  fileNames.pop_front();
  return name;
}

QString ScriptedUi::openFileName(QWidget*, const QString& caption, const QString&,
                                 const QString& filter) {
  return nextFileName(caption, filter);
}

QString ScriptedUi::chooseSaveFileName(QWidget*, const QString& caption, const QString&,
                                       const QString& filter, const QString&) {
  return nextFileName(caption, filter);
}

QString ScriptedUi::directory(QWidget*, const QString& caption, const QString&) {
  fileDialogCaptions << caption;
  if (directories.empty()) return {};
  QString dir = directories.front();
  directories.pop_front();
  return dir;
}

bool ScriptedUi::openDocument(const QString& path) {
  openedDocuments << path;
  return true;
}

bool ScriptedUi::openUrl(const QString& url) {
  openedUrls << url;
  return true;
}

int ScriptedUi::runModal(QDialog& dialog) {
  // The object name is used when set, otherwise the class name, so every run leaves a recognisable
  // record.
  modalDialogs << (dialog.objectName().isEmpty()
                       ? QString::fromLatin1(dialog.metaObject()->className())
                       : dialog.objectName());
  // A dialog that finished while being created is not shown again.
  if (dialog.result() == QDialog::Accepted) return dialog.result();
  // Shown, not exec'd: the dialog lays itself out as on screen, and the
  // scripted action plays the person without a nested event loop.
  dialog.show();
  // With no action queued the dialog is rejected.
  int result = QDialog::Rejected;
  if (!modalActions.empty()) {
    auto action = std::move(modalActions.front());
    modalActions.pop_front();
    result = action(dialog);
  }
  // An action may already have closed the dialog, for example by clicking a button that accepts.
  // done() is called only on a dialog still open, so that earlier result stands.
  if (dialog.isVisible()) dialog.done(result);
  return dialog.result();
}

}  // namespace testsupport
