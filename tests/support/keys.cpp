#include "support/keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace testsupport {
namespace {

// The widget the window's keys go to; a failure when the window has none.
QWidget* KeyTarget(QWidget& window) {
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != window.window()) {
    ADD_FAILURE() << "no focus widget in " << window.objectName().toStdString();
    return nullptr;
  }
  return target;
}

}  // namespace

bool FocusOn(QWidget* control) {
  QWidget* window = control->window();
  if (!window->isVisible()) window->show();
  QApplication::setActiveWindow(window);
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) {
    ADD_FAILURE() << "window not active: " << window->objectName().toStdString();
    return false;
  }
  control->setFocus(Qt::MouseFocusReason);
  QWidget* focus = QApplication::focusWidget();
  // A control may hand its focus to a proxy (a combo's inner line edit to the combo).
  QWidget* expected = control;
  while (expected->focusProxy()) expected = expected->focusProxy();
  if (focus != expected) {
    ADD_FAILURE() << "focus not on " << control->objectName().toStdString();
    return false;
  }
  return true;
}

void TypeText(QWidget& window, const QString& text) {
  for (const QChar c : text) {
    QWidget* target = KeyTarget(window);
    if (!target) return;
    if (c.unicode() < 0x80)
      QTest::keyClick(target, c.toLatin1());
    else  // typed through an input method: a key event carrying the text
      QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

void PressKey(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  if (QWidget* target = KeyTarget(window)) QTest::keyClick(target, key, modifiers);
}

void TypeInto(QWidget* control, const QString& text) {
  if (!FocusOn(control)) return;
  QWidget& window = *control->window();
  PressKey(window, Qt::Key_A, Qt::ControlModifier);
  PressKey(window, Qt::Key_Delete);
  TypeText(window, text);
}

void TypeAndEnter(QWidget* control, const QString& text) {
  TypeInto(control, text);
  PressKey(*control->window(), Qt::Key_Return);
}

}  // namespace testsupport
