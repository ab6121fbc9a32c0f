/*
 * Builds the start window, a banner, a navigation panel of four labels and a tab widget of four
 * button pages, and reads the program-wide settings into the shared AppContext. A button's click
 * passes its control name to OpenWindowOf, which looks up a factory in the window registry and
 * runs the window it builds as a modal window. The navigation labels and the tabs stay in step
 * through the tab widget's currentChanged signal. InitStartWindow is also kept in the context so
 * that other windows can run it again. After construction, a zero-delay timer warms fonts and
 * widget kinds so that the first tool window opens faster.
 */
#include "app/start_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "app/hint_scroller.h"
#include "app/window_registry.h"
#include "common/app_context.h"
#include "common/ledger_window_parts.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "jet/connection.h"
#include "memlib/embedded_skin.h"
#include "settings/install_dir_dialog.h"
#include "settings/install_dir_setting.h"
#include "ui/ui_services.h"
#include "ui/window_buffers.h"

namespace app {
namespace {

// The support page that "在线咨询" opens.
const QString kSupportUrl = QStringLiteral("https://orvessa.example/support");

// Windows colour values keep red in the low byte.
QColor windowsColour(unsigned value) {
  // For example, 0x808000 gives red 0, green 128 and blue 128 (teal), and 255 gives pure red.
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
constexpr unsigned kSelectedColour = 255;
constexpr unsigned kNavigationColour = 0x808000;
constexpr int kWindowWidth = 680;

// One row of kPageButtons: the page index (0..3) into the tab widget, the control name that the
// window registry is keyed on, and a grid cell that buildPages turns into pixels.
struct PageButton {
  int page;
  const char* control;
  const char* caption;
  bool visible;
  int column, row;  // place on the page
};

// Every button of the four pages; hidden ones are never shown and do nothing.
const PageButton kPageButtons[] = {
    {0, "商品库钮", "系统参数配置", true, 0, 0},
    {0, "按钮1", "横幅设置", false, 1, 1},
    {0, "基本信息", "Palvex安装目录", true, 1, 0},
    {0, "常用信息", "Durnak安装目录", true, 2, 0},
    {0, "客户信息", "客户信息", false, 0, 1},
    {0, "用户管理", "用户管理", false, 2, 1},
    {1, "出纳支付1", "拨款凭证速查", true, 0, 2},
    {1, "现支汇总按钮1", "工作日志管理", true, 1, 2},
    {1, "现支汇总按钮2", "银行账户查看", true, 2, 2},
    {1, "流程核算勾稽表2", "明 细 账", true, 1, 0},
    {1, "收汇水单4", "跨年度明细账", true, 2, 0},
    {1, "报表设置2", "资产负债表", true, 1, 1},
    {1, "余款计算3", "总   账", true, 0, 0},
    {1, "余款计算2", "科目汇总表", true, 0, 1},
    {1, "收汇水单3", "记账凭证摘要查询", true, 2, 1},
    {2, "现支汇总按钮4", "小企业报表", true, 2, 0},
    {2, "按钮2", "", false, 0, 3},
    {2, "出纳支付3", "批量打印明细账", false, 1, 3},
    {2, "出纳支付2", "批量打印总账", false, 2, 3},
    {2, "收汇水单5", "记账凭证摘要查询", true, 1, 0},
    {2, "购货合同1", "库存现金流量表", true, 0, 2},
    {2, "报表设置1", " 财政一体化\r\n导入月报取数", true, 1, 1},
    {2, "余款计算4", " 科目汇总表\r\n导入月报取数", true, 0, 1},
    {2, "现支汇总按钮67", "月报取数", true, 2, 1},
    {2, "收汇水单1", "跨年度明细账", true, 0, 0},
    {3, "现支汇总按钮93", "在线咨询", true, 0, 0},
    {3, "现支汇总按钮91", "关于软件", true, 1, 0},
    {3, "现支汇总按钮87", "使用说明", true, 2, 0},
    {3, "现支汇总按钮23", "在线升级", true, 0, 1},
};

// These three arrays are indexed alike by page number 0..3: the tab titles, the texts of the
// navigation labels and each label's top inside the panel.
const char* const kPageTitles[] = {"基础设置", "业务管理", "常用工具", "帮助"};
const char* const kNavigationTexts[] = {"参数设置", "Palvex工具", "Durnak工具", "帮助手册"};
const int kNavigationTops[] = {45, 100, 154, 207};

// The tool's own 32 x 32 picture, drawn in the 16 colours of the classic palette.
QIcon toolIcon() {
  // The picture is drawn by hand onto a transparent pixmap, so no image file is needed. The same
  // icon serves the window and the tray.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(0, 128, 128));
  p.drawRect(3, 2, 25, 28);
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(8, 6, 17, 20);
  p.setPen(QColor(0, 0, 128));
  for (int y = 10; y <= 22; y += 4) p.drawLine(11, y, 22, y);
  p.setPen(QColor(255, 0, 0));
  p.drawLine(17, 8, 17, 24);
  return QIcon(pixmap);
}

// Paints the banner picture at run time. The pixmap is 744 pixels wide, but the label that shows
// it is kWindowWidth wide, so only its left part is seen.
QPixmap bannerPicture() {
  QPixmap pixmap(744, 77);
  QPainter p(&pixmap);
  QLinearGradient gradient(0, 0, 744, 0);
  gradient.setColorAt(0, QColor(0, 96, 112));
  gradient.setColorAt(1, QColor(0, 150, 160));
  p.fillRect(pixmap.rect(), gradient);
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPixelSize(28);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRect(24, 8, 600, 40), Qt::AlignLeft | Qt::AlignVCenter, ProductName());
  font.setPixelSize(13);
  font.setBold(false);
  p.setFont(font);
  p.drawText(QRect(26, 48, 460, 22), Qt::AlignLeft | Qt::AlignVCenter,
             "Palvex / Durnak 账套数据查询 · 财政报表取数");
  return pixmap;
}

// A thin solid teal label that serves as a divider line.
QLabel* separator(QWidget* parent, const char* name, QRect geometry) {
  auto* line = new QLabel(parent);
  line->setObjectName(name);
  line->setGeometry(geometry);
  line->setStyleSheet("background-color: rgb(0, 128, 128);");
  return line;
}

}  // namespace

QString ProductName() { return QStringLiteral("Orvessa增强工具"); }

namespace {

// Loads the fonts every window draws with (the grids', the labels' and the
// titles'), and the glyphs of the digits and signs every grid shows, while
// the start window waits for its first click: the first window opened then
// does not wait for them.
void WarmFonts() {
  // A default-built GridModel supplies the grid's font name and size, so the warmed font is the
  // one the grids will ask for.
  const grid::GridModel defaults;
  QFont gridFont(defaults.fontName());
  gridFont.setPixelSize(defaults.fontSize());
  QFont title = QApplication::font();
  title.setPointSize(20);
  title.setBold(true);
  // Drawing onto a small off-screen image is enough to load the fonts and glyphs; nothing is
  // shown.
  QImage canvas(16, 16, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  for (const QFont& font : {gridFont, QApplication::font(), title}) {
    painter.setFont(font);
    painter.drawText(QPointF(0, 12), QStringLiteral("0123456789,.-:#：年月日合计借贷"));
    // The grid measures digits one at a time, which loads the font for
    // them apart from the mixed line drawn above.
    QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
  }
}

// The first tool window of a run builds, styles and paints kinds of widget
// the start window has none of, which costs it a few milliseconds of first
// use (code, style rules, fonts). Doing that once while the start window
// waits for a click keeps those costs out of the window the user opens.
void WarmWindowParts() {
  // Locals are destroyed in reverse order, so the dialog and its GridView go before this model.
  grid::GridModel model;  // outlives the view that shows it
  model.setColumnCount(2);
  model.setFixedRows(1);
  model.setRowCount(2);
  model.setCellText(0, 0, QStringLiteral("日期"));
  model.setCellText(1, 0, QStringLiteral("2013-01-01"));
  model.setCellText(1, 1, QStringLiteral("1,234.56"));
  // The dialog is never shown. It only has to exist long enough to be polished and rendered once.
  QDialog parts;
  parts.resize(640, 320);
  QFrame* toolbar = common::AddToolbar(&parts);
  common::AddButton(toolbar, QStringLiteral("按钮"), QStringLiteral("查询"), QRect(10, 5, 90, 30));
  common::AddSeparator(toolbar, QStringLiteral("分"), 105);
  common::AddTitle(&parts, QStringLiteral("标题"), QStringLiteral("账簿"), QRect(0, 42, 640, 36));
  common::AddLabel(&parts, QStringLiteral("标签"), QStringLiteral("年度："),
                   QRect(235, 82, 70, 22));
  common::AddEdit(&parts, QStringLiteral("文本框"), QRect(310, 110, 90, 24));
  auto* tree = new QTreeWidget(&parts);
  tree->setHeaderHidden(true);
  tree->setGeometry(5, 82, 220, 230);
  auto* root = new QTreeWidgetItem(tree, {QStringLiteral("所有账套")});
  new QTreeWidgetItem(root, {QStringLiteral("001")});
  root->setExpanded(true);
  tree->setCurrentItem(root->child(0));
  auto* box = new QComboBox(&parts);
  box->addItem(QStringLiteral("2013"));
  box->setGeometry(310, 80, 90, 24);
  auto* group = new QGroupBox(QStringLiteral("范围"), &parts);
  group->setGeometry(410, 80, 220, 90);
  (new QRadioButton(QStringLiteral("月份"), group))->setGeometry(10, 20, 80, 20);
  (new QCheckBox(QStringLiteral("明细"), group))->setGeometry(100, 20, 80, 20);
  (new QDateEdit(QDate(2013, 1, 1), group))->setGeometry(10, 50, 110, 24);
  auto* progress = new QProgressBar(&parts);
  progress->setGeometry(410, 180, 220, 16);
  progress->setValue(50);
  auto* view = new grid::GridView(&parts);
  view->setModel(model);
  view->setGeometry(235, 200, 400, 110);
  // ensurePolished applies the style to the menu without popping it up.
  QMenu menu(&parts);
  menu.addAction(QStringLiteral("删除"));
  menu.ensurePolished();
  // Rendering into an image paints every child once, which runs their style and paint code without
  // putting a window on screen.
  QImage canvas(parts.size(), QImage::Format_ARGB32_Premultiplied);
  parts.render(&canvas);
}

}  // namespace

// The order of steps matters. The banner and pages are built before the status bar and timer.
// InitStartWindow needs versionLabel_, pages_ and trayIcon_, so it runs only after all three
// exist.
StartWindow::StartWindow(common::AppContext& context, QWidget* parent)
    : QMainWindow(parent), context_(context) {
  setObjectName("StartWindow");
  setWindowTitle(ProductName());
  setWindowIcon(toolIcon());

  auto* central = new QWidget(this);
  setCentralWidget(central);
  // The banner is built first because it creates the navigation labels that buildPages'
  // currentChanged handler colours.
  buildBanner();
  // Banner, line and pages end at the window's right edge rather than past it.
  separator(central, "标签1", QRect(0, 77, kWindowWidth, 5));
  separator(central, "标签2", QRect(181, 82, 5, 400));
  buildPages();

  auto* status = new QStatusBar(this);
  status->setObjectName("状态条1");
  hintPart_ = new QLabel(status);
  status->addWidget(hintPart_, 1);
  setStatusBar(status);

  // The hint scrolls from the first tick to the end of the run.
  hintTimer_ = new QTimer(pages_->widget(1));
  hintTimer_->setObjectName("时钟2");
  hintTimer_->setInterval(500);
  connect(hintTimer_, &QTimer::timeout, this, [this] { tickHint(); });
  hintTimer_->start();

  trayIcon_ = new QSystemTrayIcon(this);

  // Other windows can rerun InitStartWindow through this hook. The destructor clears it so that no
  // call reaches a destroyed window.
  context_.initStartWindow = [this] { InitStartWindow(); };
  InitStartWindow();
  // The filter is installed application-wide, so it sees the events of every window of the run.
  qApp->installEventFilter(new ui::WindowBufferPrefault(this));
  // A zero-delay single shot fires only once the event loop runs, so the warm-up happens after the
  // window is shown, not during construction.
  QTimer::singleShot(0, this, [] {
    WarmFonts();
    WarmWindowParts();
  });
}

// Clears the hook that the constructor set.
StartWindow::~StartWindow() { context_.initStartWindow = nullptr; }

void StartWindow::buildBanner() {
  auto* banner = new QLabel(centralWidget());
  banner->setObjectName("图片框2");
  banner->setGeometry(0, 0, kWindowWidth, 77);
  banner->setPixmap(bannerPicture());
  versionLabel_ = new QLabel(banner);
  versionLabel_->setObjectName("透明标签6");
  versionLabel_->setGeometry(505, 55, 160, 20);
  versionLabel_->setStyleSheet("color: white; background: transparent;");

  auto* panel = new QLabel(centralWidget());
  panel->setObjectName("图片框1");
  panel->setGeometry(0, 81, 180, 400);
  panel->setStyleSheet("background-color: rgb(232, 244, 244);");
  // Each label gets this window as its event filter, so a left click on it reaches eventFilter,
  // which selects the matching page.
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(kNavigationTexts[i], panel);
    label->setObjectName(QString("透明标签%1").arg(i + 1));
    label->setGeometry(61, kNavigationTops[i], 115, 24);
    label->setStyleSheet("background: transparent;");
    QFont font = label->font();
    font.setPixelSize(15);
    font.setBold(true);
    label->setFont(font);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    navigationLabels_[i] = label;
  }
}

// Every button is created, hidden ones too, but only visible buttons are connected to
// OpenWindowOf. Pages 1 and 2 also get a divider and a description text.
void StartWindow::buildPages() {
  pages_ = new QTabWidget(centralWidget());
  pages_->setObjectName("高级选择夹1");
  pages_->setGeometry(180, 83, kWindowWidth - 180, 400);
  // The tab widget takes ownership of each page widget once addTab adds it.
  std::array<QWidget*, 4> pages{};
  for (int i = 0; i < 4; ++i) {
    pages[i] = new QWidget;
    pages_->addTab(pages[i], kPageTitles[i]);
  }

  for (const PageButton& b : kPageButtons) {
    auto* button = new QPushButton(QString::fromUtf8(b.caption), pages[b.page]);
    button->setObjectName(QString::fromUtf8(b.control));
    // The cell becomes pixels on a 155 by 56 step. For example, column 2, row 1 gives x = 22 + 310
    // = 332 and y = 18 + 56 = 74, for a 140 by 44 button.
    button->setGeometry(22 + b.column * 155, 18 + b.row * 56, 140, 44);
    if (!b.visible) {
      button->setVisible(false);
      continue;
    }
    // The name is captured by value, so the lambda does not depend on the button pointer.
    const QString control = button->objectName();
    connect(button, &QPushButton::clicked, this, [this, control] { OpenWindowOf(control); });
  }

  struct Description {
    int page;
    const char* line;
    const char* label;
    const char* text;
  } descriptions[] = {
      {1, "外形框1", "透明标签7",
       "    功能说明：VantoroPalvex无法运行在WIN7/WIN8/WIN9及以后更新windows操作系统，"
       "本工具可解决在WIN7/WIN8/WIN9操作系统中查询VantoroPalvex所有账套数据的总账、明细账、"
       "记账凭证、科目汇总表，所有查询到的数据均可导出EXCEL表格。"},
      {2, "外形框2", "透明标签5",
       "    功能说明：进行跨年度明细账查询（Durnak无跨年度查询功能）；记账凭证按摘要进行模糊搜索"
       "查询；从科目汇总表或从财政一体化导出的Excel文件导入月报取数，实现财政月报、"
       "库存现金流量表的自动填报。"},
  };
  // The divider and the text share one position on each page, just below the third row of buttons.
  for (const Description& d : descriptions) {
    auto* line = new QFrame(pages[d.page]);
    line->setObjectName(d.line);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(18, 190, 460, 4);
    auto* label = new QLabel(QString::fromUtf8(d.text), pages[d.page]);
    label->setObjectName(d.label);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(22, 202, 456, 150);
  }

  // The labels follow the page, also when it is changed through the tabs.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
    // The chosen label is coloured with kSelectedColour and the other three with
    // kNavigationColour, so exactly one label stands out at a time.
    for (int i = 0; i < 4; ++i) {
      QPalette palette = navigationLabels_[i]->palette();
      palette.setColor(QPalette::WindowText,
                       windowsColour(i == index ? kSelectedColour : kNavigationColour));
      navigationLabels_[i]->setPalette(palette);
    }
  });
}

