/*
 * Tests DurnakChooser, which builds a tree of account sets from the install's DBServer directory,
 * lists the chosen set's years in the year boxes and opens one year on the context's shared
 * connection. ChooserHost places the controls in a dialog and counts the callbacks: yearOpened
 * increments opened and afterOpen records whether each open succeeded. SetUp gives Tz001 the years
 * 2012 and 2013, gives Tz002 the year 2014, and leaves a .ldb lock file beside Tz001's 2013 file.
 * The tests cover the first choice, the cross-year boxes, failed and damaged opens, taking the
 * connection back, and installs with no sets.
 */
#include "durnak/durnak_chooser.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTreeWidget>

#include "common/app_context.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"

namespace durnak {
namespace {

using fixtures::DurnakInstall;

// A window with the chooser's controls; `crossYear` adds the end-year and
// month boxes of the cross-year window.
struct ChooserHost {
  // Every widget and the chooser are parented to the dialog, which deletes them; without
  // crossYear, the three cross-year boxes stay null.
  ChooserHost(common::AppContext& context, bool crossYear) {
    tree = new QTreeWidget(&window);
    yearBox = new QComboBox(&window);
    label = new QLabel(QStringLiteral("查询账套："), &window);
    DurnakChooser::Controls controls{tree, yearBox, nullptr, nullptr, nullptr, label};
    if (crossYear) {
      controls.endYearBox = endYearBox = new QComboBox(&window);
      controls.startMonthBox = startMonthBox = new QComboBox(&window);
      controls.endMonthBox = endMonthBox = new QComboBox(&window);
      // Months 1 to 12 let tests see the chooser move the boxes to the first and last month.
      for (int m = 1; m <= 12; ++m) {
        startMonthBox->addItem(QString::number(m));
        endMonthBox->addItem(QString::number(m));
      }
    }
    // yearOpened runs only after a successful open, while afterOpen runs for every attempt.
    chooser = new DurnakChooser(context, controls,
                                {.beforeListing = {},
                                 .yearOpened = [this] { ++opened; },
                                 .afterOpen = [this](bool ok) { outcomes.push_back(ok); }},
                                &window);
  }

  // Making an item current is what makes the chooser switch sets; the text must match exactly one
  // item.
  void choose(const QString& itemText) {
    const auto items = tree->findItems(itemText, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(items.size(), 1) << itemText.toStdString();
    tree->setCurrentItem(items.first());
  }
  QStringList years(QComboBox* box) const {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
  }

  QDialog window;
  QTreeWidget* tree = nullptr;
  QComboBox* yearBox = nullptr;
  QComboBox* endYearBox = nullptr;
  QComboBox* startMonthBox = nullptr;
  QComboBox* endMonthBox = nullptr;
  QLabel* label = nullptr;
  DurnakChooser* chooser = nullptr;
  int opened = 0;
  std::vector<bool> outcomes;
};

class DurnakChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关").addAccountSet("002", "乡镇");
    install.addYear("001", 2012).account("101", "现金");
    install.addYear("001", 2013).account("101", "现金");
    install.addYear("002", 2014).account("101", "现金");
    ASSERT_TRUE(install.write());
    // The lock file does not stop the open of 2013: the first test opens it with no message.
    QFile lock(install.root() + "/DBServer/Tz001/QMERP2013.ldb");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    context.durnakInstallDir = install.installDir();
  }
  // The path in the form the connection reports it, with forward slashes.
  QString yearPath(const QString& set, int year) const {
    return install.root() + "/DBServer/" + set + "/QMERP" + QString::number(year);
  }

  DurnakInstall install;
  testsupport::ScriptedUi ui;
  common::AppContext context{ui};
};

TEST_F(DurnakChooserTest, FirstSetIsChosenAndItsLastYearOpens) {
  ChooserHost host(context, false);
  EXPECT_TRUE(host.chooser->BuildDurnakAccountSetTree());
  QTreeWidgetItem* root = host.tree->topLevelItem(0);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->text(0), "所有账套");
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->text(0), "Tz001");
  EXPECT_TRUE(root->isExpanded());

  // Years are listed in ascending order and the last one is opened.
  EXPECT_EQ(host.years(host.yearBox), QStringList({"2012", "2013"}));
  EXPECT_EQ(host.yearBox->currentText(), "2013");
  EXPECT_EQ(host.label->text(), "查询账套：Tz001");
  EXPECT_EQ(context.sharedConnection.path(), yearPath("Tz001", 2013));
  EXPECT_EQ(host.opened, 1);
  EXPECT_TRUE(ui.messages.isEmpty());

  // Choosing a year in the box re-opens; choosing another set lists its own.
  host.yearBox->setCurrentIndex(0);
  emit host.yearBox->activated(0);
  EXPECT_EQ(context.sharedConnection.path(), yearPath("Tz001", 2012));
  host.choose("Tz002");
  EXPECT_EQ(host.years(host.yearBox), QStringList({"2014"}));
  EXPECT_EQ(context.sharedConnection.path(), yearPath("Tz002", 2014));
  // Three successful opens: the first build, the year activation and the set switch.
  EXPECT_EQ(host.outcomes, std::vector<bool>({true, true, true}));
}

