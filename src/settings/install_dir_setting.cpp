/*
 * Holds each edition's fixed description and the operations on its install-directory setting. It
 * reads and writes the key in the edition's INI file beside the program, normalises typed
 * directories and finds the edition's executable on disk. WriteInstallDir loads the existing file
 * into an IniFile so other sections survive, and writes nothing when an existing file cannot be
 * loaded. The search walks each root depth-first, calls the pump once per folder and keeps the
 * last folder where a matching file name appeared.
 */
#include "settings/install_dir_setting.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

#include "settings/ini_file.h"

namespace settings {
namespace {

QString iniPath(const QString& runDirectory, const InstallDirEdition& edition) {
  return QDir(runDirectory).filePath(edition.iniFileName);
}

bool isSeparator(QChar c) { return c == '\\' || c == '/'; }

// found is only ever overwritten, never checked: a folder is matched before its subfolders, so a
// deeper or later match replaces an earlier one.
void search(const QString& folder, const QString& executable, const std::function<void()>& pump,
            QString& found) {
  if (pump) pump();
  QDir dir(folder);
  // The package's own file systems ignore letter case, so any spelling counts.
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (name.compare(executable, Qt::CaseInsensitive) == 0)
      found = QDir::toNativeSeparators(dir.absolutePath()) + QDir::separator();
  // Symbolic links are not followed: a link back up the tree would never end.
  const QStringList subfolders =
      dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
  for (const QString& name : subfolders) {
    // Hidden entries are listed above, but names beginning with . are skipped here; hidden folders
    // whose names lack a dot are still walked.
    if (name.startsWith('.')) continue;
    search(dir.filePath(name), executable, pump, found);
  }
}

}  // namespace

const InstallDirEdition& palvexEdition() {
  // Fields in InstallDirEdition order: INI file, section, executable, browse filter, title, label,
  // dialog size.
  static const InstallDirEdition edition{"palvex.ini",
                                         "Orvessa安装目录设置",
                                         "ravik.exe",
                                         "",
                                         "Orvessa安装目录设置【Palvex】",
                                         "Palvex安装目录,即可执行文件\"Ravik.exe\"所在目录：",
                                         QSize(366, 146)};
  return edition;
}

const InstallDirEdition& durnakEdition() {
  // Differs from Palvex in INI name, section and executable, in a browse filter limited to its
  // executable, and in a dialog 1 px shorter.
  static const InstallDirEdition edition{"durnak.ini",
                                         "VantoroDurnak安装目录设置",
                                         "QMZW.EXE",
                                         "QMZW.EXE (QMZW.EXE)",
                                         "Orvessa安装目录设置【Durnak】",
                                         "Durnak安装目录,即可执行文件\"QMZW.exe\"所在目录：",
                                         QSize(366, 145)};
  return edition;
}

std::optional<QString> ReadInstallDir(const QString& runDirectory,
                                      const InstallDirEdition& edition) {
  auto ini = IniFile::load(iniPath(runDirectory, edition));
  if (!ini || !ini->hasSection(edition.section)) return std::nullopt;
  return ini->value(edition.section, kInstallDirKey);
}

QString StoredInstallDir(const QString& typed) {
  QString t = typed.trimmed();
  if (!t.isEmpty() && isSeparator(t.back())) t.chop(1);
  return t;
}

QString InstallDirVariable(const QString& stored) { return stored + QDir::separator(); }

bool WriteInstallDir(const QString& runDirectory, const InstallDirEdition& edition,
                     const QString& stored, QString* error) {
  const QString path = iniPath(runDirectory, edition);
  IniFile ini;
  // A missing file starts from an empty IniFile, so the written file holds only this one section.
  if (QFileInfo::exists(path)) {
    auto existing = IniFile::load(path);
    if (!existing) {  // unreadable: do not replace what we cannot keep
      if (error) *error = QStringLiteral("无法读取 ") + QDir::toNativeSeparators(path);
      return false;
    }
    ini = *existing;
  }
  ini.setValue(edition.section, kInstallDirKey, stored);
  return ini.save(path, error);
}

QStringList SearchRoots() {
#ifdef Q_OS_WIN
  QStringList roots;
  for (char drive = 'c'; drive <= 'i'; ++drive) roots << QString("%1:\\").arg(drive);
  return roots;
#else
  // Disks and shares are mounted under /media, /mnt or /run/media, or at a
  // mount point of their own; copied package folders mostly sit in the home.
  QStringList roots;
  // A path equal to or below an earlier root is dropped, so one already under /media or /mnt is
  // not added again.
  auto covered = [&roots](const QString& path) {
    for (const QString& root : roots)
      if (path == root || path.startsWith(root + '/')) return true;
    return false;
  };
  auto add = [&](const QString& path) {
    if (QFileInfo(path).isDir() && !covered(path)) roots << path;
  };
  // These are added first, so a volume mounted beneath one of them counts as covered.
  for (const char* path : {"/media", "/mnt", "/run/media"}) add(path);
  static const QStringList systemTrees{"/proc", "/sys", "/dev", "/run", "/boot",
                                       "/snap", "/usr", "/etc", "/var", "/tmp"};
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    const QString path = volume.rootPath();
    const bool system = std::any_of(systemTrees.begin(), systemTrees.end(), [&](const QString& t) {
      return path == t || path.startsWith(t + '/');
    });
    // The root file system is left out, so / is never walked whole; home is added last unless an
    // earlier root covers it.
    if (path != "/" && !system) add(path);
  }
  add(QDir::homePath());
  return roots;
#endif
}

QString SearchInstallDirIn(const QString& folder, const QString& executable,
                           const std::function<void()>& pump) {
  QString found;
  // A root that is not a directory returns an empty result without calling pump.
  if (QFileInfo(folder).isDir()) search(folder, executable, pump, found);
  return found;
}

}  // namespace settings
