#include "common/progress_window.h"

#include <QGroupBox>
#include <QProgressBar>
#include <algorithm>

namespace common {

ProgressWindow::ProgressWindow(QWidget* owner, const QString& title) : QDialog(owner) {
  setObjectName("ProgressWindow");
  setWindowTitle(title.isEmpty() ? QStringLiteral("正在处理，请稍候......") : title);
  setFixedSize(411, 68);
  setModal(false);

  auto* group = new QGroupBox(this);
  group->setObjectName("分组框1");
  group->setGeometry(9, 12, 392, 33);
  bar_ = new QProgressBar(group);
  bar_->setObjectName("进度条1");
  bar_->setGeometry(6, 10, 380, 16);
  bar_->setTextVisible(false);
  setMaximum(100);
  show();
}

void ProgressWindow::setMaximum(int maximum) {
  maximum_ = std::max(maximum, 0);
  // Qt shows a busy bar for a range of 0..0; an empty list shows an empty bar.
  bar_->setRange(0, std::max(maximum_, 1));
  bar_->setValue(0);
}

void ProgressWindow::setPosition(int position) {
  // Clamped like the platform's bar, so a step too many leaves it full.
  bar_->setValue(std::clamp(position, 0, maximum_));
}

int ProgressWindow::position() const { return bar_->value(); }

int ProgressWindow::maximum() const { return maximum_; }

}  // namespace common
