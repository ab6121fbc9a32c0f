// Enter in a box runs that box's action. The filter sits on the control that
// keeps the focus, which is where the platform delivers keys: for an editable
// combo that is the combo itself, since it hands keys on to its inner line
// edit by a direct call that no filter on the line edit ever sees.
#pragma once

#include <functional>

class QWidget;

namespace common {

// Runs action on Enter or Return (main or keypad) pressed in control, and
// takes the key, so neither the control nor its window does anything else
// with it (an editable combo would otherwise choose a matching item).
void OnEnterKey(QWidget* control, std::function<void()> action);

}  // namespace common
