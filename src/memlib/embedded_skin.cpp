#include "memlib/embedded_skin.h"

#include <QApplication>
#include <QWidget>
#include <memory>

#include "memlib/host_os.h"
#include "memlib/in_memory_library.h"
#include "memlib/skin_style_sheet.h"

namespace memlib {
namespace {

struct SkinState {
  HostOs os;  // declared first: outlives the library that uses it
  std::unique_ptr<InMemoryLibrary> library;
};

SkinState& State() {
  static SkinState state;
  return state;
}

// The program carries no foreign library image, so the loader finds nothing to
// map and the look comes from the style sheet alone.
std::span<const std::uint8_t> SkinLibraryImage() { return {}; }

}  // namespace

InMemoryLibrary* SkinLibrary() { return State().library.get(); }

bool LoadSkinLibrary() {
  SkinState& state = State();
  if (!state.library) state.library = std::make_unique<InMemoryLibrary>(state.os);
  return state.library->Load(SkinLibraryImage());
}

// The skin covers every window of the program, so it goes on the application;
// attaching again with the same sheet costs no re-polish.
bool AttachEmbeddedSkin(QWidget& window) {
  const QString& sheet = SkinStyleSheet();
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    if (application->styleSheet() != sheet) application->setStyleSheet(sheet);
  } else if (window.styleSheet() != sheet) {
    window.setStyleSheet(sheet);
  }
  return true;
}

void UnloadSkinLibrary() { State().library.reset(); }

}  // namespace memlib
