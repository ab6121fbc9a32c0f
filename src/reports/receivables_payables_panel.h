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
  Q_OBJECT

 public:
  explicit ReceivablesPayablesPanel(QWidget* parent = nullptr);

  // Runs the analysis on the chosen set's year database and sets the labels;
  // the results stay in results() for the balance-sheet fill.
  void AnalyseReceivablesPayables(jet::Connection& yearDatabase, const QString& endDateClause,
                                  ui::UiServices& ui);
  const ReclassifiedItems& results() const { return results_; }

  grid::GridView& firstGrid() { return *firstView_; }    // 表格11
  grid::GridView& secondGrid() { return *secondView_; }  // 表格22

 private:
  QLabel* addLabel(const QString& name, const QString& text, int x, int y);
  void showResults();

  ReceivablesPayablesAnalyser analysis_;
  ReclassifiedItems results_;
  grid::GridView* firstView_ = nullptr;
  grid::GridView* secondView_ = nullptr;
  // Opening and closing labels of receivables, advances received, payables,
  // advances paid, in that order.
  QLabel* values_[4][2] = {};
};

// The analysis as the small-enterprise report window runs it: on the window's
// own hidden panel, created there on the first run and reused after.
ReclassifiedItems AnalyseReceivablesPayablesIn(QWidget& window, jet::Connection& yearDatabase,
                                               const QString& endDateClause, ui::UiServices& ui);

}  // namespace reports
