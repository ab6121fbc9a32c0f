#include "common/account_combo.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace common {

AccountCombo::AccountCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // Enter is taken before the combo would choose a matching item with it.
  lineEdit()->installEventFilter(this);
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

bool AccountCombo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress && enterPressed) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      enterPressed();
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

}  // namespace common
