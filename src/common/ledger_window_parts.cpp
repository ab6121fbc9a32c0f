/*
 * Builds the ledger windows' named controls at fixed geometries, draws their small tree icons,
 * fits windows and hints to the screen, and handles account picks and quick export. Each control
 * is created as a child of the given parent, so Qt deletes it with that parent. WatchTypedAccount
 * and QueryCode share a dynamic property on the account combo: typing into the combo sets it, any
 * change to the code box clears it, and QueryCode reads it and then clears it.
 */
#include "common/ledger_window_parts.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "common/export_grid_xml.h"
#include "grid/grid_model.h"
#include "text/ledger_text.h"
#include "ui/ui_services.h"

namespace common {

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(place);
  return label;
}

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& text,
                       const QRect& place) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(place);
  // With auto-default off, pressing Enter in a dialog's field does not press this button.
  button->setAutoDefault(false);
  return button;
}

QPushButton* AddPictureButton(QWidget* parent, const QString& name, const QString& text,
                              const QString& hint, const QRect& place) {
  QPushButton* button = AddButton(parent, name, text, place);
  if (!hint.isEmpty()) button->setToolTip(hint);
  return button;
}

QLineEdit* AddEdit(QWidget* parent, const QString& name, const QRect& place) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(place);
  return edit;
}

