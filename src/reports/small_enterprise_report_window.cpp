/*
 * A dialog that fills the small-enterprise reports from an account set's year database. The
 * constructor builds the buttons, the mode and type boxes, the date box, the account-set tree and
 * the sheet view, then InitSmallEnterpriseReportWindow opens the tool database (`tool_`), loads
 * the template for the chosen type and lists the sets from the system database. Double-clicking a
 * set reloads the template, opens that set's database for the end date's year and runs the fill
 * for the type. For the balance sheet in analysing mode it also places the analysis's four items.
 * `tool_` is shared with the formula editor the window creates.
 */
#include "reports/small_enterprise_report_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/app_context.h"
#include "common/export_outcome.h"
#include "durnak/durnak_install.h"
#include "platform/paths.h"
#include "reports/formula_editor_window.h"
#include "reports/receivables_payables_panel.h"
#include "reports/report_messages.h"
#include "reports/report_templates.h"
#include "reports/small_enterprise_fill.h"
#include "settings/install_dir_dialog.h"
#include "ui/ui_services.h"
#include "workbook/sheet_view.h"

namespace reports {

namespace {

// The analysis panel's items as the balance-sheet fill places them.
ReceivablesPayables ToReceivablesPayables(const ReclassifiedItems& items) {
  // Opening goes to [0] and closing to [1], the order PlaceReceivablesPayables reads: [0] into the
  // opening columns 4/8, [1] into the closing columns 3/7.
  ReceivablesPayables r;
  const auto copy = [](const ItemAmounts& from, double (&to)[2]) {
    to[0] = from.opening;
    to[1] = from.closing;
  };
  copy(items.receivables, r.receivables);
  copy(items.advancesReceived, r.advancesReceived);
  copy(items.payables, r.payables);
  copy(items.advancesPaid, r.advancesPaid);
  return r;
}

// The parent owns the button; the caption and the object name are both UTF-8 text.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  return button;
}

}  // namespace

