// Keys as a person's keys arrive: the window is shown and active, a control
// takes the focus as a click on it would give it, and every key goes to the
// window's focus widget, the one the platform delivers keys to. A key that
// does nothing where a user presses it then does nothing in the test either.
#pragma once

#include <QString>
#include <Qt>

class QWidget;

namespace testsupport {

// Shows and activates the control's window and gives the control the focus.
// Returns false (and fails the test) when the keys would not reach it.
bool FocusOn(QWidget* control);
// Types text, character by character, into the window's focus widget.
void TypeText(QWidget& window, const QString& text);
// Presses and releases one key on the window's focus widget.
void PressKey(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// FocusOn(control), then its text replaced by typing (select all, delete, type).
void TypeInto(QWidget* control, const QString& text);
// TypeInto, then Enter.
void TypeAndEnter(QWidget* control, const QString& text);

}  // namespace testsupport
