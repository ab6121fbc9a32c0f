/*
 * Tests the start window against a ScriptedUi that records messages, modal dialog names and opened
 * URLs instead of showing them. Each test builds its own Env: a temporary run directory that holds
 * GBK-encoded INI files and, where needed, the tool database. Constructing the window runs its
 * initialisation, which reads the INI files and opens the database. The tests then check the
 * recorded side effects, the layout, the navigation labels and the wiring of every page button.
 * The HintScroller tests check the 151-tick cycle of the status-bar hint, first as a free function
 * over a caller-owned counter and then through the window's timer.
 */
#include "app/start_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>

#include "app/hint_scroller.h"
#include "app/instructions_window.h"
#include "common/app_context.h"
#include "platform/gbk.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"

using testsupport::ScriptedUi;

namespace {

// Install directories end in the native separator, so an INI section without the key leaves only
// the separator.
const QString kSep = QDir::separator();
const QString kFirstRun = "第一次使用，请选择设置Orvessa安装目录！";
// Recorded each time initialisation finds no Template/data.mdb under the run directory.
const QString kNoDatabase = "数据库连接失败";

// Members are initialised in declaration order, so ui must stay above context, which takes it by
// reference; dir comes first so the constructor body can use its path.
struct Env {
  QTemporaryDir dir;
  ScriptedUi ui;
  common::AppContext context{ui};
  Env() { context.runDirectory = dir.path() + "/"; }
  // INI text is written as GBK bytes with CRLF line ends from the callers, the form the window is
  // expected to read.
  void writeIni(const QString& name, const QString& text) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(platform::toGbk(text));
  }
  void writePalvexIni() {
    writeIni("palvex.ini", "[Orvessa安装目录设置]\r\n安装目录=D:\\Acct\r\n");
  }
};

// The selected navigation label shows red and the others teal, and the colour is read from the
// label's WindowText palette role.
QColor textColour(app::StartWindow& w, const char* label) {
  return w.findChild<QLabel*>(label)->palette().color(QPalette::WindowText);
}

const QColor kRed(255, 0, 0);
const QColor kTeal(0, 128, 128);

}  // namespace

TEST(StartWindow, FirstRunStoresTheProgramDirectory) {
  Env env;
  app::StartWindow window(env.context);
  // The dialog finds no INI file, stores the run directory and closes; the
  // start window has meanwhile been initialised a second time.
  EXPECT_EQ(env.ui.messages,
            QStringList({kFirstRun, "设置成功，请重新运行软件！", kNoDatabase, kNoDatabase}));
  EXPECT_EQ(env.ui.modalDialogs, QStringList({"PalvexInstallDirDialog"}));
  // The first-run dialog stores the run directory as an absolute path in native separators with a
  // trailing separator.
  EXPECT_EQ(env.context.palvexInstallDir,
            QDir::toNativeSeparators(QDir(env.dir.path()).absolutePath()) + kSep);
  EXPECT_EQ(env.context.durnakInstallDir, kSep);  // no durnak.ini: not reported
  EXPECT_TRUE(QFile::exists(env.dir.filePath("palvex.ini")));

  // The next start finds the setting.
  ScriptedUi ui2;
  // A fresh context on the same run directory acts as a restart; palvex.ini now exists, so only
  // the database failure is reported, once.
  common::AppContext context2(ui2);
  context2.runDirectory = env.context.runDirectory;
  app::StartWindow again(context2);
  EXPECT_EQ(ui2.messages, QStringList({kNoDatabase}));
  EXPECT_EQ(context2.palvexInstallDir, env.context.palvexInstallDir);
}

