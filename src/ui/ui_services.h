// The only way program code talks to the person at the screen. Production uses
// QtUiServices; tests use ScriptedUi, which answers from a queue and records
// every message so a test can assert what the user was told.
#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace ui {

// How a failure is worded: the fixed text the user knows first, the reason,
// when there is one, on the line below.
inline QString WithReason(const QString& text, const QString& reason) {
  return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

class UiServices {
 public:
  virtual ~UiServices() = default;

  // A message box with the text and an OK button; no title unless one is given.
  virtual void message(const QString& text, QWidget* parent = nullptr,
                       const QString& title = {}) = 0;
  enum class Icon { None, Information, Error };
  // A message box with an icon; a services object that shows no icons falls
  // back to the plain message box.
  virtual void messageWithIcon(const QString& text, Icon icon, QWidget* parent = nullptr) {
    (void)icon;
    message(text, parent);
  }
  // A yes/no question; true for yes.
  virtual bool question(const QString& text, QWidget* parent = nullptr,
                        const QString& title = {}) = 0;
  // File dialogs; an empty result means the user cancelled.
  virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                               const QString& filter) = 0;
  // The name of a file to write: the dialog offers `suffix` (without its dot)
  // for a name typed without one, and `finalName` turns the name chosen into
  // the file that will be written (by default: ".suffix" added unless the
  // name ends in it). When that file exists the user is asked before it is
  // replaced, under its final name; "no" shows the dialog again.
  QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                       const QString& filter, const QString& suffix,
                       const std::function<QString(const QString&)>& finalName = {});
  virtual QString directory(QWidget* parent, const QString& caption, const QString& dir) = 0;
  // Asks the desktop to show a document (a saved workbook) or a web address.
  virtual bool openDocument(const QString& path) = 0;
  virtual bool openUrl(const QString& url) = 0;
  // Runs a dialog modally and returns its result code. A dialog that already
  // accepted itself while being created is not shown again.
  virtual int runModal(QDialog& dialog) = 0;

 protected:
  // The platform's save dialog alone; it does not ask about existing files,
  // since the name it returns may still change.
  virtual QString chooseSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter, const QString& suffix) = 0;
};

// name, with ".suffix" added unless it already ends in it (in any letter case).
QString WithSuffix(const QString& name, const QString& suffix);

}  // namespace ui
