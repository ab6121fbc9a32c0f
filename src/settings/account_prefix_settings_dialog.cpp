/*
 * Lets the user edit four account-code prefixes stored in tbl_system of the tool database. The
 * constructor builds four rows, each with a caption, a box and a hint, and then loads the
 * prefixes. Loading opens the tool database under the run directory, copies the first settings row
 * into the application context and fills the boxes from the context. Saving reuses that connection
 * and writes an insert or an update. Only after the statement succeeds does it copy the boxes into
 * the context and close the dialog.
 */
#include "settings/account_prefix_settings_dialog.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/app_context.h"
#include "text/sql_text.h"
#include "ui/ui_services.h"

namespace settings {
namespace {

// Ordered by 编号, so first() in the load lands on the lowest-numbered row; the save opens this
// query only to count rows.
const QString kSelectSettings = QStringLiteral("select * from tbl_system order by 编号");

}  // namespace

AccountPrefixSettingsDialog::AccountPrefixSettingsDialog(common::AppContext& context,
                                                         QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName("AccountPrefixSettingsDialog");
  setWindowTitle("会计科目前缀设置");
  setFixedSize(373, 241);

  auto* group = new QGroupBox("旬月报取数设置", this);
  group->setObjectName("分组框1");
  group->setGeometry(8, 6, 357, 176);

  // Each row ties a caption, an object name, a hint and a default text to the member pointer it
  // fills, so the loop sets all four box members before LoadPrefixSettings dereferences them.
  struct Row {
    const char* label;
    const char* box;
    const char* example;
    const char* initial;
    QLineEdit** edit;
  } rows[] = {
      {"会计账公共收入科目前缀", "编辑框3", "如40110101,前缀为401", "4001", &publicIncomeBox_},
      {"会计账基金收入科目前缀", "编辑框4", "如40510301,前缀为405", "4002", &fundIncomeBox_},
      {"会计账公共支出科目前缀", "编辑框1", "如5012010101,前缀为501", "5001", &publicExpenseBox_},
      {"会计账基金支出科目前缀", "编辑框2", "如5052120801,前缀为505", "5002", &fundExpenseBox_},
  };
  // Rows start 26 px into the group and step 36 px: the fourth sits at y = 134 and ends at 158,
  // inside the 176-high group.
  int y = 26;
  for (const Row& row : rows) {
    auto* label = new QLabel(row.label, group);
    label->setGeometry(8, y, 138, 24);
    auto* edit = new QLineEdit(row.initial, group);
    edit->setObjectName(row.box);
    edit->setGeometry(146, y, 50, 24);
    auto* example = new QLabel(row.example, group);
    example->setGeometry(200, y, 156, 24);
    *row.edit = edit;
    y += 36;
  }

  auto* save = new QPushButton("保 存", this);
  save->setObjectName("按钮1");
  save->setGeometry(90, 196, 80, 30);
  auto* back = new QPushButton("返 回", this);
  back->setObjectName("按钮2");
  back->setGeometry(204, 196, 80, 30);
  // The returned bool is dropped here; a failed save leaves the dialog open for another try.
  connect(save, &QPushButton::clicked, this, [this] { SavePrefixSettings(); });
  connect(back, &QPushButton::clicked, this, &QDialog::reject);

  // Runs last, after the boxes exist. Only a failed connection leaves the default texts in the
  // boxes.
  LoadPrefixSettings();
}

void AccountPrefixSettingsDialog::LoadPrefixSettings() {
  // A failed open returns before the boxes are touched and leaves connection_ closed, so a later
  // save takes the not-open path and reports no reason.
  if (!connection_.openToolDatabase(QDir(context_.runDirectory).filePath("Template/data.mdb"))) {
    context_.ui.message("数据库连接失败", this);
    return;
  }
  records_.bind(connection_);
  if (records_.open(kSelectSettings)) {
    // Only the first row, the one with the lowest 编号, supplies the context values.
    records_.first();
    context_.publicIncomePrefix = records_.text("会计账公共收入科目前缀");
    context_.fundIncomePrefix = records_.text("会计账基金收入科目前缀");
    context_.publicExpensePrefix = records_.text("会计账公共支出科目前缀");
    context_.fundExpensePrefix = records_.text("会计账基金支出科目前缀");
  }
  // The boxes take the context values rather than the record, so when the query fails they show
  // whatever prefixes the context already held.
  publicExpenseBox_->setText(context_.publicExpensePrefix);
  fundExpenseBox_->setText(context_.fundExpensePrefix);
  publicIncomeBox_->setText(context_.publicIncomePrefix);
  fundIncomeBox_->setText(context_.fundIncomePrefix);
  records_.close();
}

bool AccountPrefixSettingsDialog::SavePrefixSettings() {
  const QString publicExpense = publicExpenseBox_->text();
  const QString fundExpense = fundExpenseBox_->text();
  const QString publicIncome = publicIncomeBox_->text();
  const QString fundIncome = fundIncomeBox_->text();

  // stored stays false when the connection is not open, which gives the message without a second
  // line.
  bool stored = false;
  QString reason;
  if (connection_.isOpen()) {
    records_.bind(connection_);
    // An update of an empty table would store nothing: the row is inserted.
    const bool empty = records_.open(kSelectSettings) && records_.recordCount() == 0;
    records_.close();
    // Each value passes through sqlQuote; the inserted row always gets 编号 1.
    const QString statement =
        empty ? "INSERT INTO tbl_system (编号,会计账公共收入科目前缀,会计账基金收入科目前缀,"
                "会计账公共支出科目前缀,会计账基金支出科目前缀) values (1," +
                    text::sqlQuote(publicIncome) + "," + text::sqlQuote(fundIncome) + "," +
                    text::sqlQuote(publicExpense) + "," + text::sqlQuote(fundExpense) + ")"
              : "update tbl_system set 会计账公共支出科目前缀=" + text::sqlQuote(publicExpense) +
                    ",会计账基金支出科目前缀=" + text::sqlQuote(fundExpense) +
                    ",会计账公共收入科目前缀=" + text::sqlQuote(publicIncome) +
                    ",会计账基金收入科目前缀=" + text::sqlQuote(fundIncome);
    // The engine writes the file whole and renames it into place.
    stored = records_.open(statement);
    // The error of the statement's open is kept for the message below.
    reason = records_.lastError();
    records_.close();
  }
  if (!stored) {
    // The reason (a full disk, no permission, another copy writing) on a
    // second line: the save can be retried once it is dealt with.
    context_.ui.message(
        reason.isEmpty() ? QStringLiteral("设置失败!") : QStringLiteral("设置失败!\n") + reason,
        this);
    return false;
  }
  // The context changes only after the store succeeded, so a failed save leaves the program-wide
  // prefixes as they were.
  context_.publicExpensePrefix = publicExpense;
  context_.fundExpensePrefix = fundExpense;
  context_.publicIncomePrefix = publicIncome;
  context_.fundIncomePrefix = fundIncome;
  context_.ui.message("设置完成!", this);
  accept();
  return true;
}

}  // namespace settings