// setCurrentIndex emits no signal when the index is already current. That is why the same index
// emits currentChanged by hand to repaint the label colours.
void StartWindow::NavigationLabels(int index) {
  // Indexes outside 0..3 are ignored, since navigationLabels_ has exactly four entries.
  if (index < 0 || index > 3) return;
  if (pages_->currentIndex() == index)
    emit pages_->currentChanged(index);  // colours are reset even on the same page
  else
    pages_->setCurrentIndex(index);
}

// A left press on one of the four labels is consumed: returning true keeps the label from handling
// it. Every other event goes to QMainWindow.
bool StartWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    for (int i = 0; i < 4; ++i)
      if (watched == navigationLabels_[i]) {
        NavigationLabels(i);
        return true;
      }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Each run, first or repeated, resets the window's size, version text and page to page 1, then
// rereads both install directories and reopens the tool database.
void StartWindow::InitStartWindow() {
  versionLabel_->setText("版本号:V20170522");
  resize(kWindowWidth, 532);
  // The page area is fitted to the new height. With pages_ at y = 83, it becomes 532 - 83 - 30 =
  // 419 pixels tall, which leaves room for the status bar.
  pages_->resize(pages_->width(), 532 - pages_->y() - 30);
  pages_->setDocumentMode(true);
  NavigationLabels(1);

  const QString& runDirectory = context_.runDirectory;
  // A stored directory replaces the context's value. When none is stored, the value already in the
  // context is kept.
  if (auto stored = settings::ReadInstallDir(runDirectory, settings::palvexEdition()))
    context_.palvexInstallDir = settings::InstallDirVariable(*stored);
  // While the first edition's directory is still empty, the user is told and shown its
  // install-directory dialog modally before loading goes on.
  if (context_.palvexInstallDir.isEmpty()) {
    context_.ui.message("第一次使用，请选择设置Orvessa安装目录！", this);
    settings::PalvexInstallDirDialog dialog(context_, this);
    context_.ui.runModal(dialog);
  }
  // The second edition's directory is always overwritten. It falls back to an empty string when
  // nothing is stored.
  context_.durnakInstallDir = settings::InstallDirVariable(
      settings::ReadInstallDir(runDirectory, settings::durnakEdition()).value_or(QString()));

  trayIcon_->setIcon(toolIcon());
  trayIcon_->setToolTip(ProductName());
  // On a system without a tray, the icon is set up but never shown.
  if (QSystemTrayIcon::isSystemTrayAvailable()) trayIcon_->show();

  memlib::AttachEmbeddedSkin(*this);

  // When the database does not open, the user is told and the account-code prefixes keep the
  // values they had before.
  if (!context_.sharedConnection.openToolDatabase(
          QDir(runDirectory).filePath("Template/data.mdb"))) {
    context_.ui.message("数据库连接失败", this);
    return;
  }
  readPrefixes();
}

