/*
 * Builds the fixed-size payee search dialog: a combo box of three search items, a text box and two
 * buttons, each placed at set coordinates. Both the find button and the Enter key in the text box
 * call SearchPayeeAccounts, which passes the chosen item's text and the typed text to the callback
 * given at construction. The exit button rejects the dialog.
 */
#include "palvex/payee_account_search_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "common/enter_key.h"
#include "palvex/ledger_window_parts.h"

namespace palvex {

PayeeAccountSearchDialog::PayeeAccountSearchDialog(
    std::function<void(const QString&, const QString&)> search, QWidget* parent)
    : QDialog(parent), search_(std::move(search)) {
  setObjectName(QStringLiteral("PayeeAccountSearchDialog"));
  setWindowTitle(QStringLiteral("银行账户查找【Palvex】"));
  setFixedSize(330, 130);

  AddLabel(this, QStringLiteral("标签1"), QStringLiteral("查询项目"), QRect(15, 15, 60, 22));
  fieldBox_ = new QComboBox(this);
  fieldBox_->setObjectName(QStringLiteral("组合框1"));
  fieldBox_->addItems(
      {QStringLiteral("单位名称"), QStringLiteral("开户银行"), QStringLiteral("银行账号")});
  fieldBox_->setGeometry(80, 14, 230, 24);
  // Index 0 makes "单位名称" the default item, so a search without changing the box looks in the unit
  // name.
  fieldBox_->setCurrentIndex(0);
  AddLabel(this, QStringLiteral("标签2"), QStringLiteral("包含内容"), QRect(15, 50, 60, 22));
  textBox_ = AddEdit(this, QStringLiteral("编辑框1"), QRect(80, 49, 230, 24));
  auto* findButton =
      AddButton(this, QStringLiteral("按钮1"), QStringLiteral("查找"), QRect(140, 88, 80, 28));
  auto* exitButton =
      AddButton(this, QStringLiteral("按钮2"), QStringLiteral("退出"), QRect(230, 88, 80, 28));

  connect(findButton, &QPushButton::clicked, this, [this] { SearchPayeeAccounts(); });
  common::OnEnterKey(textBox_, [this] { SearchPayeeAccounts(); });
  connect(exitButton, &QPushButton::clicked, this, [this] { reject(); });
}

void PayeeAccountSearchDialog::SearchPayeeAccounts() {
  // An empty callback makes a search do nothing. The dialog is not closed here, so several
  // searches can run one after another.
  if (search_) search_(fieldBox_->currentText(), textBox_->text());
}

}  // namespace palvex
