// The skin the program carries in its own data. Until the in-memory loader
// exists these hooks do nothing and report success; the windows keep the
// platform's look.
#pragma once

class QWidget;

namespace memlib {

// Loads the skin library from the program's own bytes (run once at start).
bool LoadSkinLibrary();
// Applies the embedded skin to the program's windows.
bool AttachEmbeddedSkin(QWidget& window);
// Unloads what LoadSkinLibrary loaded (run once at exit).
void UnloadSkinLibrary();

}  // namespace memlib
