/*
 * Fills in a window's paint pages ahead of its first paint. The filter matches each exposed
 * QWindow to its top-level widget and sizes that widget's still-empty backing store. On Linux it
 * then asks madvise to populate the image's pages for writing.
 */
#include "ui/window_buffers.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace ui {

namespace {

void TakePages(const QImage& image) {
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
  constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14; older kernels refuse it harmlessly
#endif
  const auto start = reinterpret_cast<std::uintptr_t>(image.constBits());
  const std::uintptr_t end = start + std::uintptr_t(image.sizeInBytes());
  // madvise needs a page-aligned start: 0x12345 rounds down to 0x12000, and the length grows to
  // cover the same end.
  const std::uintptr_t page = start & ~std::uintptr_t(4095);
  if (start != 0 && end > page)
    madvise(reinterpret_cast<void*>(page), end - page, MADV_POPULATE_WRITE);
#else
  Q_UNUSED(image);
#endif
}

}  // namespace

bool WindowBufferPrefault::eventFilter(QObject* watched, QEvent* event) {
  // Every path returns false, so the expose event still reaches the window.
  if (event->type() != QEvent::Expose || watched->isWidgetType()) return false;
  const auto* window = qobject_cast<QWindow*>(watched);
  if (!window || !window->isExposed()) return false;
  QWidget* widget = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == window) widget = top;
  QBackingStore* store = widget ? widget->backingStore() : nullptr;
  // Only a buffer never painted: a resized window keeps what Qt copies over.
  if (!store || !store->size().isEmpty() || widget->size().isEmpty()) return false;
  store->resize(widget->size());
  QPaintDevice* device = store->paintDevice();
  if (device && device->devType() == QInternal::Image) TakePages(*static_cast<QImage*>(device));
  return false;
}

}  // namespace ui
