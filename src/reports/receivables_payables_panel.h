// The receivables and payables analysis as the small-enterprise report window
// carries it: two work grids and eight result labels, all hidden, that the
// balance-sheet fill runs and then reads.
#pragma once

#include <QWidget>

#include "reports/receivables_payables.h"

class QLabel;

namespace grid {
class GridView;
}
namespace jet {
class Connection;
}
namespace ui {
class UiServices;
}

namespace reports {

class ReceivablesPayablesPanel : public QWidget {
 public:
  explicit ReceivablesPayablesPanel(QWidget* parent = nullptr);

  // Runs the analysis on the chosen set's year database and sets the labels;
  // the results stay in results() for the balance-sheet fill.
  void AnalyseReceivablesPayables(jet::Connection& yearDatabase, const QString& endDateClause,
                                  ui::UiServices& ui);
  const ReceivablesPayables& results() const { return results_; }

  grid::GridView& firstGrid() { return *firstView_; }    // 表格11
  grid::GridView& secondGrid() { return *secondView_; }  // 表格22

 private:
  QLabel* addLabel(const QString& name, const QString& text, int x, int y);
  void showResults();

  ReceivablesPayablesAnalysis analysis_;
  ReceivablesPayables results_;
  grid::GridView* firstView_ = nullptr;
  grid::GridView* secondView_ = nullptr;
  // Opening and closing labels of receivables, advances received, payables,
  // advances paid, in that order.
  QLabel* values_[4][2] = {};
};

}  // namespace reports