TEST(StartWindow, ReadsInstallDirectoriesFromIniFiles) {
  struct Case {
    const char* palvexIni;
    bool firstRunMessage;
    QString palvexDir;
  } cases[] = {
      {"[Orvessa安装目录设置]\r\n安装目录=D:\\Acct\r\n", false, "D:\\Acct" + kSep},
      {"[Orvessa安装目录设置]\r\n备注=x\r\n", false, kSep},          // section without the key
      {"[orvessa安装目录设置]\r\n安装目录=D:\\Acct\r\n", true, ""},  // letter case differs
  };
  // Each case gets its own Env so no INI file carries over; the third case shows the section name
  // is matched with its letter case, which sends the window down the first-run path.
  for (const Case& c : cases) {
    Env env;
    env.writeIni("palvex.ini", c.palvexIni);
    env.writeIni("durnak.ini", "[VantoroDurnak安装目录设置]\r\n安装目录=E:\\QM\r\n");
    app::StartWindow window(env.context);
    EXPECT_EQ(env.ui.messages.contains(kFirstRun), c.firstRunMessage) << c.palvexIni;
    // On the first-run path the dialog sets the directory itself, so it is only compared when the
    // INI was read.
    if (!c.firstRunMessage) EXPECT_EQ(env.context.palvexInstallDir, c.palvexDir) << c.palvexIni;
    // durnak.ini is read independently of whether palvex.ini was accepted.
    EXPECT_EQ(env.context.durnakInstallDir, "E:\\QM" + kSep);
  }
}

TEST(StartWindow, LayoutAndNavigationLabels) {
  Env env;
  env.writePalvexIni();
  app::StartWindow window(env.context);
  window.show();
  EXPECT_EQ(window.size(), QSize(680, 532));
  auto* pages = window.findChild<QTabWidget*>("高级选择夹1");
  ASSERT_TRUE(pages);
  // The tab widget starts at 180,83 and takes the rest of the window less 30 pixels at the bottom:
  // 680-180 = 500 wide and 532-83-30 = 419 high.
  EXPECT_EQ(pages->geometry(), QRect(180, 83, 680 - 180, 532 - 83 - 30));
  QStringList titles;
  for (int i = 0; i < pages->count(); ++i) titles << pages->tabText(i);
  EXPECT_EQ(titles, QStringList({"基础设置", "业务管理", "常用工具", "帮助"}));
  EXPECT_EQ(window.findChild<QLabel*>("透明标签6")->text(), "版本号:V20170522");
  auto* tray = window.findChild<QSystemTrayIcon*>();
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->toolTip(), "Orvessa增强工具");
  EXPECT_EQ(tray->icon().availableSizes().value(0), QSize(32, 32));
  // The window opens on page 1 with its label, 透明标签2, in red.
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_EQ(textColour(window, "透明标签2"), kRed);

  const char* labels[] = {"透明标签1", "透明标签2", "透明标签3", "透明标签4"};
  const char* texts[] = {"参数设置", "Palvex工具", "Durnak工具", "帮助手册"};
  // The order 3,1,0,2 changes the page on every click, so each step must move both the page index
  // and the red colour; the label texts never change.
  for (int pressed : {3, 1, 0, 2}) {
    QTest::mouseClick(window.findChild<QLabel*>(labels[pressed]), Qt::LeftButton);
    EXPECT_EQ(pages->currentIndex(), pressed);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(window.findChild<QLabel*>(labels[i])->text(), texts[i]);
      EXPECT_EQ(textColour(window, labels[i]), i == pressed ? kRed : kTeal) << pressed << i;
    }
  }

  // A second run resets size, page and colours.
  window.resize(900, 700);
  // InitStartWindow is public and can run again on a live window, restoring size, page and
  // colours.
  window.InitStartWindow();
  EXPECT_EQ(window.size(), QSize(680, 532));
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_EQ(textColour(window, "透明标签2"), kRed);
  EXPECT_EQ(textColour(window, "透明标签3"), kTeal);
}

