/*
 * Shows a GridModel in a scroll area whose fixed rows and columns stay put while the body scrolls.
 * The view observes its model: each notification marks the layout dirty and queues one relayout.
 * The relayout rebuilds the cached edge lists columnX_ and rowY_ through ensureLayout, resets the
 * scroll bar ranges and scrolls a moved cursor into view. Every geometry query calls ensureLayout
 * lazily. Hit testing, painting and tool tips turn viewport points into content pixels from those
 * edges and the scroll bar values, and only cells between the visible edges are painted. Dragging
 * a header border gives a column a width of its own until the content next changes.
 */
#include "grid/grid_view.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>

#include "grid/grid_cell_painter.h"

namespace grid {

namespace {

// How near a header border the mouse must be to drag it, and how narrow a
// dragged column may become.
constexpr int kBorderGrip = 3;
constexpr int kNarrowestColumn = 8;

}  // namespace

GridView::GridView(QWidget* parent) : QAbstractScrollArea(parent) {
  cells_.paintForScreen();
  setFocusPolicy(Qt::StrongFocus);
  // Mouse tracking lets mouseMoveEvent see moves without a button held, so the cursor shape can
  // change over a header border.
  viewport()->setMouseTracking(true);
  viewport()->setBackgroundRole(QPalette::Base);
  model_.setObserver(this);
}

// The model is handed nullptr again so that no notification reaches a view being destroyed.
GridView::~GridView() { model_.setObserver(nullptr); }

void GridView::setModel(const GridModel& model) {
  // The view is detached before the copy and attached to the copy afterwards, so notifications
  // come from the data now shown.
  model_.setObserver(nullptr);
  model_ = model;
  model_.setObserver(this);
  // Fitted widths belong to the old content. A rowsMovedFrom_ of 0 makes the next layout rebuild
  // every row edge, and contentChanged_ drops the dragged widths.
  fit_.reset();
  rowsMovedFrom_ = 0;
  contentChanged_ = true;
  modelChanged();
}

void GridView::modelChanged() {
  layoutDirty_ = true;
  // A notification in which the cursor differs from the last position recorded here counts as a
  // cursor move and keeps the dragged widths. One with the cursor where it was counts as a content
  // change.
  if (model_.cursorRow() != changedCursorRow_ || model_.cursorColumn() != changedCursorColumn_) {
    changedCursorRow_ = model_.cursorRow();
    changedCursorColumn_ = model_.cursorColumn();
  } else {
    contentChanged_ = true;
  }
  // Any number of notifications before the event loop runs share one queued relayout; relayout
  // clears the flag.
  if (relayoutQueued_) return;
  relayoutQueued_ = true;
  // A fill changes the model once per cell; lay out and repaint once after it.
  QMetaObject::invokeMethod(this, &GridView::relayout, Qt::QueuedConnection);
}

void GridView::relayout() {
  relayoutQueued_ = false;
  ensureLayout();
  updateScrollBars();
  // seenCursor is kept apart from changedCursor: it records the cursor last scrolled to, so the
  // view scrolls once per move, after the layout that the scroll needs.
  if (model_.cursorRow() != seenCursorRow_ || model_.cursorColumn() != seenCursorColumn_) {
    seenCursorRow_ = model_.cursorRow();
    seenCursorColumn_ = model_.cursorColumn();
    scrollToCell(seenCursorRow_, seenCursorColumn_);
  }
  viewport()->update();
}

void GridView::ensureLayout() const {
  // Does work only after a notification, a drag or setModel has set layoutDirty_.
  if (!layoutDirty_) return;
  // The flag is cleared before the loops below, so the ensureLayout call inside shownColumnWidth
  // returns at once instead of recursing.
  layoutDirty_ = false;
  if (contentChanged_) {
    contentChanged_ = false;
    dragged_.clear();  // a new build fits its columns afresh
  }
  // fitted_ must be in place before the edges are summed, because shownColumnWidth reads it.
  fitted_ = fit_.widths();
  // columnX_ has one entry more than there are columns. A negative width counts as 0, so a hidden
  // column's left and right edges coincide.
  columnX_.assign(std::size_t(model_.columnCount()) + 1, 0);
  for (int c = 0; c < model_.columnCount(); ++c)
    columnX_[c + 1] = columnX_[c] + std::max(shownColumnWidth(c), 0);
  const int rows = model_.rowCount();
  // Row edges are redone only from the first moved row. With 10 rows laid out (11 edges) and
  // rowsMovedFrom_ at INT_MAX, from clamps to 10, so after 2 rows are appended only rowY_[11] and
  // rowY_[12] are computed. An empty rowY_ starts from 0.
  const int from = rowY_.empty() ? 0 : std::clamp(rowsMovedFrom_, 0, int(rowY_.size()) - 1);
  rowY_.resize(std::size_t(rows) + 1);
  rowY_[0] = 0;
  for (int r = std::min(from, rows); r < rows; ++r)
    rowY_[r + 1] = rowY_[r] + std::max(model_.rowHeight(r), 0);
  // INT_MAX means no row moved; rowsMoved lowers it before the next layout.
  rowsMovedFrom_ = INT_MAX;
}

void GridView::updateScrollBars() {
  ensureLayout();
  const int fixedColumns = std::min(model_.fixedColumns(), model_.columnCount());
  const int fixedRows = std::min(model_.fixedRows(), model_.rowCount());
  // The ranges cover only the body. For example, a 5000-pixel body under a 40-pixel header in a
  // 600-pixel viewport leaves 560 pixels of view and a vertical range of 0 to 4440.
  const qint64 bodyWidth = columnX_.back() - columnX_[fixedColumns];
  const qint64 bodyHeight = rowY_.back() - rowY_[fixedRows];
  const int viewWidth = viewport()->width() - int(columnX_[fixedColumns]);
  const int viewHeight = viewport()->height() - int(rowY_[fixedRows]);
  horizontalScrollBar()->setRange(0, int(std::max<qint64>(0, bodyWidth - viewWidth)));
  horizontalScrollBar()->setPageStep(std::max(viewWidth, 1));
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setRange(0, int(std::max<qint64>(0, bodyHeight - viewHeight)));
  verticalScrollBar()->setPageStep(std::max(viewHeight, 1));
  verticalScrollBar()->setSingleStep(std::max(model_.defaultRowHeight(), 1));
}

void GridView::scrollToCell(int row, int column) {
  ensureLayout();
  // Out-of-range cells are ignored, and a fixed row or column leaves its scroll bar alone.
  if (row < 0 || row >= model_.rowCount() || column < 0 || column >= model_.columnCount()) return;
  const int fixedRows = std::min(model_.fixedRows(), model_.rowCount());
  const int fixedColumns = std::min(model_.fixedColumns(), model_.columnCount());
  if (row >= fixedRows) {
    // Offsets are measured from the first body row, as the scroll bar's value is; the bar moves
    // just enough to bring the top or the bottom edge into view.
    const int top = int(rowY_[row] - rowY_[fixedRows]);
    const int bottom = int(rowY_[row + 1] - rowY_[fixedRows]);
    const int view = viewport()->height() - int(rowY_[fixedRows]);
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
      bar->setValue(top);
    else if (bottom > bar->value() + view)
      bar->setValue(bottom - view);
  }
  if (column >= fixedColumns) {
    const int left = int(columnX_[column] - columnX_[fixedColumns]);
    const int right = int(columnX_[column + 1] - columnX_[fixedColumns]);
    const int view = viewport()->width() - int(columnX_[fixedColumns]);
    QScrollBar* bar = horizontalScrollBar();
    if (left < bar->value())
      bar->setValue(left);
    else if (right > bar->value() + view)
      bar->setValue(right - view);
  }
}

int GridView::rowAtY(int y) const {
  ensureLayout();
  const int fixedRows = std::min(model_.fixedRows(), model_.rowCount());
  qint64 content = y;
  // A point in the header area maps to content directly; below it, the scroll offset is added.
  if (y >= rowY_[fixedRows]) content += verticalScrollBar()->value();
  if (content < 0 || content >= rowY_.back()) return -1;
  // upper_bound finds the first edge past the point, so the row before it is the last one starting
  // at or above it. With edges {0, 20, 20, 40}, a point at 20 gives row 2, skipping the
  // zero-height row 1.
  auto it = std::upper_bound(rowY_.begin(), rowY_.end(), content);
  const int row = int(it - rowY_.begin()) - 1;
  // A fixed row reached through the scrolled body lies hidden under the header.
  if (y >= rowY_[fixedRows] && row < fixedRows) return -1;
  return row;
}

int GridView::columnAtX(int x) const {
  ensureLayout();
  const int fixedColumns = std::min(model_.fixedColumns(), model_.columnCount());
  qint64 content = x;
  if (x >= columnX_[fixedColumns]) content += horizontalScrollBar()->value();
  if (content < 0 || content >= columnX_.back()) return -1;
  auto it = std::upper_bound(columnX_.begin(), columnX_.end(), content);
  const int column = int(it - columnX_.begin()) - 1;
  if (x >= columnX_[fixedColumns] && column < fixedColumns) return -1;
  return column;
}

// A dragged width wins over the fitted one, which wins over the model's; an out-of-range column is
// 0 wide.
int GridView::shownColumnWidth(int column) const {
  if (column < 0 || column >= model_.columnCount()) return 0;
  ensureLayout();
  const auto user = dragged_.constFind(column);
  if (user != dragged_.cend()) return *user;
  return column < int(fitted_.size()) ? fitted_[column] : model_.columnWidth(column);
}

int GridView::borderAt(const QPoint& point) const {
  ensureLayout();
  const int fixedRows = std::min(model_.fixedRows(), model_.rowCount());
  // Borders are grabbed only within the header rows, so a grid without fixed rows has none.
  if (fixedRows <= 0 || point.y() < 0 || point.y() >= rowY_[fixedRows]) return -1;
  const int fixedColumns = std::min(model_.fixedColumns(), model_.columnCount());
  int found = -1;
  for (int c = 0; c < model_.columnCount(); ++c) {
    if (shownColumnWidth(c) <= 0) continue;  // hidden columns stay hidden
    qint64 edge = columnX_[c + 1];
    if (c >= fixedColumns) {
      edge -= horizontalScrollBar()->value();
      if (edge < columnX_[fixedColumns]) continue;  // scrolled under the fixed columns
    }
    // The loop goes on after a hit, so when two borders lie within kBorderGrip pixels the later
    // column wins.
    if (std::abs(point.x() - edge) <= kBorderGrip) found = c;
  }
  return found;
}

std::pair<int, int> GridView::cellAt(const QPoint& point) const {
  const int row = rowAtY(point.y());
  const int column = columnAtX(point.x());
  if (row < 0 || column < 0) return {-1, -1};
  return {row, column};
}

// Content pixels of one cell; the indexes must be valid and the layout built.
QRect GridView::contentRect(int row, int column) const {
  return QRect(int(columnX_[column]), int(rowY_[row]), int(columnX_[column + 1] - columnX_[column]),
               int(rowY_[row + 1] - rowY_[row]));
}

QRect GridView::blockContentRect(const Block& b) const {
  // QRect built from two corners counts them inclusively, hence the -1: the width comes out as the
  // difference of the edges.
  return QRect(QPoint(int(columnX_[b.firstColumn]), int(rowY_[b.firstRow])),
               QPoint(int(columnX_[b.lastColumn + 1]) - 1, int(rowY_[b.lastRow + 1]) - 1));
}

QPoint GridView::toViewport(const QRect& content, int row, int column) const {
  // Whether the rectangle scrolls is decided by the cell passed in, not by the rectangle itself.
  const int dx = column < model_.fixedColumns() ? 0 : horizontalScrollBar()->value();
  const int dy = row < model_.fixedRows() ? 0 : verticalScrollBar()->value();
  return content.topLeft() - QPoint(dx, dy);
}

QRect GridView::cellRect(int row, int column) const {
  ensureLayout();
  if (row < 0 || row >= model_.rowCount() || column < 0 || column >= model_.columnCount())
    return {};
  // A merged cell answers with its whole block, placed by the block's first cell.
  const Block block = model_.mergedBlock(row, column);
  const QRect content = blockContentRect(block);
  return QRect(toViewport(content, block.firstRow, block.firstColumn), content.size());
}

void GridView::paintEvent(QPaintEvent*) {
  ensureLayout();
  QPainter painter(viewport());
  const int rows = model_.rowCount();
  const int columns = model_.columnCount();
  const int fixedRows = std::min(model_.fixedRows(), rows);
  const int fixedColumns = std::min(model_.fixedColumns(), columns);
  const int fixedWidth = int(columnX_[fixedColumns]);
  const int fixedHeight = int(rowY_[fixedRows]);
  const int width = viewport()->width();
  const int height = viewport()->height();
  QColor rowTint = palette().color(QPalette::Highlight);
  rowTint.setAlpha(60);
  const int cursorRow = model_.cursorRow();
  const int cursorColumn = model_.cursorColumn();

  // The body rows and columns in view.
  auto firstVisible = [](const std::vector<qint64>& edges, int first, qint64 from) {
    auto it = std::upper_bound(edges.begin() + first, edges.end() - 1, from);
    return std::max(first, int(it - edges.begin()) - 1);
  };
  auto lastVisible = [](const std::vector<qint64>& edges, int first, qint64 to) {
    auto it = std::lower_bound(edges.begin() + first, edges.end() - 1, to);
    return int(it - edges.begin()) - 1;
  };
  const qint64 scrollY = verticalScrollBar()->value();
  const qint64 scrollX = horizontalScrollBar()->value();
  // With edges {0, 20, 40, 60, 80}, one fixed row, a scroll of 15 and a 50-pixel viewport, the
  // body shows content 35 to 65, so rows 1 to 3 are painted.
  const int bodyRow0 = firstVisible(rowY_, fixedRows, fixedHeight + scrollY);
  const int bodyRow1 = lastVisible(rowY_, fixedRows, height + scrollY);
  const int bodyColumn0 = firstVisible(columnX_, fixedColumns, fixedWidth + scrollX);
  const int bodyColumn1 = lastVisible(columnX_, fixedColumns, width + scrollX);

  GridCellPainter& cells = cells_;

  auto paintCells = [&](int row0, int row1, int column0, int column1, const QRect& clip) {
    if (row0 > row1 || column0 > column1 || clip.isEmpty()) return;
    painter.setClipRect(clip);
    // A merged block is reached through each of its cells. The key of its first cell, with the row
    // in the high 32 bits, lets each block be painted once per area.
    QSet<quint64> drawnBlocks;
    for (int r = row0; r <= row1; ++r) {
      for (int c = column0; c <= column1; ++c) {
        Block block{r, c, r, c};
        if (model_.isMerged(r, c)) {
          block = model_.mergedBlock(r, c);
          const quint64 key = (quint64(block.firstRow) << 32) | quint32(block.firstColumn);
          if (drawnBlocks.contains(key)) continue;
          drawnBlocks.insert(key);
        }
        const QRect content = blockContentRect(block);
        if (content.width() <= 0 || content.height() <= 0) continue;  // hidden column or row
        const QRect rect(toViewport(content, r, c), content.size());
        const int fr = block.firstRow, fc = block.firstColumn;
        // The current row's tint covers body cells only. The dotted focus frame marks the block
        // holding the cursor, and only while the view has focus.
        const bool current =
            !model_.isFixedCell(fr, fc) && cursorRow >= fr && cursorRow <= block.lastRow;
        cells.paint(painter, block, rect, current ? rowTint : QColor());
        if (cursorRow >= fr && cursorRow <= block.lastRow && cursorColumn >= fc &&
            cursorColumn <= block.lastColumn && hasFocus()) {
          QPen pen(palette().color(QPalette::Text), 1, Qt::DotLine);
          painter.setPen(pen);
          painter.setBrush(Qt::NoBrush);
          painter.drawRect(rect.adjusted(1, 1, -2, -2));
        }
      }
    }
  };

  // Four disjoint clips: the scrolling body, the fixed columns beside it, the header above it and
  // the fixed corner. An area without fixed rows or columns gets an empty range and is skipped.
  paintCells(bodyRow0, bodyRow1, bodyColumn0, bodyColumn1,
             QRect(fixedWidth, fixedHeight, width - fixedWidth, height - fixedHeight));
  paintCells(bodyRow0, bodyRow1, 0, fixedColumns - 1,
             QRect(0, fixedHeight, fixedWidth, height - fixedHeight));
  paintCells(0, fixedRows - 1, bodyColumn0, bodyColumn1,
             QRect(fixedWidth, 0, width - fixedWidth, fixedHeight));
  paintCells(0, fixedRows - 1, 0, fixedColumns - 1, QRect(0, 0, fixedWidth, fixedHeight));
}

void GridView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

// The header parts must not move with the body, so no pixels are scrolled; paintEvent redraws
// everything from the scroll bar values.
void GridView::scrollContentsBy(int, int) { viewport()->update(); }

void GridView::moveCursor(int row, int column) {
  const int fixedRows = model_.fixedRows();
  const int fixedColumns = model_.fixedColumns();
  // Without body rows or columns there is no place for the cursor.
  if (model_.rowCount() <= fixedRows || model_.columnCount() <= fixedColumns) return;  // no body
  // The cursor stays in the body: with 2 fixed rows and 50 rows, row -3 becomes 2 and row 80
  // becomes 49.
  model_.setCursor(std::clamp(row, fixedRows, model_.rowCount() - 1),
                   std::clamp(column, fixedColumns, model_.columnCount() - 1));
}

void GridView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // A left press on a header border starts a drag and does nothing else.
    dragColumn_ = borderAt(event->position().toPoint());
    if (dragColumn_ >= 0) {
      event->accept();
      return;
    }
  }
  const auto [row, column] = cellAt(event->position().toPoint());
  // Only a body row moves the cursor; a press in a fixed column picks that row's first body
  // column. The right-button signal fires even outside every cell, as (-1, -1).
  if (row >= model_.fixedRows()) moveCursor(row, std::max(column, model_.fixedColumns()));
  if (event->button() == Qt::RightButton)
    emit rightButtonPressed(row, column, event->globalPosition().toPoint());
  event->accept();
}

