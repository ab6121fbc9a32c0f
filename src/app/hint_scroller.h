// The status-bar hint that scrolls in from the right: one tick every 500 ms.
#pragma once

#include <QString>
#include <optional>

namespace app {

extern const QString kHintText;

// Advances the hint counter by one tick. Returns the status text to show, or
// nullopt on the tick that starts a new cycle (the text stays as it was).
// A cycle is 151 ticks: 39 leading blanks at its first tick, none from its
// 40th, then reset.
std::optional<QString> HintScroller(int& counter, const QString& hint = kHintText);

}  // namespace app