TEST(StartWindow, PageButtonsAndWhatTheyOpen) {
  Env env;
  env.writePalvexIni();
  app::StartWindow window(env.context);
  window.show();
  env.ui.messages.clear();

  struct Button {
    const char* control;
    const char* caption;
    bool visible;
  } buttons[] = {
      {"商品库钮", "系统参数配置", true},
      {"按钮1", "横幅设置", false},
      {"基本信息", "Palvex安装目录", true},
      {"常用信息", "Durnak安装目录", true},
      {"客户信息", "客户信息", false},
      {"用户管理", "用户管理", false},
      {"出纳支付1", "拨款凭证速查", true},
      {"现支汇总按钮1", "工作日志管理", true},
      {"现支汇总按钮2", "银行账户查看", true},
      {"流程核算勾稽表2", "明 细 账", true},
      {"收汇水单4", "跨年度明细账", true},
      {"报表设置2", "资产负债表", true},
      {"余款计算3", "总   账", true},
      {"余款计算2", "科目汇总表", true},
      {"收汇水单3", "记账凭证摘要查询", true},
      {"现支汇总按钮4", "小企业报表", true},
      {"按钮2", "", false},
      {"出纳支付3", "批量打印明细账", false},
      {"出纳支付2", "批量打印总账", false},
      {"收汇水单5", "记账凭证摘要查询", true},
      {"购货合同1", "库存现金流量表", true},
      {"报表设置1", " 财政一体化\r\n导入月报取数", true},
      {"余款计算4", " 科目汇总表\r\n导入月报取数", true},
      {"现支汇总按钮67", "月报取数", true},
      {"收汇水单1", "跨年度明细账", true},
      {"现支汇总按钮93", "在线咨询", true},
      {"现支汇总按钮91", "关于软件", true},
      {"现支汇总按钮87", "使用说明", true},
      {"现支汇总按钮23", "在线升级", true},
  };
  auto* pages = window.findChild<QTabWidget*>("高级选择夹1");
  for (const Button& b : buttons) {
    auto* button = window.findChild<QPushButton*>(b.control);
    ASSERT_TRUE(button) << b.control;
    EXPECT_EQ(button->text(), QString(b.caption)) << b.control;
    // isVisibleTo the parent tests the button's own visibility whichever page is current; only
    // visible buttons are clicked.
    EXPECT_EQ(button->isVisibleTo(button->parentWidget()), b.visible) << b.control;
    pages->setCurrentWidget(button->parentWidget());
    if (b.visible) button->click();
  }
  // Each registered window ran modal once; the support page went to the
  // browser; "在线升级" and windows not built yet did nothing.
  EXPECT_TRUE(env.ui.modalDialogs.contains("AccountPrefixSettingsDialog"));
  EXPECT_TRUE(env.ui.modalDialogs.contains("PalvexInstallDirDialog"));
  EXPECT_TRUE(env.ui.modalDialogs.contains("DurnakInstallDirDialog"));
  EXPECT_TRUE(env.ui.modalDialogs.contains("AboutDialog"));
  EXPECT_TRUE(env.ui.modalDialogs.contains("InstructionsWindow"));
  EXPECT_TRUE(env.ui.modalDialogs.contains("PalvexAccountSummaryWindow"));
  EXPECT_TRUE(env.ui.modalDialogs.contains("BalanceSheetWindow"));
  EXPECT_TRUE(env.ui.modalDialogs.contains("SmallEnterpriseReportWindow"));
  EXPECT_TRUE(env.ui.modalDialogs.contains("AppropriationWindow"));
  EXPECT_TRUE(env.ui.modalDialogs.contains("WorkLogWindow"));
  EXPECT_TRUE(env.ui.modalDialogs.contains("DurnakCrossYearLedgerWindow"));
  // Only the online-consult button opens a URL.
  EXPECT_EQ(env.ui.openedUrls.size(), 1);
}

TEST(StartWindow, HelpWindows) {
  Env env;
  env.writePalvexIni();
  app::StartWindow window(env.context);
  QString aboutTitle, instructions;
  QSize instructionsSize;
  QWidget* owner = &window;
  // The test relies on the two handlers serving the two opens in order: 91 brings up the about
  // dialog and 87 the instructions window.
  env.ui.onModal([&](QDialog& d) {
    aboutTitle = d.windowTitle();
    owner = d.parentWidget();
    return QDialog::Accepted;
  });
  env.ui.onModal([&](QDialog& d) {
    instructions = d.findChild<QPlainTextEdit*>("编辑框1")->toPlainText();
    instructionsSize = d.size();
    return QDialog::Accepted;
  });
  window.OpenWindowOf("现支汇总按钮91");
  window.OpenWindowOf("现支汇总按钮87");
  EXPECT_EQ(aboutTitle, "关于...");
  EXPECT_EQ(owner, nullptr);  // modal to the program, owned by no window
  EXPECT_EQ(instructionsSize, QSize(458, 457));
  // The constant holds CRLF line ends, while the plain text editor returns LF.
  EXPECT_EQ(instructions, QString(app::kInstructionsText).replace("\r\n", "\n"));
  // The full-width space that starts a line must survive the conversion.
  EXPECT_TRUE(instructions.contains("\n\u3000问题解决方法"));
}

