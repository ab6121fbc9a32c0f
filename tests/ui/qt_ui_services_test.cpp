#include "ui/qt_ui_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "ui/chinese_locale.h"

namespace ui {
namespace {

struct Shown {
  QString title;
  QStringList buttons;
};

// Reads the message box the call opens, then closes it.
Shown ShownBox(const std::function<void()>& open) {
  Shown shown;
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box || !box->isVisible()) continue;
      shown.title = box->windowTitle();
      for (QAbstractButton* button : box->buttons()) shown.buttons << button->text();
      box->done(0);
    }
  });
  open();
  return shown;
}

TEST(QtUiServices, BoxesSpeakChineseUnderTheProgramsName) {
  if (!LoadQtTranslations())
    GTEST_SKIP() << "Qt's Chinese translations are not installed (qt6-translations-l10n)";
  QtUiServices ui(QStringLiteral("程序名"));
  const Shown untitled = ShownBox([&] { ui.message(QStringLiteral("完成")); });
  EXPECT_EQ(untitled.title, QStringLiteral("程序名"));
  EXPECT_EQ(untitled.buttons, QStringList({QStringLiteral("确定")}));
  EXPECT_EQ(
      ShownBox([&] { ui.messageWithIcon(QStringLiteral("完成"), UiServices::Icon::Error); }).title,
      QStringLiteral("程序名"));
  const Shown titled = ShownBox([&] { ui.question(QStringLiteral("删除?"), nullptr, "标题"); });
  EXPECT_EQ(titled.title, QStringLiteral("标题"));
  EXPECT_TRUE(titled.buttons.contains(QStringLiteral("是(&Y)")) ||
              titled.buttons.contains(QStringLiteral("是")))
      << titled.buttons.join(',').toStdString();
}

}  // namespace
}  // namespace ui
