// Building blocks the ledger windows of both editions share: named controls at
// fixed places, the toolbar with its picture buttons, and the full-screen
// placement their size-change handlers apply.
#pragma once

#include <QRect>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace common {

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place);
QPushButton* AddButton(QWidget* parent, const QString& name, const QString& text,
                       const QRect& place);
QLineEdit* AddEdit(QWidget* parent, const QString& name, const QRect& place);
// A window title: large bold text.
QLabel* AddTitle(QWidget* parent, const QString& name, const QString& text, const QRect& place);
// The toolbar panel across the top, and a vertical separator on it.
QFrame* AddToolbar(QWidget* parent);
QFrame* AddSeparator(QFrame* toolbar, const QString& name, int x);

// The screen the window is on: its width and height.
QRect ScreenArea(const QWidget* window);
// Places the window at 0,0, sized to the screen less the given margins.
void PlaceOnScreen(QWidget* window, int widthLess, int heightLess);

}  // namespace common
