// The ledgers' account combo: editable, so the picker and a search can put an
// account text into it, and it tells its window before the list drops down
// (to refill it).
#pragma once

#include <QComboBox>
#include <functional>

namespace common {

class AccountCombo : public QComboBox {
 public:
  explicit AccountCombo(QWidget* parent = nullptr);

  std::function<void()> aboutToDropDown;

  // Enter searches the text as typed: no completion fills it out first, and
  // the combo does not choose an item with the key.
  void searchOnEnter(std::function<void()> search);

  void showPopup() override;
};

}  // namespace common
