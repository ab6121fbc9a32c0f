// The only way program code talks to the person at the screen. Production uses
// QtUiServices; tests use ScriptedUi, which answers from a queue and records
// every message so a test can assert what the user was told.
#pragma once

#include <QString>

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
  virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                               const QString& filter) = 0;
  virtual QString directory(QWidget* parent, const QString& caption, const QString& dir) = 0;
  // Asks the desktop to show a document (a saved workbook) or a web address.
  virtual bool openDocument(const QString& path) = 0;
  virtual bool openUrl(const QString& url) = 0;
  // Runs a dialog modally and returns its result code. A dialog that already
  // accepted itself while being created is not shown again.
  virtual int runModal(QDialog& dialog) = 0;
};

}  // namespace ui
