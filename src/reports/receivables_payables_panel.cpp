/*
 * Hidden widget that runs ReceivablesPayablesAnalyser and keeps its results. The constructor lays
 * out the headings, item words, eight value labels and two grid views bound to the analyser's work
 * grids, all hidden. AnalyseReceivablesPayables fills results_ and copies them into the labels.
 * AnalyseReceivablesPayablesIn finds the panel on a window, or creates it, before running it.
 */
#include "reports/receivables_payables_panel.h"

#include <QLabel>

#include "grid/grid_view.h"
#include "reports/ledger_summary_import.h"
#include "ui/ui_services.h"

namespace reports {

ReceivablesPayablesPanel::ReceivablesPayablesPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ReceivablesPayablesPanel"));
  // The item order matches values_ and the ItemAmounts order that showResults uses.
  const char* items[] = {"应收账款", "预收账款", "应付账款", "预付账款"};
  addLabel({}, QStringLiteral("年初"), 80, 0);
  addLabel({}, QStringLiteral("年末"), 180, 0);
  for (int i = 0; i < 4; ++i) {
    const QString item = QString::fromUtf8(items[i]);
    const int y = 22 * (i + 1);
    addLabel({}, item, 0, y);
    // Value labels are named after their item, with "标签" for the opening column and "标签1" for the
    // closing column.
    values_[i][0] = addLabel(item + QStringLiteral("标签"), {}, 80, y);
    values_[i][1] = addLabel(item + QStringLiteral("标签1"), {}, 180, y);
  }
  addLabel(QStringLiteral("标签1"), QStringLiteral("应收账款"), 0, 120);
  addLabel(QStringLiteral("标签2"), QStringLiteral("预收账款"), 320, 120);

  firstView_ = new grid::GridView(this);
  firstView_->setObjectName(QStringLiteral("表格11"));
  firstView_->setGeometry(0, 142, 310, 200);
  // The views show the analyser's own grids, so each pass appears in them without any copying.
  firstView_->setModel(analysis_.firstGrid());
  firstView_->hide();
  secondView_ = new grid::GridView(this);
  secondView_->setObjectName(QStringLiteral("表格22"));
  secondView_->setGeometry(320, 142, 310, 200);
  secondView_->setModel(analysis_.secondGrid());
  secondView_->hide();
  resize(640, 350);
}

QLabel* ReceivablesPayablesPanel::addLabel(const QString& name, const QString& text, int x, int y) {
  auto* label = new QLabel(text, this);
  // An empty name leaves the label's object name unset.
  if (!name.isEmpty()) label->setObjectName(name);
  label->setGeometry(x, y, 95, 20);
  label->hide();
  return label;
}

void ReceivablesPayablesPanel::AnalyseReceivablesPayables(jet::Connection& yearDatabase,
                                                          const QString& endDateClause,
                                                          ui::UiServices& ui) {
  results_ = analysis_.run(yearDatabase, endDateClause,
                           [&](const QString& message) { ui.message(message, this); });
  showResults();
}

void ReceivablesPayablesPanel::showResults() {
  const ItemAmounts* items[] = {&results_.receivables, &results_.advancesReceived,
                                &results_.payables, &results_.advancesPaid};
  for (int i = 0; i < 4; ++i) {
    values_[i][0]->setText(PlainNumberText(items[i]->opening));
    values_[i][1]->setText(PlainNumberText(items[i]->closing));
  }
}

ReclassifiedItems AnalyseReceivablesPayablesIn(QWidget& window, jet::Connection& yearDatabase,
                                               const QString& endDateClause, ui::UiServices& ui) {
  // The lookup is by object name among direct children, so a panel made by an earlier run is
  // reused. Otherwise a new panel is created as a hidden child, owned by the window.
  auto* panel = window.findChild<ReceivablesPayablesPanel*>(
      QStringLiteral("ReceivablesPayablesPanel"), Qt::FindDirectChildrenOnly);
  if (!panel) {
    panel = new ReceivablesPayablesPanel(&window);
    panel->hide();
  }
  panel->AnalyseReceivablesPayables(yearDatabase, endDateClause, ui);
  return panel->results();
}

}  // namespace reports
