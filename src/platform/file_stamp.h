// What tells that a file changed: its size, its times and which file the
// name leads to. The status-change time is set by the system on every
// write, rename or change of attributes, and no program can set it back, so
// a file replaced with the same size and modification time still differs.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace platform {

struct FileStamp {
  qint64 size = -1;
  qint64 modifiedNs = 0;
  qint64 changedNs = 0;  // status change; the creation time where there is none
  quint64 device = 0, file = 0;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `nativePath` (QFile::encodeName); nothing when it
// cannot be read (removed, no permission).
std::optional<FileStamp> StampOf(const QByteArray& nativePath);

}  // namespace platform