TEST_F(DurnakChooserTest, CrossYearBoxesSpanTheSetsYears) {
  ChooserHost host(context, true);
  host.startMonthBox->setCurrentIndex(5);
  host.chooser->BuildDurnakAccountSetTree();
  EXPECT_EQ(host.years(host.endYearBox), QStringList({"2012", "2013"}));
  EXPECT_EQ(host.yearBox->currentText(), "2012");
  EXPECT_EQ(host.endYearBox->currentText(), "2013");
  // The start month is reset from index 5 to the first month and the end month goes to the last,
  // while the start year is the set's first year.
  EXPECT_EQ(host.startMonthBox->currentIndex(), 0);
  EXPECT_EQ(host.endMonthBox->currentIndex(), 11);
  EXPECT_EQ(context.sharedConnection.path(), yearPath("Tz001", 2012));
}

TEST_F(DurnakChooserTest, FailedOpenIsToldAndLeavesNoFileOpen) {
  ChooserHost host(context, false);
  host.chooser->BuildDurnakAccountSetTree();
  ASSERT_TRUE(context.sharedConnection.isOpen());

  // The root item: no years, and the open of year 0 under DBServer fails.
  host.choose("所有账套");
  EXPECT_EQ(host.yearBox->count(), 0);
  EXPECT_EQ(host.label->text(), "查询账套：所有账套");
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_EQ(ui.messages[0], "连接失败\r\n" + install.installDir() + "DBServer\\所有账套\\QMERP0");
  EXPECT_FALSE(context.sharedConnection.isOpen());
  EXPECT_EQ(host.outcomes.back(), false);
  // The failed open does not call yearOpened, and EnsureOwnDatabase then reports false.
  EXPECT_EQ(host.opened, 1);
  EXPECT_FALSE(host.chooser->EnsureOwnDatabase());
}

TEST_F(DurnakChooserTest, ADamagedYearFileSaysWhatIsWrongWithIt) {
  QFile year(yearPath("Tz001", 2013));
  // Dropping 100 bytes leaves the file with no whole number of pages, so the open reports the
  // damage.
  ASSERT_TRUE(year.resize(year.size() - 100));  // half copied: not whole pages
  ChooserHost host(context, false);
  host.chooser->BuildDurnakAccountSetTree();
  ASSERT_EQ(ui.messages.size(), 1);
  const QStringList lines = ui.messages[0].split("\r\n");
  // The message has three lines split by "\r\n": the failure, a middle line, and the damage naming
  // the year file.
  ASSERT_EQ(lines.size(), 3) << ui.messages[0].toStdString();
  EXPECT_EQ(lines[0], "连接失败");
  EXPECT_TRUE(lines[2].startsWith("年度数据库已损坏：")) << lines[2].toStdString();
  EXPECT_TRUE(lines[2].contains("QMERP2013")) << lines[2].toStdString();
  EXPECT_FALSE(context.sharedConnection.isOpen());
}

TEST_F(DurnakChooserTest, OwnDatabaseComesBackAfterAnotherWindowMovedTheConnection) {
  ChooserHost host(context, false);
  host.chooser->BuildDurnakAccountSetTree();
  ASSERT_TRUE(context.sharedConnection.open(yearPath("Tz002", 2014)));
  // The chooser reopens its own year, Tz001 2013, after the connection was moved to Tz002.
  EXPECT_TRUE(host.chooser->EnsureOwnDatabase());
  EXPECT_EQ(context.sharedConnection.path(), yearPath("Tz001", 2013));
}

TEST_F(DurnakChooserTest, NoSetsLeaveTheRootAlone) {
  // Both a bare backslash and a missing directory give no sets; a new host is built each pass, and
  // both passes share the same message list.
  for (const QString dir : {QString("\\"), install.root() + "/missing/"}) {
    context.durnakInstallDir = dir;
    ChooserHost host(context, false);
    EXPECT_FALSE(host.chooser->BuildDurnakAccountSetTree());
    ASSERT_EQ(host.tree->topLevelItemCount(), 1);
    EXPECT_EQ(host.tree->topLevelItem(0)->childCount(), 0);
    EXPECT_TRUE(ui.messages.isEmpty());
  }
}

}  // namespace
}  // namespace durnak
