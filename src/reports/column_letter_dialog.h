// The two small dialogs that ask which workbook column holds what: three
// letters for a report section, nine for the ledger-summary import. Answers
// go into the run's settings on "确定"; closing keeps the last ones.
#pragma once

#include <QDialog>
#include <vector>

class QLabel;
class QLineEdit;

namespace common {
struct AppContext;
}

namespace reports {

class ColumnLetterDialog : public QDialog {
 public:
  explicit ColumnLetterDialog(common::AppContext& context, QWidget* parent = nullptr);

  void SetColumnLetterDefaults();
  void StoreColumnLetters();

 private:
  common::AppContext& context_;
  QLabel* heading_;
  QLabel* labels_[3];
  QLineEdit* boxes_[3];
};

class ImportColumnLetterDialog : public QDialog {
 public:
  explicit ImportColumnLetterDialog(common::AppContext& context, QWidget* parent = nullptr);

  void StoreImportColumnLetters();

 private:
  common::AppContext& context_;
  std::vector<QLineEdit*> boxes_;
};

}  // namespace reports
