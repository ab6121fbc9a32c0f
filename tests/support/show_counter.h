// Counts how often a widget is shown: a window's fill shows its progress bar
// once for as long as it runs, so this counts the fills one action starts.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace testsupport {

class ShowCounter : public QObject {
 public:
  explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
  int shows = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shows;
    return false;
  }
};

}  // namespace testsupport
