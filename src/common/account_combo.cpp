#include "common/account_combo.h"

#include <QLineEdit>

#include "common/enter_key.h"

namespace common {

AccountCombo::AccountCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // Leaving the box with an item's text typed would choose that item, and so
  // build its ledger, just before the click that took the focus builds it
  // again. Only a choice from the list or Enter acts; leaving does nothing.
  disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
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
