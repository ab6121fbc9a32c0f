#include "reports/formula_editor_window.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "grid/grid_view.h"
#include "jet/connection.h"
#include "reports/report_messages.h"
#include "ui/ui_services.h"

namespace reports {

FormulaEditorWindow::FormulaEditorWindow(ui::UiServices& ui, jet::Connection& tool,
                                         std::function<ReportType()> reportType, QWidget* owner)
    : QDialog(owner), ui_(ui), tool_(tool), reportType_(std::move(reportType)) {
  setObjectName(QStringLiteral("FormulaEditorWindow"));
  // Untitled, the title bar would show the executable's name: it takes the
  // caption of the button that opens it.
  setWindowTitle(QStringLiteral("公 式"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  resize(668, 700);

  auto* insert = new QPushButton(QStringLiteral("插入行"), this);
  insert->setObjectName(QStringLiteral("按钮3"));
  auto* save = new QPushButton(QStringLiteral("保 存"), this);
  save->setObjectName(QStringLiteral("按钮1"));
  auto* quit = new QPushButton(QStringLiteral("退 出"), this);
  quit->setObjectName(QStringLiteral("按钮2"));
  view_ = new grid::GridView(this);
  view_->setObjectName(QStringLiteral("表格1"));
  editor_ = new QLineEdit(view_->viewport());
  editor_->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(insert);
  buttons->addWidget(save);
  buttons->addStretch();
  buttons->addWidget(quit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(view_, 1);

  connect(insert, &QPushButton::clicked, this, [this] { InsertFormulaRow(); });
  connect(save, &QPushButton::clicked, this, [this] { SaveReportFormulas(); });
  connect(quit, &QPushButton::clicked, this, &QDialog::close);
  connect(view_, &grid::GridView::cellDoubleClicked, this,
          [this](int row, int column) { EditCell(row, column); });
  connect(editor_, &QLineEdit::editingFinished, this, [this] { CommitEdit(); });

  LoadReportFormulas();
}

grid::GridModel& FormulaEditorWindow::grid() { return view_->model(); }

void FormulaEditorWindow::LoadReportFormulas() {
  grid::GridModel& g = grid();
  g.setColumnCount(4);
  g.setFixedRows(1);
  g.setFixedColumns(0);
  const char* heads[] = {"项目名称", "取数科目", "报表名称", "科目方向"};
  const int widths[] = {200, 200, 100, 100};
  const auto rows = reports::LoadReportFormulas(tool_, reportType_());
  g.setRowCount(1);
  g.setRowCount(int(rows.size()) + 1);
  for (int c = 0; c < 4; ++c) {
    g.setCellText(0, c, QString::fromUtf8(heads[c]));
    g.setColumnWidth(c, widths[c]);
  }
  for (int i = 0; i < int(rows.size()); ++i) {
    g.setCellText(i + 1, 0, rows[size_t(i)].item);
    g.setCellText(i + 1, 1, rows[size_t(i)].formula);
    g.setCellText(i + 1, 2, rows[size_t(i)].report);
    g.setCellText(i + 1, 3, rows[size_t(i)].side);
  }
}

void FormulaEditorWindow::InsertFormulaRow() {
  CommitEdit();
  grid::GridModel& g = grid();
  // Before the current row; after the last when the cursor is on the header.
  const int row = g.cursorRow();
  g.insertRow(QString(), row >= 1 ? row : -1);
}

bool FormulaEditorWindow::SaveReportFormulas() {
  CommitEdit();
  const grid::GridModel& g = grid();
  std::vector<FormulaRow> rows;
  for (int r = 1; r < g.rowCount(); ++r)
    rows.push_back({g.cellText(r, 0), g.cellText(r, 1), QString(), g.cellText(r, 3)});
  // A formula that is not all account codes would sum the wrong accounts or
  // none, an unknown side nothing; the user is told which row, and nothing
  // is saved.
  if (const QString problem = CheckReportFormulas(rows, reportType_()); !problem.isEmpty()) {
    ui_.message(problem, this);
    return false;
  }
  QString error;
  if (!reports::SaveReportFormulas(tool_, reportType_(), rows, &error)) {
    // The reason (a full disk, no permission, another copy writing) on a
    // second line: the save can be retried once it is dealt with.
    ui_.message(WithReason(QStringLiteral("设置失败"), error), this);
    return false;
  }
  ui_.message(QStringLiteral("设置成功"), this);
  return true;
}

void FormulaEditorWindow::EditCell(int row, int column) {
  CommitEdit();
  if (row < 1 || row >= grid().rowCount() || column < 0 || column >= 4) return;
  editRow_ = row;
  editColumn_ = column;
  editor_->setGeometry(view_->cellRect(row, column));
  editor_->setText(grid().cellText(row, column));
  editor_->show();
  editor_->setFocus();
  editor_->selectAll();
}

void FormulaEditorWindow::CommitEdit() {
  if (editRow_ < 0) return;
  const int row = editRow_, column = editColumn_;
  editRow_ = editColumn_ = -1;
  editor_->hide();
  if (row < grid().rowCount()) grid().setCellText(row, column, editor_->text());
}

}  // namespace reports
