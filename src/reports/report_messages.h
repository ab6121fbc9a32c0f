// How the report tools word a failure: the fixed text the user knows first,
// the reason, when there is one, on the line below.
#pragma once

#include "ui/ui_services.h"

namespace reports {

using ui::WithReason;

}  // namespace reports
