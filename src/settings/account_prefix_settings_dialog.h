// The four account-code prefixes that the report fills put in front of report
// codes, kept in tbl_system of the tool database.
#pragma once

#include <QDialog>

#include "jet/connection.h"

class QLineEdit;

namespace common {
struct AppContext;
}

namespace settings {

class AccountPrefixSettingsDialog : public QDialog {
 public:
  explicit AccountPrefixSettingsDialog(common::AppContext& context, QWidget* parent = nullptr);

  // Stores the four boxes in every row of tbl_system (inserting the row when
  // the table has none); on success sets the program-wide prefixes and closes.
  bool SavePrefixSettings();

 private:
  void LoadPrefixSettings();

  common::AppContext& context_;
  jet::Connection connection_;   // 数据库连接1
  jet::RecordSet records_;       // 记录集1
  QLineEdit* publicExpenseBox_;  // 编辑框1
  QLineEdit* fundExpenseBox_;    // 编辑框2
  QLineEdit* publicIncomeBox_;   // 编辑框3
  QLineEdit* fundIncomeBox_;     // 编辑框4
};

}  // namespace settings
