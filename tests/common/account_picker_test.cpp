/*
 * Exercises the account picker: loading a chart of accounts into a grid, searching it by name, and
 * the modal dialog that writes the chosen account into its parent window. Before each test the
 * fixture writes an install with one account set and a 2013 year of five accounts, opens the
 * shared connection on that year's database and prepares the grid. Dialog tests set the context's
 * edition and caller before building the dialog. They drive it inside the callback given to
 * ScriptedUi::onModal, which returns the dialog's result. The context's pickerLastHit lets a later
 * opening continue the search where an earlier one stopped.
 */
#include "common/account_picker.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "common/account_picker_dialog.h"
#include "common/app_context.h"
#include "grid/grid_model.h"
#include "support/fixtures.h"
#include "support/keys.h"
#include "support/scripted_ui.h"

namespace common {
namespace {

class AccountPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关");
    // With the header these make six rows, and 现金 occurs in the names of rows 1, 2, 3 and 5 but
    // not row 4 (银行存款); every search expectation below follows from that.
    install.addYear("001", 2013)
        .account("0101", "库存现金")
        .account("101", "现金")
        .account("10101", "零用现金")
        .account("102", "银行存款")
        .account("201", "应缴现金款");
    ASSERT_TRUE(install.write());
    ASSERT_TRUE(context.sharedConnection.open(install.root() + "/TZ001/ZW2013.MDB", "QWZP"));
    // This must run before any load: the header row it gives the grid is the row 0 the tests read
    // as 科目编码.
    AccountPicker::SetUpPickerGrid(grid);
  }

  fixtures::PalvexInstall install;
  testsupport::ScriptedUi ui;
  AppContext context{ui};
  grid::GridModel grid;
};

TEST_F(AccountPickerTest, ListsTheWholeChartAndFindsByName) {
  AccountPicker::LoadPalvexAccounts(context.sharedConnection, grid);
  ASSERT_EQ(grid.rowCount(), 6);
  EXPECT_EQ(grid.cellText(0, 0), "科目编码");
  EXPECT_EQ(grid.cellText(1, 0), "0101");
  EXPECT_EQ(grid.cellText(3, 1), "零用现金");
  // Column 2 holds the level, 2 for the five-digit code 10101 that sits under 101.
  EXPECT_EQ(grid.cellText(3, 2), "2");
  // The search starts at the given row and includes it. From 1 it stops at row 1, from 2 at row 2,
  // and from 5 at row 5; from 6, past the last row, it returns -1.
  EXPECT_EQ(AccountPicker::FindAccount(grid, "现金", 1), 1);
  EXPECT_EQ(AccountPicker::FindAccount(grid, "现金", 2), 2);
  EXPECT_EQ(AccountPicker::FindAccount(grid, "现金", 5), 5);
  EXPECT_EQ(AccountPicker::FindAccount(grid, "现金", 6), -1);
  // 101 is row 2's code, but only names are searched, so there is no hit.
  EXPECT_EQ(AccountPicker::FindAccount(grid, "101", 1), -1);  // names only
  // A failed read (the Durnak chart is not in this file) leaves the header.
  AccountPicker::LoadDurnakAccounts(context.sharedConnection, grid);
  EXPECT_EQ(grid.rowCount(), 1);
}

// A stand-in for a ledger window that receives the pick.
struct Caller {
  // The picker writes into these two children of its parent; the tests read the pick back from
  // them.
  explicit Caller(const QString& name) {
    window.setObjectName(name);
    combo = new QComboBox(&window);
    combo->setObjectName("组合框1");
    combo->setEditable(true);
    code = new QLineEdit(&window);
    code->setObjectName("科目编码框");
  }
  QDialog window;
  QComboBox* combo;
  QLineEdit* code;
};

// ASSERT_TRUE in this void helper ends only the helper, so a missing button shows as a failure
// naming the button while the test runs on.
void Click(QDialog& dialog, const char* name) {
  auto* button = dialog.findChild<QPushButton*>(QString::fromUtf8(name));
  ASSERT_TRUE(button) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}

