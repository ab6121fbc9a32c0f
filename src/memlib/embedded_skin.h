// The skin the program carries in its own data, and the one in-memory library
// object that holds a skin library image while the program runs.
#pragma once

class QWidget;

namespace memlib {

class InMemoryLibrary;

// Loads the skin library from the program's own bytes (run once at start).
bool LoadSkinLibrary();
// Applies the embedded skin to the program's windows.
bool AttachEmbeddedSkin(QWidget& window);
// Destroys the skin library object, unloading what LoadSkinLibrary loaded (run once at exit).
void UnloadSkinLibrary();

// The program's one library object; null before LoadSkinLibrary and after UnloadSkinLibrary.
InMemoryLibrary* SkinLibrary();

}  // namespace memlib
