#include "common/account_combo.h"

#include "common/enter_key.h"

namespace common {

AccountCombo::AccountCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
}

void AccountCombo::searchOnEnter(std::function<void()> search) {
  setCompleter(nullptr);
  OnEnterKey(this, std::move(search));
}

void AccountCombo::showPopup() {
  if (aboutToDropDown) {
    // Refilling the list must not replace what the box shows.
    const QString shown = currentText();
    aboutToDropDown();
    setCurrentIndex(findText(shown));
    setEditText(shown);
  }
  QComboBox::showPopup();
}

}  // namespace common