SmallEnterpriseReportWindow::SmallEnterpriseReportWindow(common::AppContext& context,
                                                         QWidget* parent,
                                                         ReceivablesPayablesAnalysis analysis)
    : QDialog(parent), context_(context), analyse_(std::move(analysis)) {
  // A year table that cannot be read whole fills nothing silently.
  year_.setDamageReporter([this](const QString& text) { context_.ui.message(text, this); });
  // With no analysis given, the default runs the receivables panel on this window and always
  // returns a value, so analysing mode always places the four items. It holds `context_.ui` by
  // reference, which must outlive the window.
  if (!analyse_) {
    analyse_ = [&ui = context_.ui](QWidget& window, jet::Connection& year, const QString& clause) {
      return std::optional<ReceivablesPayables>(
          ToReceivablesPayables(AnalyseReceivablesPayablesIn(window, year, clause, ui)));
    };
  }
  setObjectName(QStringLiteral("SmallEnterpriseReportWindow"));
  setWindowTitle(QStringLiteral("Durnak报表工具  【适用小企业会计制度】 v2.0"));
  resize(1040, 657);

  // Only these six join the top row.
  auto* installButton = Button(this, "按钮5", "Durnak安装目录");
  auto* saveButton = Button(this, "按钮2", "导出Excel");
  auto* printButton = Button(this, "按钮8", "打 印");
  auto* formulaButton = Button(this, "按钮4", "公 式");
  auto* helpButton = Button(this, "按钮6", "帮助");
  auto* quitButton = Button(this, "按钮3", "退 出");
  Button(this, "按钮1", "读取数据")->hide();
  Button(this, "按钮7", "")->hide();

  modeFrame_ = new QFrame(this);
  modeFrame_->setObjectName(QStringLiteral("外形框1"));
  modeBox_ = new QComboBox(modeFrame_);
  modeBox_->setObjectName(QStringLiteral("组合框1"));
  // Index 0, analysing mode, is the one GenerateSmallEnterpriseReport tests. In the other mode the
  // balance sheet fill skips the codes HoldsAnalysedCode names, so receivables, payables and both
  // advances stay empty.
  modeBox_->addItems({QStringLiteral("分析填报"), QStringLiteral("直接取数")});
  auto* modeLayout = new QHBoxLayout(modeFrame_);
  modeLayout->setContentsMargins(0, 0, 0, 0);
  modeLayout->addWidget(new QLabel(QStringLiteral("填报方式："), modeFrame_));
  modeLayout->addWidget(modeBox_);

  group_ = new QGroupBox(this);
  group_->setObjectName(QStringLiteral("分组框1"));
  typeBox_ = new QComboBox(group_);
  typeBox_->setObjectName(QStringLiteral("组合框2"));
  // Added in enum order, so reportType() can cast the index straight to ReportType.
  for (ReportType t : {ReportType::BalanceSheet, ReportType::IncomeStatement, ReportType::CashFlow})
    typeBox_->addItem(ReportTypeName(t));
  // Starts at today; it is read only when a set is double-clicked.
  dateBox_ = new QDateEdit(QDate::currentDate(), group_);
  dateBox_->setObjectName(QStringLiteral("日期框1"));
  dateBox_->setCalendarPopup(true);
  dateBox_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  auto* hint = new QLabel(QStringLiteral("选择截止日期后双击下框生成报表"), group_);
  hint->setObjectName(QStringLiteral("透明标签2"));
  tree_ = new QTreeWidget(group_);
  tree_->setObjectName(QStringLiteral("树型框1"));
  tree_->setHeaderHidden(true);
  tree_->setFixedWidth(200);
  sheet_ = new workbook::SheetView(group_);
  sheet_->setObjectName(QStringLiteral("表格1"));

  auto* top = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(installButton), static_cast<QWidget*>(saveButton),
                     static_cast<QWidget*>(printButton), static_cast<QWidget*>(formulaButton),
                     static_cast<QWidget*>(helpButton), static_cast<QWidget*>(quitButton)})
    top->addWidget(w);
  top->addStretch();
  top->addWidget(modeFrame_);
  auto* choose = new QHBoxLayout;
  choose->addWidget(new QLabel(QStringLiteral("报表类型："), group_));
  choose->addWidget(typeBox_);
  choose->addWidget(new QLabel(QStringLiteral("截止日期："), group_));
  choose->addWidget(dateBox_);
  choose->addWidget(hint);
  choose->addStretch();
  auto* body = new QHBoxLayout(group_);
  auto* leftColumn = new QVBoxLayout;
  leftColumn->addLayout(choose);
  leftColumn->addWidget(tree_, 1);
  body->addLayout(leftColumn);
  body->addWidget(sheet_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(group_, 1);

  connect(installButton, &QPushButton::clicked, this, [this] { ShowDurnakInstallDir(); });
  connect(saveButton, &QPushButton::clicked, this, [this] { SaveReportAsExcel(); });
  connect(printButton, &QPushButton::clicked, this, [this] { PrintReportSheet(); });
  connect(formulaButton, &QPushButton::clicked, this, [this] { ShowFormulaEditor(); });
  connect(quitButton, &QPushButton::clicked, this, &QDialog::close);
  // `activated` fires on the user's choice only, so setting the index in code does not reload the
  // template twice.
  connect(typeBox_, &QComboBox::activated, this, [this](int) { LoadReportTemplateByType(); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { GenerateSmallEnterpriseReport(item); });

  // Runs last because it uses typeBox_, modeBox_, tree_ and sheet_.
  InitSmallEnterpriseReportWindow();
}

SmallEnterpriseReportWindow::~SmallEnterpriseReportWindow() {
  // The editor works through this window's connection: it goes first.
  delete editor_.data();
}

// Both boxes reset to 0, so the window opens on the balance sheet in analysing mode. A tool
// database that will not open is reported, but the window still loads and lists sets; formula
// lookups then find nothing.
void SmallEnterpriseReportWindow::InitSmallEnterpriseReportWindow() {
  installDir_ = context_.durnakInstallDir;
  typeBox_->setCurrentIndex(0);
  modeBox_->setCurrentIndex(0);
  // The run directory is joined with no separator added, so it must end with one; the same holds
  // for installDir_ below.
  if (!tool_.openToolDatabase(platform::resolve(context_.runDirectory + "Template/data.mdb")))
    context_.ui.message(WithReason(QStringLiteral("失败_data"), tool_.lastError()), this);
  LoadReportTemplateByType();
  LayOut();
  LoadDurnakSystemAccountSets();
  dateBox_->setFocus();
}

void SmallEnterpriseReportWindow::LayOut() {
  // Fills the screen's available area minus 30 at the bottom; with no screen the constructor's
  // 1040 × 657 stays.
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    setGeometry(0, 0, area.width(), area.height() - 30);
  }
}

// Each set becomes one tree entry "f_id-f_name", the form GenerateSmallEnterpriseReport splits at
// the first "-". A system database that does not open is reported and leaves the tree empty.
void SmallEnterpriseReportWindow::LoadDurnakSystemAccountSets() {
  if (!system_.open(platform::resolve(installDir_ + "DBServer/QMSYSTEM"))) {
    context_.ui.message(WithReason(QStringLiteral("失败_Vantoro"), system_.lastError()), this);
    return;
  }
  jet::RecordSet sets(system_);
  // A failed query leaves the tree empty without a message.
  if (!sets.open(QStringLiteral("select distinct f_id,f_name from T_Tz order by f_id"))) return;
  for (sets.first(); !sets.atEnd(); sets.next())
    tree_->addTopLevelItem(
        new QTreeWidgetItem(QStringList{sets.text("f_id") + "-" + sets.text("f_name")}));
}