TEST(StartWindow, OpensToolDatabaseAndReadsPrefixes) {
  Env env;
  env.writePalvexIni();
  QDir(env.dir.path()).mkpath("Template");
  const QString path = env.dir.filePath("Template/data.mdb");
  ASSERT_TRUE(fixtures::ToolDatabase().write(path));
  app::StartWindow window(env.context);
  EXPECT_TRUE(env.ui.messages.isEmpty());
  EXPECT_TRUE(env.context.sharedConnection.isOpen());
  // These four values are the fixture database's default prefixes.
  EXPECT_EQ(env.context.publicIncomePrefix, "401");
  EXPECT_EQ(env.context.fundIncomePrefix, "405");
  EXPECT_EQ(env.context.publicExpensePrefix, "501");
  EXPECT_EQ(env.context.fundExpensePrefix, "505");

  // A window re-points the shared connection; a second run opens the tool
  // database again and re-reads the prefixes.
  ASSERT_TRUE(fixtures::ToolDatabase()
                  .prefixes(jet::AccountPrefixes{"4011", "4051", "5011", "5051"})
                  .write(env.dir.filePath("other.mdb")));
  // Pointing the shared connection elsewhere stands for what a window does before the start window
  // runs again.
  ASSERT_TRUE(env.context.sharedConnection.open(env.dir.filePath("other.mdb")));
  env.context.publicIncomePrefix = "changed";
  window.InitStartWindow();
  // Re-initialisation reopens data.mdb and overwrites the changed prefix.
  EXPECT_EQ(QFileInfo(env.context.sharedConnection.path()).fileName(), "data.mdb");
  EXPECT_EQ(env.context.publicIncomePrefix, "401");

  // Without the file the prefixes keep their values.
  QFile::remove(path);
  env.context.publicIncomePrefix = "kept";
  // With the file gone, only the database message is recorded and the prefixes keep their previous
  // values.
  window.InitStartWindow();
  EXPECT_EQ(env.ui.messages, QStringList({kNoDatabase}));
  EXPECT_EQ(env.context.publicIncomePrefix, "kept");
}

// The counter persists across calls. Tick n pads the text with 40-n spaces up to tick 40: tick 1
// gets 39, tick 39 gets 1 and tick 40 none. The text then stays bare until tick 150. Tick 151
// returns nothing and resets, and tick 152 starts over with 39 spaces.
TEST(HintScroller, CycleOf151Ticks) {
  int counter = 0;
  std::map<int, std::optional<QString>> seen;
  for (int tick = 1; tick <= 152; ++tick) seen[tick] = app::HintScroller(counter, "提示");
  EXPECT_EQ(seen[1], QString(39, ' ') + "提示");
  EXPECT_EQ(seen[39], " 提示");
  EXPECT_EQ(seen[40], "提示");
  EXPECT_EQ(seen[150], "提示");
  EXPECT_EQ(seen[151], std::nullopt);  // reset: the text stays as it was
  EXPECT_EQ(seen[152], QString(39, ' ') + "提示");
}

TEST(HintScroller, DrivesTheStatusBar) {
  Env env;
  env.writePalvexIni();
  app::StartWindow window(env.context);
  auto* timer = window.findChild<QTimer*>("时钟2");
  ASSERT_TRUE(timer);
  // At 500 ms a tick, one cycle of 151 ticks lasts 75.5 seconds.
  EXPECT_EQ(timer->interval(), 500);
  EXPECT_TRUE(timer->isActive());
  for (int i = 0; i < 150; ++i) window.tickHint();
  EXPECT_EQ(window.statusHint(), app::kHintText);
  window.tickHint();  // tick 151
  EXPECT_EQ(window.statusHint(), app::kHintText);
  // After tick 151 the window's counter is back to 0, so the next tick starts over with the padded
  // hint.
  EXPECT_EQ(window.hintCounter(), 0);
  window.tickHint();
  EXPECT_EQ(window.statusHint(), QString(39, ' ') + app::kHintText);
  // The status bar named 状态条1 is the window's own status bar.
  EXPECT_EQ(window.findChild<QStatusBar*>("状态条1"), window.statusBar());
}
