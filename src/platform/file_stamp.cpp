/*
 * Reads a file's size, times and identity into a FileStamp, or returns nothing when the file
 * cannot be read. On Windows, device and file stay 0 and times have millisecond precision.
 */
#include "platform/file_stamp.h"

#ifdef Q_OS_WIN
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#else
#include <sys/stat.h>
#endif

namespace platform {

std::optional<FileStamp> StampOf(const QByteArray& nativePath) {
  FileStamp stamp;
#ifdef Q_OS_WIN
  // Windows keeps no status-change time: the creation time changes when a
  // file is replaced by another.
  const QFileInfo info(QFile::decodeName(nativePath));
  if (!info.exists()) return std::nullopt;
  stamp.size = info.size();
  stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
  stamp.changedNs = info.birthTime().toMSecsSinceEpoch() * 1000000;
#else
  struct stat st;
  if (::stat(nativePath.constData(), &st) != 0) return std::nullopt;
  stamp.size = qint64(st.st_size);
  // Seconds and nanoseconds are merged into one count. Example: tv_sec 1 with tv_nsec 500000000
  // gives 1500000000.
  stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  stamp.device = quint64(st.st_dev);
  stamp.file = quint64(st.st_ino);
#endif
  return stamp;
}

}  // namespace platform
