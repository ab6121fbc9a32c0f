// The save question, asked in one place for every file the program writes: a
// dialog cannot ask it, because the suffix is added after it closes.
#include "ui/ui_services.h"

#include <QDir>
#include <QFileInfo>

namespace ui {

QString WithSuffix(const QString& name, const QString& suffix) {
  const QString dotted = QLatin1Char('.') + suffix;
  return name.endsWith(dotted, Qt::CaseInsensitive) ? name : name + dotted;
}

QString UiServices::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter, const QString& suffix,
                                 const std::function<QString(const QString&)>& finalName) {
  QString start = dir;
  for (;;) {
    const QString chosen = chooseSaveFileName(parent, caption, start, filter, suffix);
    if (chosen.isEmpty()) return {};
    const QString path = finalName ? finalName(chosen) : WithSuffix(chosen, suffix);
    const QFileInfo target(path);
    if (!target.exists()) return path;
    if (!target.isDir() &&
        question(QStringLiteral("%1 已存在。\n要替换它吗？").arg(target.fileName()), parent,
                 QStringLiteral("确认另存为")))
      return path;
    start = path;
  }
}

}  // namespace ui
