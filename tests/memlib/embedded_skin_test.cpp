/*
 * Checks that loading the skin library fails quietly without mapping a module, while attaching the
 * skin to a window, even twice, still works by installing SkinStyleSheet as the application style
 * sheet.
 */
#include "memlib/embedded_skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "memlib/in_memory_library.h"
#include "memlib/skin_style_sheet.h"

namespace {

TEST(EmbeddedSkin, LoadsNothingForeignAndSkinsThroughTheStyleSheet) {
  EXPECT_EQ(memlib::SkinLibrary(), nullptr);
  EXPECT_FALSE(memlib::LoadSkinLibrary());  // failure is quiet: the caller ignores it
  // A failed load still leaves a library object behind, but its base is 0: nothing was mapped.
  ASSERT_NE(memlib::SkinLibrary(), nullptr);
  EXPECT_EQ(memlib::SkinLibrary()->ModuleBase(), 0u);

  QWidget window;
  EXPECT_TRUE(memlib::AttachEmbeddedSkin(window));
  EXPECT_TRUE(memlib::AttachEmbeddedSkin(window));  // the start window may be set up again
  EXPECT_EQ(qApp->styleSheet(), memlib::SkinStyleSheet());
  EXPECT_TRUE(memlib::SkinStyleSheet().contains("rgb(0, 128, 128)"));

  // Unloading and clearing the style sheet undo the global state this test set up.
  memlib::UnloadSkinLibrary();
  EXPECT_EQ(memlib::SkinLibrary(), nullptr);
  qApp->setStyleSheet(QString());
}

}  // namespace
