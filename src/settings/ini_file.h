// An INI file as the package's profile functions kept them (sections in file
// order, "key=value" lines), in GB18030: GBK's bytes for every GBK character
// and room for any other a path may hold. Saving writes the whole file beside
// the old one and renames it into place, so a failed save leaves the old file
// intact.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace settings {

class IniFile {
 public:
  // nullopt when the file is missing or cannot be read.
  static std::optional<IniFile> load(const QString& path);

  QStringList sectionNames() const;               // in file order, as written
  bool hasSection(const QString& section) const;  // exact, case-sensitive
  // The value of key in the first section named exactly section; "" when the
  // section or the key is missing.
  QString value(const QString& section, const QString& key) const;
  void setValue(const QString& section, const QString& key, const QString& value);

  // `error`, when given, receives the system's reason for a failure.
  bool save(const QString& path, QString* error = nullptr) const;

 private:
  struct Section {
    QString name;
    std::vector<std::pair<QString, QString>> entries;
  };
  const Section* find(const QString& section) const;
  std::vector<Section> sections_;
};

}  // namespace settings
