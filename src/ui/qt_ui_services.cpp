/*
 * Carries out the UI services with Qt widgets. Each message and question runs its own modal
 * QMessageBox, titled through boxTitle so that an empty title becomes the program's name. File and
 * folder choices go to QFileDialog, and documents and web addresses go to QDesktopServices.
 */
#include "ui/qt_ui_services.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace ui {

void QtUiServices::message(const QString& text, QWidget* parent, const QString& title) {
  QMessageBox box(QMessageBox::NoIcon, boxTitle(title), text, QMessageBox::Ok, parent);
  box.exec();
}

void QtUiServices::messageWithIcon(const QString& text, Icon icon, QWidget* parent) {
  // Information and Error get their Qt icons; None gets a box without one.
  const QMessageBox::Icon shown = icon == Icon::Information ? QMessageBox::Information
                                  : icon == Icon::Error     ? QMessageBox::Critical
                                                            : QMessageBox::NoIcon;
  // No title is passed here, so this box always carries the program's name.
  QMessageBox box(shown, boxTitle({}), text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtUiServices::question(const QString& text, QWidget* parent, const QString& title) {
  QMessageBox box(QMessageBox::Question, boxTitle(title), text, QMessageBox::Yes | QMessageBox::No,
                  parent);
  // Any result other than Yes, including a box closed without choosing, returns false.
  return box.exec() == QMessageBox::Yes;
}

QString QtUiServices::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtUiServices::chooseSaveFileName(QWidget* parent, const QString& caption,
                                         const QString& dir, const QString& filter,
                                         const QString& suffix) {
  QFileDialog dialog(parent, caption, dir, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(suffix);
  // Asked by saveFileName once the final name is known.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // A cancelled dialog returns an empty name, which saveFileName takes as the user giving up.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles().value(0);
}

QString QtUiServices::directory(QWidget* parent, const QString& caption, const QString& dir) {
  return QFileDialog::getExistingDirectory(parent, caption, dir);
}

bool QtUiServices::openDocument(const QString& path) {
  // fromLocalFile turns the path into a file URL, so the caller need not escape spaces or
  // non-ASCII names.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtUiServices::openUrl(const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }

int QtUiServices::runModal(QDialog& dialog) {
  // A dialog that finished while being created (it stored its setting and
  // accepted itself) is not shown.
  if (dialog.result() == QDialog::Accepted) return dialog.result();
  // Otherwise returns exec's result: Accepted or Rejected, unless the dialog sets another code.
  return dialog.exec();
}

}  // namespace ui
