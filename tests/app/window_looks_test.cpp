// Every window of both editions and of the report tools, opened as the start
// window opens it on small books, grabbed offscreen and checked for what a
// user would see as broken: a control lying outside its window (or outside
// the panel that holds it, which clips it), and a fixed control whose text
// its own rectangle cannot hold. Set ORVESSA_LOOKS_DIR to keep the grabs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>

#include "app/start_window.h"
#include "common/app_context.h"
#include "common/progress_window.h"
#include "platform/gbk.h"
#include "reports/column_letter_dialog.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"

namespace {

// Panels placed a few pixels over their window's edge hide their own frame
// there, as the forms place them; more than that is a control cut off.
constexpr int kEdgeSlack = 3;

QString Describe(const QWidget* widget) {
  QStringList path;
  for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
    path.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                           : w->objectName());
  return path.join('/');
}

// Inside a scroll area's viewport, content scrolls; it is not laid out.
bool InsideScrolledContent(const QWidget* widget, const QWidget* window) {
  for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget()) {
    const QWidget* parent = w->parentWidget();
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(parent);
        area && area->viewport() == w)
      return true;
  }
  return false;
}

QString PlainText(QString text) { return text.remove(QLatin1Char('&')); }

// The width the control's text needs beyond what its rectangle gives it; 0
// when it fits.
int TextOverflow(QWidget* widget) {
  QStyle* style = widget->style();
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText) return 0;
    if (label->wordWrap())
      return std::max(0, label->heightForWidth(label->width()) - label->height());
    const QSize need = label->sizeHint();
    return std::max({0, need.width() - label->width(), need.height() - label->height()});
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    if (button->text().isEmpty()) return 0;
    const QFontMetrics metrics(button->font());
    const QSize text = metrics.size(Qt::TextShowMnemonic, button->text());
    QRect room;
    if (qobject_cast<QPushButton*>(button)) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    } else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      room =
          style->subElementRect(qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents
                                                                 : QStyle::SE_RadioButtonContents,
                                &option, button);
    } else {
      return 0;
    }
    return std::max({0, text.width() - room.width(), text.height() - room.height()});
  }
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    if (combo->isEditable() || combo->currentText().isEmpty()) return 0;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.currentText = combo->currentText();
    const QRect room =
        style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    return std::max(0, combo->fontMetrics().horizontalAdvance(combo->currentText()) - room.width());
  }
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal) return 0;
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    QRect room = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    room = room.marginsRemoved(margins);
    // The line edit keeps a small margin of its own on each side.
    return std::max(0, edit->fontMetrics().horizontalAdvance(edit->text()) - (room.width() - 4));
  }
  return 0;
}

// Where a control draws: a label its text only (labels are often wider than
// their text), any other control its whole rectangle; empty for what draws
// nothing of its own.
QRect DrawnArea(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (label->text().isEmpty() || label->wordWrap()) return {};
    const QSize text = label->fontMetrics().size(Qt::TextShowMnemonic, label->text());
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(), text,
                               label->contentsRect())
        .translated(label->pos());
  }
  if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
      qobject_cast<QLineEdit*>(widget) || qobject_cast<QProgressBar*>(widget))
    return widget->geometry();
  return {};
}

// What a user would see as broken in this window, one line per fault.
QStringList LookFaults(QWidget& window) {
  QStringList faults;
  if (window.windowTitle().trimmed().isEmpty()) faults << "no title";
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->isWindow() || !widget->isVisibleTo(&window)) continue;
    if (InsideScrolledContent(widget, &window)) continue;
    const QWidget* parent = widget->parentWidget();
    const QRect room = parent->rect().adjusted(-kEdgeSlack, -kEdgeSlack, kEdgeSlack, kEdgeSlack);
    if (!room.contains(widget->geometry()))
      faults << QStringLiteral("%1 %2,%3 %4x%5 outside %6x%7")
                    .arg(Describe(widget))
                    .arg(widget->x())
                    .arg(widget->y())
                    .arg(widget->width())
                    .arg(widget->height())
                    .arg(parent->width())
                    .arg(parent->height());
    if (const int over = TextOverflow(widget); over > 0)
      faults << QStringLiteral("%1 cuts its text by %2 px").arg(Describe(widget)).arg(over);
    // A control drawn over another one of the same panel (a combo's or a
    // spin box's own parts are meant to lie over each other).
    const QRect drawn = DrawnArea(widget);
    if (drawn.isEmpty() || qobject_cast<const QComboBox*>(parent) ||
        qobject_cast<const QAbstractSpinBox*>(parent))
      continue;
    for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (sibling == widget || sibling->isWindow() || !sibling->isVisibleTo(&window)) continue;
      const QRect other = DrawnArea(sibling);
      // Each pair once.
      if (!other.isEmpty() && widget < sibling && drawn.intersects(other))
        faults << QStringLiteral("%1 drawn over %2").arg(Describe(widget), Describe(sibling));
    }
  }
  return faults;
}