QLabel* AddTitle(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
  QLabel* label = AddLabel(parent, name, text, place);
  QFont font = label->font();
  font.setPointSize(20);
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

namespace {

// A 16 x 16 picture drawn by `draw` on a transparent ground.
QIcon DrawnIcon(void (*draw)(QPainter&)) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    draw(painter);
  }
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace

QIcon SetTreeRootIcon() {
  return DrawnIcon([](QPainter& p) {
    p.setPen(QColor(96, 96, 96));
    p.setBrush(QColor(208, 208, 208));
    p.drawRect(1, 5, 13, 7);
    p.fillRect(2, 10, 12, 2, QColor(160, 160, 160));
    p.fillRect(11, 7, 2, 2, QColor(0, 170, 0));
  });
}

QIcon SetTreeSetIcon() {
  return DrawnIcon([](QPainter& p) {
    p.setPen(QColor(176, 128, 16));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(1, 2, 5, 2);
    p.setBrush(QColor(252, 220, 112));
    p.drawRect(1, 4, 13, 9);
  });
}

QFrame* AddToolbar(QWidget* parent) {
  auto* toolbar = new QFrame(parent);
  toolbar->setObjectName(QStringLiteral("外形框"));
  toolbar->setFrameShape(QFrame::StyledPanel);
  toolbar->setGeometry(0, 0, 800, 40);
  return toolbar;
}

QFrame* AddSeparator(QFrame* toolbar, const QString& name, int x) {
  auto* line = new QFrame(toolbar);
  line->setObjectName(name);
  line->setFrameShape(QFrame::VLine);
  line->setGeometry(x, 5, 4, 30);
  return line;
}

QRect ScreenArea(const QWidget* window) {
  // Falls back to the primary screen, then to a fixed 1024 by 768 area when no screen is
  // available.
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void PlaceOnScreen(QWidget* window, int widthLess, int heightLess) {
  const QRect screen = ScreenArea(window);
  const QRect wanted(0, 0, screen.width() - widthLess, screen.height() - heightLess);
  // The geometry is set only when it differs, so calling this from a size-change handler does
  // nothing once the window is in place.
  if (window->geometry() != wanted) window->setGeometry(wanted);
}

void PlaceHintAtRightEdge(QLabel* hint, int leftLimit, int rowCentre) {
  constexpr int rightMargin = 20, gap = 10;
  const int windowWidth = hint->parentWidget()->width();
  const QMargins margins = hint->contentsMargins();
  // The hint's unwrapped width: the text's advance, plus the contents margins and margin() on both
  // sides.
  const int oneLine = hint->fontMetrics().horizontalAdvance(hint->text()) + margins.left() +
                      margins.right() + 2 * hint->margin();
  // For a window 800 wide with leftLimit 500, room is 800 - 20 - 500 - 10 = 270. A hint 300 wide
  // then wraps at 270. Room below 120 still wraps at 120, which runs left of leftLimit.
  const int room = windowWidth - rightMargin - leftLimit - gap;
  hint->setWordWrap(oneLine > room);
  if (oneLine > room) {
    const int width = std::max(room, 120);
    hint->resize(width, hint->heightForWidth(width));
  } else {
    hint->resize(oneLine, hint->sizeHint().height());
  }
  // The hint is placed 20 pixels in from the window's right edge and centred on rowCentre.
  hint->move(windowWidth - hint->width() - rightMargin, rowCentre - hint->height() / 2);
}

void LayOutSearchPanes(const QWidget* window, QWidget* tree, QWidget* topGroup,
                       QWidget* bottomGroup, QWidget* gridView) {
  // The order matters: the grid is sized first, leaving the bottom group's height plus 50 below
  // it. The bottom group then moves under the grid, and the tree and both groups take their sizes
  // from those results.
  gridView->resize(window->width() - gridView->x() - 10,
                   window->height() - gridView->y() - bottomGroup->height() - 50);
  bottomGroup->move(bottomGroup->x(), gridView->y() + gridView->height());
  tree->resize(tree->width(), bottomGroup->y() + bottomGroup->height());
  topGroup->resize(gridView->width(), topGroup->height());
  bottomGroup->resize(gridView->width(), bottomGroup->height());
}

void QuickExportGrid(ui::UiServices& ui, const grid::GridModel& grid, QWidget* parent) {
  // The exporter asks for the name and reports the outcome; a cancelled
  // dialog or a failed write opens nothing.
  const QString path = ExportGridAsSpreadsheetXml(ui, grid, QStringLiteral("Sheet1"), parent);
  if (!path.isEmpty()) ui.openDocument(path);
}

void PickAccountSearchHit(ui::UiServices& ui, const grid::GridModel& searchGrid,
                          QComboBox* accountBox, QLineEdit* codeBox, QWidget* searchView,
                          QWidget* parent) {
  const int row = searchGrid.cursorRow();
  // The header row is no hit either.
  if (row < 1 || row >= searchGrid.rowCount()) {
    ui.message(QStringLiteral("未选择要查询的科目！"), parent);
    return;
  }
  // The hit's first two cells make the account text, and the code box takes the number it begins
  // with.
  const QString pick = text::AccountText(searchGrid.cellText(row, 0), searchGrid.cellText(row, 1));
  accountBox->setEditText(pick);
  codeBox->setText(text::LeadingNumberText(pick));
  searchView->hide();
}

namespace {
const char* const kTypedProperty = "typedSinceCodeSet";
}

void WatchTypedAccount(QComboBox* accountBox, QLineEdit* codeBox) {
  QLineEdit* edit = accountBox->lineEdit();
  // Without an editable combo the flag is never set, so QueryCode always returns the code box's
  // text.
  if (!edit) return;
  QObject::connect(edit, &QLineEdit::textEdited, accountBox,
                   [accountBox] { accountBox->setProperty(kTypedProperty, true); });
  QObject::connect(codeBox, &QLineEdit::textChanged, accountBox,
                   [accountBox] { accountBox->setProperty(kTypedProperty, false); });
}

QString QueryCode(QComboBox* accountBox, QLineEdit* codeBox) {
  // The typed text is parsed only when the user typed after the code box was last set. A text that
  // starts with a digit gives its leading number, and any other text empties the code box.
  if (accountBox->property(kTypedProperty).toBool()) {
    const QString typed = accountBox->currentText().trimmed();
    const bool numbered =
        !typed.isEmpty() && typed.at(0) >= QLatin1Char('0') && typed.at(0) <= QLatin1Char('9');
    codeBox->setText(numbered ? text::LeadingNumberText(typed) : QString());
    // Cleared here as well, because textChanged does not fire when the code box already held that
    // text.
    accountBox->setProperty(kTypedProperty, false);
  }
  return codeBox->text().trimmed();
}

}  // namespace common