// Only the first record, in 编号 order, supplies the four prefixes. If the query fails, they stay as
// they were. The record set is closed either way.
void StartWindow::readPrefixes() {
  jet::RecordSet records(context_.sharedConnection);  // 记录集1
  if (records.open("select * from tbl_system order by 编号")) {
    records.first();
    context_.publicIncomePrefix = records.text("会计账公共收入科目前缀");
    context_.fundIncomePrefix = records.text("会计账基金收入科目前缀");
    context_.publicExpensePrefix = records.text("会计账公共支出科目前缀");
    context_.fundExpensePrefix = records.text("会计账基金支出科目前缀");
  }
  records.close();
}

// One control name opens the support page in the browser instead of a window. Names with no
// registered factory do nothing.
void StartWindow::OpenWindowOf(const QString& controlName) {
  if (controlName == "现支汇总按钮93") {
    context_.ui.openUrl(kSupportUrl);
    return;
  }
  const WindowFactory factory = FindWindowFactory(controlName);
  if (!factory) return;
  // Tool windows have no owner: modal to the whole program, each a window
  // of its own on the task bar.
  std::unique_ptr<QDialog> window = factory(context_, nullptr);
  // The unique_ptr deletes the window when this function returns, after runModal is done with it.
  if (window) context_.ui.runModal(*window);
}

QString StartWindow::statusHint() const { return hintPart_->text(); }

// On a tick that starts a new cycle, HintScroller returns nothing, so the label keeps its last
// text for that tick.
void StartWindow::tickHint() {
  if (auto text = HintScroller(hintCounter_)) hintPart_->setText(*text);
}

}  // namespace app
