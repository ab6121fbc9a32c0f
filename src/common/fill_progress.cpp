/*
 * Sends a fill's progress to one of three displays, chosen by the constructor: a callback, a
 * ProgressWindow opened at the first shown step, or a bar and label that the caller owns. step()
 * shows at most once per kShowEveryMs, updates whichever display is set, then processes non-input
 * events and restarts the timer.
 */
#include "common/fill_progress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "common/progress_window.h"

namespace common {

namespace {

// Often enough for a moving bar and a growing list; each pass lays out and
// paints the grid, so not after every row.
constexpr qint64 kShowEveryMs = 100;

}  // namespace

FillProgress::FillProgress(Show show) : show_(std::move(show)) {}

FillProgress::FillProgress(QWidget* owner, const QString& title) : owner_(owner), title_(title) {}

FillProgress::FillProgress(QProgressBar* bar, QLabel* label) : bar_(bar), label_(label) {
  bar_->show();
  label_->show();
}

// Only the bar and label are hidden here; the ProgressWindow closes when window_ is destroyed.
FillProgress::~FillProgress() {
  if (bar_) {
    bar_->hide();
    label_->hide();
  }
}

void FillProgress::open() {
  if (!window_) window_ = std::make_unique<ProgressWindow>(owner_, title_);
}

void FillProgress::close() { window_.reset(); }

void FillProgress::step(int position, int maximum, const QString& status) {
  if (!status.isEmpty()) status_ = status;
  // The timer is invalid until a step has been shown, so the first step always shows; a status
  // given on a skipped step is kept for the next shown one.
  if (sinceShown_.isValid() && sinceShown_.elapsed() < kShowEveryMs) return;
  if (show_) {
    show_(position, maximum);
  } else if (bar_) {
    // A negative maximum becomes 0 and the position is held within it, so step(120, 100) shows 100
    // of 100.
    bar_->setMaximum(std::max(maximum, 0));
    bar_->setValue(std::clamp(position, 0, std::max(maximum, 0)));
    if (!status_.isEmpty()) label_->setText(status_);
  } else {
    open();
    if (maximum != window_->maximum()) window_->setMaximum(maximum);
    window_->setPosition(position);
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  sinceShown_.start();
}

}  // namespace common
