// A small UiServices for the export tests: save dialogs answer from a queue
// (empty means cancelled) and every message and opened document is recorded.
#pragma once

#include <QStringList>
#include <deque>

#include "ui/ui_services.h"

namespace testsupport {

class RecordingUi : public ui::UiServices {
 public:
  std::deque<QString> saveNames;
  QStringList messages;
  QStringList opened;
  QStringList filters;

  void message(const QString& text, QWidget*, const QString&) override { messages << text; }
  bool question(const QString&, QWidget*, const QString&) override { return false; }
  QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return {};
  }
  QString saveFileName(QWidget*, const QString&, const QString&, const QString& filter) override {
    filters << filter;
    if (saveNames.empty()) return {};
    QString name = saveNames.front();
    saveNames.pop_front();
    return name;
  }
  QString directory(QWidget*, const QString&, const QString&) override { return {}; }
  bool openDocument(const QString& path) override {
    opened << path;
    return true;
  }
  bool openUrl(const QString&) override { return false; }
  int runModal(QDialog&) override { return 0; }
};

}  // namespace testsupport
