/*
 * Reads an INI file whole into ordered sections of key/value pairs and writes it back, converting
 * GB18030 through the platform helpers. load builds the section list line by line. value and
 * setValue find a section by exact name through find and compare keys without regard to case. save
 * rebuilds the text from the list with CRLF line ends, so comments and blank lines skipped by load
 * are not written back.
 */
#include "settings/ini_file.h"

#include <QFile>
#include <QSaveFile>

#include "platform/gbk.h"

namespace settings {
namespace {

// The profile functions drop one pair of quotes around a value.
QString unquote(QString value) {
  // Example: "abc" becomes abc, while 'abc" with mismatched quotes, or a single quote character
  // alone, stays as written.
  if (value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"')) ||
                            (value.startsWith('\'') && value.endsWith('\''))))
    value = value.mid(1, value.size() - 2);
  return value;
}

}  // namespace

std::optional<IniFile> IniFile::load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QString text = platform::fromGb18030(file.readAll());
  // A read error after a successful open also yields nullopt rather than a partial file.
  if (file.error() != QFile::NoError) return std::nullopt;

  IniFile ini;
  Section* current = nullptr;
  // Splitting on \n leaves a \r on CRLF lines, which trimmed() removes.
  for (QString line : text.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(';')) continue;
    if (line.startsWith('[')) {
      int close = line.indexOf(']');
      // Example: "[ Main ] x" gives close = 7 and the name Main; a header with no ] takes the rest
      // of the line.
      QString name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
      // A repeated header adds a second section, but find, value and setValue only ever reach the
      // first.
      ini.sections_.push_back({name, {}});
      current = &ini.sections_.back();
      continue;
    }
    if (!current) continue;  // keys before any section belong to none
    int eq = line.indexOf('=');
    if (eq < 0) continue;
    // Splits at the first =, so a value may contain =; a duplicate key is kept as well, and value
    // returns the first one.
    current->entries.emplace_back(line.left(eq).trimmed(), unquote(line.mid(eq + 1).trimmed()));
  }
  return ini;
}

QStringList IniFile::sectionNames() const {
  QStringList names;
  for (const auto& s : sections_) names << s.name;
  return names;
}

const IniFile::Section* IniFile::find(const QString& section) const {
  for (const auto& s : sections_)
    if (s.name == section) return &s;
  return nullptr;
}

bool IniFile::hasSection(const QString& section) const { return find(section) != nullptr; }

QString IniFile::value(const QString& section, const QString& key) const {
  const Section* s = find(section);
  if (!s) return {};
  for (const auto& [k, v] : s->entries)
    if (k.compare(key, Qt::CaseInsensitive) == 0) return v;
  return {};
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
  // find returns a pointer into sections_, which this non-const member may change.
  Section* s = const_cast<Section*>(find(section));
  if (!s) {
    // A missing section is appended, so it is written after all the others.
    sections_.push_back({section, {}});
    s = &sections_.back();
  }
  for (auto& [k, v] : s->entries)
    if (k.compare(key, Qt::CaseInsensitive) == 0) {
      v = value;
      return;
    }
  s->entries.emplace_back(key, value);
}

bool IniFile::save(const QString& path, QString* error) const {
  QString text;
  for (const auto& s : sections_) {
    text += '[' + s.name + "]\r\n";
    for (const auto& [k, v] : s.entries) text += k + '=' + v + "\r\n";
  }
  // Unbuffered, a failed write carries the system's reason (a full disk, no
  // permission); it is taken before cancelling, which replaces it. A short
  // write is continued: the next write reports why it stopped.
  QSaveFile file(path);
  auto fail = [&] {
    if (error) *error = file.errorString();
    return false;
  };
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail();
  const QByteArray bytes = platform::toGb18030(text);
  qint64 written = 0;
  for (qint64 n = 0; written < bytes.size(); written += n)
    if ((n = file.write(bytes.constData() + written, bytes.size() - written)) <= 0) break;
  if (written != bytes.size()) {
    fail();
    file.cancelWriting();
    return false;
  }
  // commit() renames the finished file into place; when it fails, fail() records the reason and
  // returns false.
  return file.commit() || fail();
}

}  // namespace settings
