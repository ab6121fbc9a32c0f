/*
 * Builds the two modal column-letter dialogs with fixed pixel geometry. ColumnLetterDialog starts
 * its three boxes at E, F and G, then SetColumnLetterDefaults replaces them from a table chosen by
 * context_.columnLetterSection. ImportColumnLetterDialog lays out nine label and box rows from a
 * table. In both, "确定" writes the boxes into the shared AppContext before accept(), and "关闭" only
 * rejects, so the context keeps whatever an earlier "确定" stored.
 */
#include "reports/column_letter_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/app_context.h"

namespace reports {
namespace {

// Each helper creates a child that the parent owns and deletes, gives it an object name, and
// places it at an absolute rectangle.
QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, const QRect& at) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(at);
  return label;
}

QLineEdit* addBox(QWidget* parent, const QString& name, const QString& text, const QRect& at) {
  auto* box = new QLineEdit(text, parent);
  box->setObjectName(name);
  box->setGeometry(at);
  return box;
}

QPushButton* addButton(QWidget* parent, const QString& name, const QString& text, const QRect& at) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(at);
  return button;
}

// Takes its argument by value, so the box text itself is unchanged. Only spaces are removed, so "
// F " becomes "F".
QString withoutBlanks(QString text) { return text.remove(QLatin1Char(' ')); }

}  // namespace

ColumnLetterDialog::ColumnLetterDialog(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("ColumnLetterDialog"));
  setWindowTitle(QStringLiteral("对应列名设置"));
  setModal(true);
  resize(360, 230);
  // The heading starts empty and gets text only when the section matches a row of the defaults
  // table.
  heading_ = addLabel(this, QStringLiteral("透明标签2"), {}, QRect(20, 10, 320, 24));
  const QString texts[3] = {QStringLiteral("科目编码所在列名："),
                            QStringLiteral("累计金额所在列名："),
                            QStringLiteral("本月金额所在列名：")};
  const QString designed[3] = {QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G")};
  for (int i = 0; i < 3; ++i) {
    // The rows sit at y = 45, 85 and 125, 40 pixels apart.
    const int y = 45 + i * 40;
    labels_[i] =
        addLabel(this, QStringLiteral("标签%1").arg(i + 1), texts[i], QRect(20, y, 150, 24));
    boxes_[i] =
        addBox(this, QStringLiteral("编辑框%1").arg(i + 1), designed[i], QRect(175, y, 50, 24));
  }
  // At y 125 this hint sits beside the third (month) box, which may be left empty.
  addLabel(this, QStringLiteral("透明标签1"), QStringLiteral("无须填本月数据留空"),
           QRect(232, 125, 125, 24));
  auto* ok =
      addButton(this, QStringLiteral("超级按钮1"), QStringLiteral("确定"), QRect(70, 180, 90, 30));
  auto* close =
      addButton(this, QStringLiteral("超级按钮2"), QStringLiteral("关闭"), QRect(200, 180, 90, 30));
  // The letters are stored before accept(), so they are already in the context when the caller's
  // modal run returns.
  connect(ok, &QPushButton::clicked, this, [this] {
    StoreColumnLetters();
    accept();
  });
  connect(close, &QPushButton::clicked, this, [this] { reject(); });
  // Runs after the boxes exist. context_.columnLetterSection must already be set before the dialog
  // is built.
  SetColumnLetterDefaults();
}

