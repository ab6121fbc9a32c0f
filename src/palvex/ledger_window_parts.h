// The window building blocks, shared with the newer edition through common.
#pragma once

#include "common/ledger_window_parts.h"

namespace palvex {

using common::AddButton;
using common::AddEdit;
using common::AddLabel;
using common::AddSeparator;
using common::AddTitle;
using common::AddToolbar;
using common::PlaceOnScreen;
using common::ScreenArea;

}  // namespace palvex