void GridView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (dragColumn_ >= 0) {
    ensureLayout();
    // The width runs from the column's left edge in viewport pixels to the mouse, at least
    // kNarrowestColumn: a left edge at 100 and the mouse at 95 gives 8.
    qint64 left = columnX_[dragColumn_];
    if (dragColumn_ >= std::min(model_.fixedColumns(), model_.columnCount()))
      left -= horizontalScrollBar()->value();
    dragged_.insert(dragColumn_, std::max(int(point.x() - left), kNarrowestColumn));
    // The layout is marked dirty without contentChanged_, so ensureLayout keeps this width.
    layoutDirty_ = true;
    updateScrollBars();
    viewport()->update();
    return;
  }
  if (borderAt(point) >= 0)
    viewport()->setCursor(Qt::SplitHCursor);
  else
    viewport()->unsetCursor();
  QAbstractScrollArea::mouseMoveEvent(event);
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
  // The width stays in dragged_ after the release, until the content next changes.
  dragColumn_ = -1;
  QAbstractScrollArea::mouseReleaseEvent(event);
}

bool GridView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  // A text cut by its column (a long summary) shows whole in a tool tip.
  auto* help = static_cast<QHelpEvent*>(event);
  const auto [row, column] = cellAt(help->pos());
  if (row >= 0) {
    const Block block = model_.mergedBlock(row, column);
    const QRect rect = cellRect(block.firstRow, block.firstColumn);
    GridCellPainter cells(model_);
    // The tip shows only when the text is wider than its block by more than a pixel; a painter is
    // made just for this measurement.
    if (cells.textWidth(block.firstRow, block.firstColumn) > rect.width() + 1) {
      QToolTip::showText(help->globalPos(), model_.cellText(block.firstRow, block.firstColumn),
                         viewport(), rect);
      return true;
    }
  }
  // Returning true either way marks the tool-tip event as handled here.
  QToolTip::hideText();
  event->ignore();
  return true;
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const auto [row, column] = cellAt(event->position().toPoint());
  if (row >= model_.fixedRows()) moveCursor(row, std::max(column, model_.fixedColumns()));
  // The signal fires even outside every cell, with -1 coordinates.
  emit cellDoubleClicked(row, column);
}

void GridView::keyPressEvent(QKeyEvent* event) {
  int row = model_.cursorRow();
  int column = model_.cursorColumn();
  const bool noCursor = row < 0;
  // A page step is the number of default-height rows the viewport holds, less one, and at least 1:
  // 600 pixels at 20 each gives 29.
  const int page = std::max(1, viewport()->height() / std::max(model_.defaultRowHeight(), 1) - 1);
  switch (event->key()) {
    case Qt::Key_Up:
      --row;
      break;
    case Qt::Key_Down:
      ++row;
      break;
    case Qt::Key_Left:
      --column;
      break;
    case Qt::Key_Right:
      ++column;
      break;
    case Qt::Key_PageUp:
      row -= page;
      break;
    case Qt::Key_PageDown:
      row += page;
      break;
    case Qt::Key_Home:
      // Home and End pass row 0 and the last row; moveCursor clamps them into the body, and the
      // column stays as it was.
      row = 0;
      break;
    case Qt::Key_End:
      row = model_.rowCount() - 1;
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  // Without a current cell, any movement starts at the first body cell.
  if (noCursor)
    moveCursor(model_.fixedRows(), model_.fixedColumns());
  else
    moveCursor(row, column);
}

}  // namespace grid