void ColumnLetterDialog::SetColumnLetterDefaults() {
  struct Defaults {
    const char* section;
    const char* code;
    const char* cumulative;
    const char* month;  // nullptr: the designed letter stays
  };
  // A null month keeps the designed "G". For example, "月报支出部分" gives D, F, G.
  static const Defaults table[] = {
      {"月报收入部分", "A", "C", nullptr}, {"月报支出部分", "D", "F", nullptr},
      {"旬报收入部分", "A", "D", "C"},     {"旬报支出部分", "A", "D", "C"},
      {"库存现金流月报", "B", "L", "H"},
  };
  const QString& section = context_.columnLetterSection;
  // An unmatched section leaves E, F, G and an empty heading. For example, "旬报收入部分" gives A, D, C.
  for (const Defaults& d : table) {
    if (section != QString::fromUtf8(d.section)) continue;
    heading_->setText(section + QStringLiteral("所在列设置"));
    boxes_[0]->setText(QString::fromUtf8(d.code));
    boxes_[1]->setText(QString::fromUtf8(d.cumulative));
    if (d.month) boxes_[2]->setText(QString::fromUtf8(d.month));
  }
  // For this section the second box (L) is labelled as the prior-year cumulative column and the
  // third box (H) as the current cumulative column.
  if (section == QStringLiteral("库存现金流月报")) {
    labels_[2]->setText(QStringLiteral("本期累计数的列名："));
    labels_[1]->setText(QStringLiteral("上年累计数的列名："));
  }
}

// An empty month box is stored as an empty string.
void ColumnLetterDialog::StoreColumnLetters() {
  context_.codeColumnLetter = withoutBlanks(boxes_[0]->text());
  context_.cumulativeColumnLetter = withoutBlanks(boxes_[1]->text());
  context_.monthColumnLetter = withoutBlanks(boxes_[2]->text());
}

ImportColumnLetterDialog::ImportColumnLetterDialog(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("ImportColumnLetterDialog"));
  setWindowTitle(QStringLiteral("对应列名设置"));
  setModal(true);
  struct Row {
    const char* label;
    const char* box;
    const char* letter;
  };
  // Letter B is not in the table because the name is read from the column right of the code
  // column.
  static const Row rows[] = {
      {"科目编码所在列名：", "科目编码所在列框", "A"},
      {"期初余额借方所在列名：", "期初余额借方所在列框", "C"},
      {"期初余额贷方所在列名：", "期初余额贷方所在列框", "D"},
      {"本月借方所在列名：", "本月借方所在列框", "E"},
      {"本月贷方所在列名：", "本月贷方所在列框", "F"},
      {"本月止借方累计所在列名：", "本月止借方累计所在列框", "G"},
      {"本月止贷方累计所在列名：", "本月止贷方累计所在列框", "H"},
      {"期末余额借方所在列名：", "期末余额借方所在列框", "I"},
      {"期末余额贷方所在列名：", "期末余额贷方所在列框", "J"},
  };
  // Each row is 32 pixels below the last. After nine rows y is 303, so the window is 300 by 363
  // with its buttons at y 313.
  int y = 15;
  int i = 0;
  for (const Row& row : rows) {
    addLabel(this, QStringLiteral("标签%1").arg(++i), QString::fromUtf8(row.label),
             QRect(20, y, 180, 24));
    boxes_.push_back(addBox(this, QString::fromUtf8(row.box), QString::fromUtf8(row.letter),
                            QRect(205, y, 50, 24)));
    y += 32;
  }
  resize(300, y + 60);
  auto* ok = addButton(this, QStringLiteral("超级按钮1"), QStringLiteral("确定"),
                       QRect(40, y + 10, 90, 30));
  // Closes without storing, as the other dialog's "关闭" does.
  auto* close = addButton(this, QStringLiteral("超级按钮2"), QStringLiteral("关闭"),
                          QRect(160, y + 10, 90, 30));
  connect(ok, &QPushButton::clicked, this, [this] {
    StoreImportColumnLetters();
    accept();
  });
  connect(close, &QPushButton::clicked, this, [this] { reject(); });
}

// The texts are stored raw, with blanks removed later by ColumnIndexOfLetter. The list always has
// nine entries, so after any "确定" it is non-empty.
void ImportColumnLetterDialog::StoreImportColumnLetters() {
  QStringList letters;
  for (QLineEdit* box : boxes_) letters << box->text();
  context_.importColumnLetters = letters;
}

}  // namespace reports