// The largest difference in grey level between any pixel and the most
// common colour (the background): how clearly the text stands out.
int LargestContrast(const QImage& image) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  if (counts.empty()) return 0;
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  int largest = 0;
  for (const auto& [colour, count] : counts)
    largest = std::max(largest, std::abs(qGray(colour) - qGray(background)));
  return largest;
}

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Grabs the window (kept where ORVESSA_LOOKS_DIR says) and returns its faults.
QStringList Look(QWidget& window, const QString& name) {
  const bool titled = window.isWindow();
  Settle();
  const QPixmap shot = window.grab();
  EXPECT_FALSE(shot.isNull()) << name.toStdString();
  const QString dir = qEnvironmentVariable("ORVESSA_LOOKS_DIR");
  if (!dir.isEmpty()) shot.save(QDir(dir).filePath(name + ".png"));
  QStringList faults = LookFaults(window);
  if (!titled) faults.removeAll("no title");
  for (QString& fault : faults) fault.prepend(name + ": ");
  return faults;
}

QWidget* TopLevel(const char* objectName) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->objectName() == QLatin1String(objectName)) return widget;
  return nullptr;
}

void Click(QWidget& window, const char* name) {
  auto* button = window.findChild<QPushButton*>(QString::fromUtf8(name));
  ASSERT_TRUE(button) << name;
  button->click();
}

class WindowLooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::BookOptions options;
    options.years = 2;
    options.vouchersPerMonth = 2;
    const fixtures::Books books = fixtures::GenerateBooks(options);
    palvex.addAccountSet("001", "市本级行政单位");
    durnak.addAccountSet("001", "市本级行政单位");
    for (const auto& year : books.years) {
      fixtures::FillPalvexYear(palvex.addYear("001", year.year), books, year);
      fixtures::FillDurnakYear(durnak.addYear("001", year.year), books, year);
    }
    ASSERT_TRUE(palvex.write());
    ASSERT_TRUE(durnak.write());
    ASSERT_TRUE(QDir(run.path()).mkpath("Template"));
    ASSERT_TRUE(fixtures::ToolDatabase().write(run.filePath("Template/data.mdb")));
    writeIni("palvex.ini", "Orvessa安装目录设置", palvex.root());
    writeIni("durnak.ini", "VantoroDurnak安装目录设置", durnak.root());
    context.runDirectory = run.path() + "/";
  }
  void writeIni(const QString& name, const QString& section, const QString& dir) {
    QFile file(run.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        platform::toGbk("[" + section + "]\r\n安装目录=" + QDir::toNativeSeparators(dir) + "\r\n"));
  }

  fixtures::PalvexInstall palvex;
  fixtures::DurnakInstall durnak;
  QTemporaryDir run;
  testsupport::ScriptedUi ui;
  common::AppContext context{ui};
};

