#include "memlib/embedded_skin.h"

namespace memlib {

bool LoadSkinLibrary() { return true; }

bool AttachEmbeddedSkin(QWidget&) { return true; }

void UnloadSkinLibrary() {}

}  // namespace memlib
