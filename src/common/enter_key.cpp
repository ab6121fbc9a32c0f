/*
 * Installs an event filter, parented to the control it watches so it goes when the control does,
 * that turns an Enter or Return key press into a call to the action and swallows the key.
 */
#include "common/enter_key.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace common {
namespace {

class EnterKeyFilter : public QObject {
 public:
  EnterKeyFilter(QWidget* control, std::function<void()> action)
      : QObject(control), action_(std::move(action)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Other keys pass on untouched, and other event types go to the base filter.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    action_();
    return true;
  }

 private:
  std::function<void()> action_;
};

}  // namespace

void OnEnterKey(QWidget* control, std::function<void()> action) {
  control->installEventFilter(new EnterKeyFilter(control, std::move(action)));
}

}  // namespace common