TEST_F(AccountPickerTest, FindNextAcrossOpeningsAndConfirm) {
  Caller caller("DetailLedgerWindow");
  context.pickerEdition = "Palvex";
  context.pickerCaller = "明细账";
  // Set inside the modal callback and checked after the dialog is destroyed.
  int cursor = -1;
  ui.onModal([&](QDialog& dialog) {
    auto& picker = static_cast<AccountPickerDialog&>(dialog);
    EXPECT_EQ(picker.windowTitle(), "会计科目");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return picker.grid().rowCount() == 6; }));  // loaded once on screen
    // Enter searches from the first data row, so the hit is row 1, 库存现金.
    testsupport::TypeAndEnter(picker.findChild<QLineEdit*>("编辑框1"), "现金");
    EXPECT_EQ(picker.grid().cursorRow(), 1);
    // Each click finds the next match after the cursor: 1 goes to 2, then 2 goes to 3.
    Click(dialog, "显示所有按钮");
    Click(dialog, "显示所有按钮");
    cursor = picker.grid().cursorRow();
    picker.findChild<QLineEdit*>("编辑框1")->setText("没有");
    Click(dialog, "高级查询按钮");  // found nowhere: the cursor stays
    EXPECT_EQ(picker.grid().cursorRow(), cursor);
    // Rejecting closes the dialog without writing anything to the caller.
    return QDialog::Rejected;
  });
  {
    AccountPickerDialog picker(context, &caller.window);
    ui.runModal(picker);
  }
  EXPECT_EQ(cursor, 3);
  EXPECT_EQ(context.pickerLastHit, 3);
  EXPECT_EQ(caller.combo->currentText(), "");  // "返  回" writes nothing

  ui.onModal([&](QDialog& dialog) {
    auto& picker = static_cast<AccountPickerDialog&>(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker.grid().rowCount() == 6; }));
    picker.findChild<QLineEdit*>("编辑框1")->setText("现金");
    // The search resumes after row 3, skips row 4 and stops at row 5, 应缴现金款.
    Click(dialog, "显示所有按钮");  // continues after the earlier opening's hit
    cursor = picker.grid().cursorRow();
    // 按钮1 confirms the pick, so result() reports Accepted.
    Click(dialog, "按钮1");
    return dialog.result();
  });
  {
    AccountPickerDialog picker(context, &caller.window);
    EXPECT_EQ(ui.runModal(picker), QDialog::Accepted);
  }
  EXPECT_EQ(cursor, 5);
  // The combo gets code, two spaces, then name; the code box gets the code alone.
  EXPECT_EQ(caller.combo->currentText(), "201  应缴现金款");
  EXPECT_EQ(caller.code->text(), "201");
}

TEST_F(AccountPickerTest, LeadingZerosLeaveTheCodeBox) {
  Caller caller("GeneralLedgerWindow");
  context.pickerEdition = "Palvex";
  context.pickerCaller = "总账";
  ui.onModal([&](QDialog& dialog) {
    auto& picker = static_cast<AccountPickerDialog&>(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker.grid().rowCount() == 6; }));
    picker.grid().setCursor(1, 0);
    Click(dialog, "按钮1");
    return dialog.result();
  });
  AccountPickerDialog picker(context, &caller.window);
  ui.runModal(picker);
  EXPECT_EQ(caller.combo->currentText(), "0101  库存现金");
  // The combo keeps 0101 as shown, but the code box drops the leading zero.
  EXPECT_EQ(caller.code->text(), "101");
}

TEST_F(AccountPickerTest, NewerEditionChartGoesToItsCrossYearLedger) {
  fixtures::DurnakInstall durnak;
  durnak.addAccountSet("001", "单位");
  auto& year = durnak.addYear("001", 2020).account("1001", "库存现金").account("100101", "零钱");
  ASSERT_TRUE(durnak.write());
  jet::Connection connection;
  ASSERT_TRUE(connection.open(year.path()));
  AccountPicker::LoadDurnakAccounts(connection, grid);
  ASSERT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(grid.cellText(2, 0), "100101");
  // 100101 sits under 1001, hence level 2.
  EXPECT_EQ(grid.cellText(2, 2), "2");

  Caller caller("DurnakCrossYearLedgerWindow");
  context.pickerEdition = "Durnak";
  // This caller text is the general ledger's, yet the pick still lands in the window passed as
  // parent.
  context.pickerCaller = "总账";  // the edition alone names the receiver
  // The dialog loads from the shared connection, so it must point at the Durnak year for the
  // three-row wait below.
  ASSERT_TRUE(context.sharedConnection.open(connection.path()));
  ui.onModal([&](QDialog& dialog) {
    auto& picker = static_cast<AccountPickerDialog&>(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker.grid().rowCount() == 3; }));
    // The cursor is in the name column, yet the row's code is what gets written.
    picker.grid().setCursor(2, 1);
    Click(dialog, "按钮1");
    return dialog.result();
  });
  AccountPickerDialog picker(context, &caller.window);
  ui.runModal(picker);
  EXPECT_EQ(caller.combo->currentText(), "100101  零钱");
  EXPECT_EQ(caller.code->text(), "100101");
}

}  // namespace
}  // namespace common