ReportType SmallEnterpriseReportWindow::reportType() const {
  // No selection (-1) is clamped to 0, the balance sheet.
  return static_cast<ReportType>(qBound(0, typeBox_->currentIndex(), 2));
}

// On failure the message is shown here and the sheet is left empty.
bool SmallEnterpriseReportWindow::LoadReportTemplateByType() {
  const ReportType type = reportType();
  QString error;
  if (!LoadReportWorkbook(
          sheet_->document(), context_.runDirectory, ReportTemplateFileName(type),
          [type] { return BuildReportTemplate(type); }, &error)) {
    context_.ui.message(error, this);
    return false;
  }
  return true;
}

void SmallEnterpriseReportWindow::GenerateSmallEnterpriseReport(QTreeWidgetItem* item) {
  if (!item) return;
  // Reloading first clears the previous fill's figures from the sheet.
  LoadReportTemplateByType();
  // A set's name may itself hold "-": only the first one separates.
  const QString itemText = item->text(0);
  const int dash = itemText.indexOf(QLatin1Char('-'));
  // For example "003-A-B" gives number "003" and name "A-B"; text with no dash is all number and
  // the name is empty.
  setNumber_ = dash < 0 ? itemText : itemText.left(dash);
  chosenSetName_ = dash < 0 ? QString() : itemText.mid(dash + 1);
  const QDate endDate = dateBox_->date();
  const QString year = QString::number(endDate.year());
  // Only the database of the end date's year is read, so the date box picks both the year and the
  // cut-off.
  const QString path =
      durnak::DurnakYearDatabasePath(installDir_, "Tz" + setNumber_, endDate.year());
  const QString resolved = platform::resolve(path);
  if (!QFileInfo(resolved).isFile()) {
    context_.ui.message(setNumber_ + "-" + chosenSetName_ + " 不存在 " + year + "年度 数据！",
                        this);
    return;
  }
  if (!year_.open(resolved)) {
    // A failed open must not leave the previous set's figures behind.
    const QString why = year_.lastError();
    year_.close();
    context_.ui.message(WithReason(QStringLiteral("失败_Vantoro"), why), this);
  }
  const SmallEnterpriseFill fill{sheet_->document(), year_, tool_, endDate, chosenSetName_};
  switch (reportType()) {
    case ReportType::BalanceSheet: {
      // Kept in a member and handed to the analysis, so both passes cut the vouchers at the same
      // date.
      endDateClause_ = EndDateClause(endDate);
      FillSmallEnterpriseBalanceSheet(fill);
      if (modeBox_->currentIndex() == 0) {
        if (const auto result = analyse_(*this, year_, endDateClause_))
          PlaceReceivablesPayables(sheet_->document(), *result);
      }
      break;
    }
    case ReportType::IncomeStatement:
      FillSmallEnterpriseIncomeStatement(fill);
      break;
    // Nothing is filled: the template is shown as found or authored.
    case ReportType::CashFlow:
      break;
  }
  // Runs after every type, including the unfilled cash-flow sheet.
  TellUnevaluatedFormulas(context_.ui, sheet_->document(), this);
}

void SmallEnterpriseReportWindow::PrintReportSheet() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  // A cancelled print dialog prints nothing.
  if (context_.ui.runModal(dialog) != QDialog::Accepted) return;
  sheet_->print(printer);
}

void SmallEnterpriseReportWindow::SaveReportAsExcel() {
  const QString path = common::ChooseWorkbookFile(context_.ui, this, QString());
  if (path.isEmpty()) return;  // cancelled
  // The fixed failure text comes first and the sheet's own reason goes on the line below.
  if (!sheet_->save(path))
    context_.ui.message(WithReason(QStringLiteral("保存失败"), sheet_->lastError()), this);
}

void SmallEnterpriseReportWindow::ShowDurnakInstallDir() {
  // The install directory was copied into installDir_ in InitSmallEnterpriseReportWindow; this
  // dialog does not update that copy.
  settings::DurnakInstallDirDialog dialog(context_, this);
  context_.ui.runModal(dialog);
}

FormulaEditorWindow* SmallEnterpriseReportWindow::ShowFormulaEditor() {
  // The editor is parented to this window and works through `tool_`. It asks for the report type
  // through the lambda, so it follows later changes in the type box. editor_ keeps the most
  // recently opened editor.
  auto* editor = new FormulaEditorWindow(
      context_.ui, tool_, [this] { return reportType(); }, this);
  editor_ = editor;
  editor->show();
  return editor;
}

}  // namespace reports
