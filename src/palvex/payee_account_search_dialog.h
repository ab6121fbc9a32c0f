// The payee search: which field to look in and the text it must contain. Each
// "查找" lists the hits in the payee window's grid; the dialog stays open.
#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;

namespace palvex {

class PayeeAccountSearchDialog : public QDialog {
 public:
  // search receives the chosen item ("单位名称", "开户银行", "银行账号") and the text.
  PayeeAccountSearchDialog(std::function<void(const QString&, const QString&)> search,
                           QWidget* parent = nullptr);

  void SearchPayeeAccounts();

 private:
  std::function<void(const QString&, const QString&)> search_;
  QComboBox* fieldBox_ = nullptr;
  QLineEdit* textBox_ = nullptr;
};

}  // namespace palvex
