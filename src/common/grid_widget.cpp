/*
 * Puts a GridModel behind a QTableView through an adapter table model that serves cell texts for
 * display and resets the view when the model reports a change. Clicks and double-clicks move the
 * model's cursor to the picked cell, and on a double-click this happens before the callback runs.
 */
#include "common/grid_widget.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include "grid/grid_model.h"

namespace common {

namespace {

class Adapter : public QAbstractTableModel {
 public:
  Adapter(grid::GridModel& model, QObject* parent) : QAbstractTableModel(parent), model_(model) {
    model_.setChangedCallback([this] {
      // Changes are merged: however many arrive before the event loop runs, only one queued reset
      // follows, and pending_ clears before the reset so that later changes queue another.
      if (pending_) return;
      pending_ = true;
      QTimer::singleShot(0, this, [this] {
        pending_ = false;
        beginResetModel();
        endResetModel();
      });
    });
  }
  int rowCount(const QModelIndex& = {}) const override { return model_.rowCount(); }
  int columnCount(const QModelIndex& = {}) const override { return model_.columnCount(); }
  QVariant data(const QModelIndex& index, int role) const override {
    // Only the display role has data, so the view applies no fonts, colours or alignment from
    // here.
    if (role == Qt::DisplayRole) return model_.cellText(index.row(), index.column());
    return {};
  }

 private:
  grid::GridModel& model_;
  bool pending_ = false;
};

}  // namespace

QWidget* CreateGridWidget(grid::GridModel& model, QWidget* parent,
                          std::function<void()> onDoubleClick) {
  auto* view = new QTableView(parent);
  view->setModel(new Adapter(model, view));
  view->horizontalHeader()->hide();
  view->verticalHeader()->hide();
  // The lambdas hold the model by reference, so the model must outlive the view.
  QObject::connect(view, &QTableView::clicked, view,
                   [&model](const QModelIndex& index) { model.setCursor(index.row(), index.column()); });
  QObject::connect(view, &QTableView::doubleClicked, view,
                   [&model, onDoubleClick](const QModelIndex& index) {
                     model.setCursor(index.row(), index.column());
                     if (onDoubleClick) onDoubleClick();
                   });
  return view;
}

}  // namespace common
