// The ledgers' account combo: editable, so the picker and a search can put an
// account text into it, and it tells its window before the list drops down
// (to refill it) and when Enter is pressed in it.
#pragma once

#include <QComboBox>
#include <functional>

namespace common {

class AccountCombo : public QComboBox {
 public:
  explicit AccountCombo(QWidget* parent = nullptr);

  std::function<void()> aboutToDropDown;
  std::function<void()> enterPressed;

  void showPopup() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace common