TEST_F(WindowLooksTest, EveryWindowShowsWholeInsideItself) {
  app::StartWindow start(context);
  start.show();
  QStringList faults = Look(start, "StartWindow");
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();

  // The dialogs some windows open, opened from those windows' own buttons.
  const auto lookAtPicker = [&](QWidget& window) {
    ui.onModal([&](QDialog& picker) {
      QTest::qWaitFor([&] { return picker.findChild<QWidget*>("进度条1")->isHidden(); });
      faults << Look(picker, window.objectName() + "-AccountPickerDialog");
      return int(QDialog::Rejected);
    });
    Click(window, "按钮1");
  };
  // A window the button opens beside its own.
  const auto lookAtModeless = [&](QWidget& window, const char* button, const char* opened) {
    Click(window, button);
    QWidget* child = TopLevel(opened);
    ASSERT_TRUE(child) << opened;
    faults << Look(*child, QString::fromUtf8(opened));
    child->close();
  };
  // A cross-year ledger as it looks while a build runs.
  const auto lookWhileBuilding = [&](QWidget& window) {
    lookAtPicker(window);
    auto* bar = window.findChild<QProgressBar*>("进度条1");
    auto* text = window.findChild<QLabel*>("标签9");
    ASSERT_TRUE(bar && text);
    text->setText(QStringLiteral("正在载入 2013 年度 账面数据,请等待..."));
    bar->show();
    text->show();
    faults << Look(window, window.objectName() + "-building");
    bar->hide();
    text->hide();
  };
  const std::map<QString, std::function<void(QWidget&)>> children = {
      {"GeneralLedgerWindow", lookAtPicker},
      {"DetailLedgerWindow", lookAtPicker},
      {"PalvexCrossYearLedgerWindow", lookWhileBuilding},
      {"DurnakCrossYearLedgerWindow", lookWhileBuilding},
      {"PayeeAccountWindow",
       [&](QWidget& window) {
         ui.onModal([&](QDialog& dialog) {
           faults << Look(dialog, "PayeeAccountSearchDialog");
           return int(QDialog::Rejected);
         });
         Click(window, "高级查询按钮");
       }},
      {"AppropriationWindow",
       [&](QWidget& window) { lookAtModeless(window, "按钮3", "AppropriationQueryDialog"); }},
      {"PalvexVoucherSearchWindow",
       [&](QWidget& window) {
         auto* date = window.findChild<QDateEdit*>("起始日期框");
         ASSERT_TRUE(date);
         QCalendarWidget* calendar = date->calendarWidget();
         calendar->setSelectedDate(QDate(2013, 1, 5));
         calendar->resize(calendar->sizeHint());
         faults << Look(*calendar, "Calendar");
         // The month and year read clearly on the navigation bar.
         auto* year = calendar->findChild<QWidget*>("qt_calendar_yearbutton");
         ASSERT_TRUE(year);
         const QImage shown = year->parentWidget()->grab(year->geometry()).toImage();
         EXPECT_GT(LargestContrast(shown), 128);
       }},
      {"SmallEnterpriseReportWindow",
       [&](QWidget& window) { lookAtModeless(window, "按钮4", "FormulaEditorWindow"); }},
      {"PeriodReportFillWindow",
       [&](QWidget& window) {
         context.columnLetterSection = "月报收入部分";
         reports::ColumnLetterDialog letters(context, &window);
         letters.show();
         faults << Look(letters, "ColumnLetterDialog");
         common::ProgressWindow progress(&window, QStringLiteral("正在查询凭证...请等候!"));
         progress.setMaximum(10);
         faults << Look(progress, "ProgressWindow");
       }},
      {"LedgerSummaryImportWindow",
       [&](QWidget& window) {
         reports::ImportColumnLetterDialog letters(context, &window);
         letters.show();
         faults << Look(letters, "ImportColumnLetterDialog");
       }},
  };

  auto* pages = start.findChild<QTabWidget*>("高级选择夹1");
  ASSERT_TRUE(pages);
  int opened = 0;
  for (QPushButton* button : pages->findChildren<QPushButton*>()) {
    const QString control = button->objectName();
    if (!button->isVisibleTo(button->parentWidget()) || control == "现支汇总按钮93" ||
        control == "现支汇总按钮23")
      continue;
    ui.onModal([&](QDialog& window) {
      ++opened;
      faults << Look(window, window.objectName());
      if (auto child = children.find(window.objectName()); child != children.end())
        child->second(window);
      return int(QDialog::Rejected);
    });
    start.OpenWindowOf(control);
    ui.modalActions.clear();
  }
  EXPECT_EQ(opened, 21) << ui.modalDialogs.join(' ').toStdString();
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

}  // namespace
