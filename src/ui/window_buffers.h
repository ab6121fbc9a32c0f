// A window's paint buffer is memory the first paint touches page by page; on
// a virtual machine each of those page faults costs tens of microseconds, a
// few milliseconds for a screen-sized window before anything is drawn.
#pragma once

#include <QObject>

namespace ui {

// Installed on the application: as a top-level window is first exposed, its
// paint buffer is made and its pages are taken in one system call. Where the
// system cannot (an older kernel, a buffer the process does not map), the
// first paint takes them as before.
class WindowBufferPrefault : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ui
