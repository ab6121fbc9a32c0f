/*
 * Drives QtUiServices through real Qt dialogs and answers them from timers, as a user would.
 * ShownBox records the visible box's title and buttons, then closes it. The save test polls every
 * 20 ms. It accepts a name without a suffix in the first file dialog, answers No to each message
 * box and rejects the second file dialog.
 */
#include "ui/qt_ui_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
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
  // Armed before open(), the zero-delay timer fires once the box's event loop spins, and done(0)
  // lets open() return.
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
  // Without Qt's Chinese translations the button texts cannot match, so the test skips.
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
  // The translated Yes button may carry a mnemonic or not, so either text passes.
  EXPECT_TRUE(titled.buttons.contains(QStringLiteral("是(&Y)")) ||
              titled.buttons.contains(QStringLiteral("是")))
      << titled.buttons.join(',').toStdString();
}

// The platform dialog adds the suffix itself and leaves the question to the
// one asked under the final name: typing "报表" where 报表.xlsx exists asks
// once, and "no" shows the dialog again.
TEST(QtUiServices, SaveDialogAsksOnceUnderTheFinalName) {
  QTemporaryDir dir;
  QFile old(dir.filePath(QStringLiteral("报表.xlsx")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.close();
  QtUiServices ui;
  int dialogs = 0;
  QStringList asked;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (!widget->isVisible()) continue;
      if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
        if (++dialogs == 1) {
          // The name lacks .xlsx, so the dialog must add the suffix and ask about 报表.xlsx, not 报表.
          dialog->selectFile(dir.filePath(QStringLiteral("报表")));
          QMetaObject::invokeMethod(dialog, "accept");
        } else {
          dialog->reject();
        }
      } else if (auto* box = qobject_cast<QMessageBox*>(widget)) {
        asked << box->text();
        // Answering No must bring the dialog back rather than return the existing file.
        box->button(QMessageBox::No)->click();
      }
    }
  });
  user.start(20);
  EXPECT_EQ(ui.saveFileName(nullptr, QStringLiteral("另存为"), dir.path(),
                            QStringLiteral("EXCEL文件 (*.xlsx)"), QStringLiteral("xlsx")),
            QString());
  EXPECT_EQ(asked, QStringList({QStringLiteral("报表.xlsx 已存在。\n要替换它吗？")}));
  // The first dialog was accepted and then refused at the prompt, and the second was rejected, so
  // the name comes back empty.
  EXPECT_EQ(dialogs, 2);
}

}  // namespace
}  // namespace ui
