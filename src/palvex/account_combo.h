// The ledgers' account combo, shared with the newer edition through common.
#pragma once

#include "common/account_combo.h"

namespace palvex {

class AccountCombo : public common::AccountCombo {
 public:
  using common::AccountCombo::AccountCombo;
};

}  // namespace palvex
