#include "common/ledger_window_parts.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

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
  button->setAutoDefault(false);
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
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void PlaceOnScreen(QWidget* window, int widthLess, int heightLess) {
  const QRect screen = ScreenArea(window);
  const QRect wanted(0, 0, screen.width() - widthLess, screen.height() - heightLess);
  if (window->geometry() != wanted) window->setGeometry(wanted);
}

}  // namespace common
