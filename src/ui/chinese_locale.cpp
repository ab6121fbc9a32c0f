#include "ui/chinese_locale.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <optional>

namespace ui {
namespace {

const char* const kLocaleVariable = "LC_ALL";
// The user's own value of the variable while Qt reads the Chinese one; empty
// optional when it was not set.
std::optional<QByteArray> savedVariable;
bool variableChosen = false;

// Qt 6 moved the file-type names of its file dialog ("Folder", "%1 File") to
// a context that the Chinese texts of some Qt versions lack; those hold the
// same words under the file dialog's own context.
class FileTypeNames : public QTranslator {
 public:
  FileTypeNames(const QTranslator* qt, QObject* parent) : QTranslator(parent), qt_(qt) {}

  bool isEmpty() const override { return false; }

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
    const QString own = qt_->translate(context, sourceText, disambiguation, n);
    return own.isEmpty() ? qt_->translate("QFileDialog", sourceText, nullptr, n) : own;
  }

 private:
  const QTranslator* qt_;
};

}  // namespace

void ChooseChineseSystemLocale() {
  if (qEnvironmentVariableIsSet(kLocaleVariable)) savedVariable = qgetenv(kLocaleVariable);
  qputenv(kLocaleVariable, "zh_CN.UTF-8");
  variableChosen = true;
}

bool UseChineseLocale() {
  if (variableChosen) {
    QLocale::system();  // read now, while the environment names Chinese
    if (savedVariable)
      qputenv(kLocaleVariable, *savedVariable);
    else
      qunsetenv(kLocaleVariable);
    // The application object set the C library's locale from the Chinese
    // name, which the machine may not have: take the user's own again.
    std::setlocale(LC_ALL, "");
    savedVariable.reset();
    variableChosen = false;
  }
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
  return LoadQtTranslations();
}

bool LoadQtTranslations() {
  const QStringList folders = {
      QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
      QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  for (const QString& folder : folders) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
      QCoreApplication::installTranslator(translator);
      QCoreApplication::installTranslator(
          new FileTypeNames(translator, QCoreApplication::instance()));
      return true;
    }
    delete translator;
  }
  return false;
}

}  // namespace ui
