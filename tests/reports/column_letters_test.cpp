/*
 * Tests the helpers that turn a column letter into a zero-based index and cell text into amounts,
 * and the two dialogs that write column letters into AppContext. Each time ColumnLetterDialog
 * opens, it shows defaults chosen by context.columnLetterSection, and it stores the letters only
 * on 超级按钮1. ImportColumnLetterDialog does the same for nine letters.
 */
#include "reports/column_letters.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/app_context.h"
#include "reports/column_letter_dialog.h"
#include "support/scripted_ui.h"

using namespace reports;

TEST(ColumnLetters, LetterToColumn) {
  const struct {
    const char* letter;
    int column;
  } cases[] = {{"A", 0},   {"a", 0}, {" c ", 2}, {"Z", 25}, {"AB", 0},
               {"AC", -1}, {"", -1}, {"  ", -1}, {"1", -1}, {"甲", -1}};
  // A single Latin letter in either case, with spaces around it, gives its index; blank, digit and
  // non-Latin input gives -1.
  for (const auto& c : cases)
    EXPECT_EQ(ColumnIndexOfLetter(QString::fromUtf8(c.letter)), c.column) << c.letter;
}

TEST(ColumnLetters, NumbersAndScaling) {
  EXPECT_EQ(LeadingNumber("10101"), 10101);
  EXPECT_EQ(LeadingNumber(" 203 教育"), 203);
  EXPECT_EQ(LeadingNumber("-12.5x"), -12.5);
  EXPECT_EQ(LeadingNumber("合计"), 0);
  EXPECT_EQ(LeadingNumber(""), 0);
  // Thousands separators are dropped before the text is read as a number.
  EXPECT_EQ(AmountOfCell("1,234.50"), 1234.5);
  EXPECT_EQ(AmountOfCell("-1,000"), -1000);
  // Amounts are rounded half away from zero to units of ten thousand: 15000 is 1.5 and becomes 2,
  // 14999 is 1.4999 and becomes 1, and -15000 becomes -2.
  EXPECT_EQ(ScaleToTenThousand(15000), 2);
  EXPECT_EQ(ScaleToTenThousand(14999), 1);
  EXPECT_EQ(ScaleToTenThousand(4999), 0);
  EXPECT_EQ(ScaleToTenThousand(-15000), -2);
}

namespace {

// ui comes first so that context can bind to it when it is built.
struct Env {
  testsupport::ScriptedUi ui;
  common::AppContext context{ui};
};

QLineEdit* box(QDialog& d, const QString& name) { return d.findChild<QLineEdit*>(name); }

}  // namespace

TEST(ColumnLetterDialog, DefaultsBySection) {
  const struct {
    const char* section;
    const char* heading;
    const char* letters[3];
  } cases[] = {
      {"月报收入部分", "月报收入部分所在列设置", {"A", "C", "G"}},
      {"月报支出部分", "月报支出部分所在列设置", {"D", "F", "G"}},
      {"旬报收入部分", "旬报收入部分所在列设置", {"A", "D", "C"}},
      {"旬报支出部分", "旬报支出部分所在列设置", {"A", "D", "C"}},
      {"库存现金流月报", "库存现金流月报所在列设置", {"B", "L", "H"}},
  };
  for (const auto& c : cases) {
    Env env;
    env.context.columnLetterSection = QString::fromUtf8(c.section);
    ColumnLetterDialog dialog(env.context);
    EXPECT_EQ(dialog.windowTitle(), "对应列名设置");
    EXPECT_EQ(dialog.findChild<QLabel*>("透明标签2")->text(), QString::fromUtf8(c.heading));
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(box(dialog, QString("编辑框%1").arg(i + 1))->text(), c.letters[i]) << c.section;
  }
  Env env;
  env.context.columnLetterSection = "库存现金流月报";
  ColumnLetterDialog cash(env.context);
  // For the cash-flow section, box 2 is the prior-year column and box 3 the current-period one,
  // matching its defaults L and H.
  EXPECT_EQ(cash.findChild<QLabel*>("标签2")->text(), "上年累计数的列名：");
  EXPECT_EQ(cash.findChild<QLabel*>("标签3")->text(), "本期累计数的列名：");
}

TEST(ColumnLetterDialog, OkStoresWithoutBlanksAndCloseKeepsLast) {
  Env env;
  env.context.columnLetterSection = "月报收入部分";
  {
    ColumnLetterDialog dialog(env.context);
    // 超级按钮2 closes the dialog without storing anything.
    dialog.findChild<QPushButton*>("超级按钮2")->click();
  }
  // Closed before any "确定": nothing is known.
  EXPECT_EQ(env.context.codeColumnLetter, "");
  {
    ColumnLetterDialog dialog(env.context);
    box(dialog, "编辑框1")->setText(" c ");
    box(dialog, "编辑框3")->setText("");
    dialog.findChild<QPushButton*>("超级按钮1")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // OK trims the code letter but keeps its case, and a box left empty is stored as empty.
  EXPECT_EQ(env.context.codeColumnLetter, "c");
  EXPECT_EQ(env.context.cumulativeColumnLetter, "C");
  EXPECT_EQ(env.context.monthColumnLetter, "");
  env.context.columnLetterSection = "月报支出部分";
  {
    ColumnLetterDialog dialog(env.context);
    EXPECT_EQ(box(dialog, "编辑框1")->text(), "D");  // defaults again, not the last entry
    dialog.findChild<QPushButton*>("超级按钮2")->click();
  }
  EXPECT_EQ(env.context.codeColumnLetter, "c");
}

TEST(ImportColumnLetterDialog, StoresNineLettersAsTheyStand) {
  Env env;
  ImportColumnLetterDialog dialog(env.context);
  EXPECT_EQ(box(dialog, "期末余额贷方所在列框")->text(), "J");
  box(dialog, "科目编码所在列框")->setText(" B");
  dialog.findChild<QPushButton*>("超级按钮1")->click();
  // Unlike ColumnLetterDialog, the nine letters are stored as typed, leading space included.
  EXPECT_EQ(env.context.importColumnLetters,
            QStringList({" B", "C", "D", "E", "F", "G", "H", "I", "J"}));

  ImportColumnLetterDialog again(env.context);
  // Reopening shows the defaults again, and closing with 超级按钮2 keeps the stored list.
  EXPECT_EQ(box(again, "科目编码所在列框")->text(), "A");
  again.findChild<QPushButton*>("超级按钮2")->click();
  EXPECT_EQ(env.context.importColumnLetters.first(), " B");
}
