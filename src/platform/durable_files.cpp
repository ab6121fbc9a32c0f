// Whole-file copies that are durable before they take their name, on the
// POSIX calls that report why they failed.
#include "platform/durable_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

bool Fail(QString* error, const QString& what, int code) {
  if (error)
    *error = (what.isEmpty() ? QString() : what + QStringLiteral("：")) + SystemErrorText(code);
  return false;
}

// Closes a descriptor when it goes out of scope, unless it was released.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    const int taken = fd;
    fd = -1;
    return taken;
  }
};

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      return false;
    }
    data += wrote;
    size -= std::size_t(wrote);
  }
  return true;
}

// Gives `from` the name `to` only while no file has that name.
int RenameWithoutReplacing(const QByteArray& from, const QByteArray& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // File systems without that call: a hard link fails on an existing name.
  if (::link(from.constData(), to.constData()) == 0) {
    ::unlink(from.constData());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  // Nor hard links (FAT): look, then rename, as close together as can be.
  struct stat st;
  if (::lstat(to.constData(), &st) == 0) return EEXIST;
  return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

}  // namespace

QString SystemErrorText(int code) {
  char buffer[256] = {};
  // The GNU strerror_r returns its text, which may not be the buffer.
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return QString::fromLocal8Bit(text ? text : buffer);
}

bool SyncFile(int handle, const QString& name, QString* error) {
  return ::fsync(handle) == 0 || Fail(error, name, errno);
}

bool SyncFolder(const QString& folder, QString* error) {
  Descriptor dir{::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) return Fail(error, folder, errno);
  if (::fsync(dir.fd) != 0) return Fail(error, folder, errno);
  return true;
}

bool CopyFileWhole(const QString& source, const QString& target, bool replace, QString* error) {
  const QByteArray from = QFile::encodeName(source);
  const QByteArray to = QFile::encodeName(target);
  const QString folder = QFileInfo(target).absolutePath();
  Descriptor in{::open(from.constData(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return Fail(error, source, errno);
  struct stat st;
  if (::fstat(in.fd, &st) != 0) return Fail(error, source, errno);
  mode_t mode = st.st_mode & 07777;
  bool owned = false;  // a file put back keeps its owner where the system lets it
  if (replace && ::stat(to.constData(), &st) == 0) {
    mode = st.st_mode & 07777;
    owned = true;
  }

  // A hidden name in the target's folder, so that the rename stays on one
  // file system and no listing takes a half-written copy for a whole one.
  QByteArray temporary = QFile::encodeName(
      folder + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".XXXXXX"));
  Descriptor out{::mkostemp(temporary.data(), O_CLOEXEC)};
  if (out.fd < 0) return Fail(error, target, errno);
  auto failAndRemove = [&](int code) {
    ::unlink(temporary.constData());
    return Fail(error, target, code);
  };
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int code = errno;
      ::unlink(temporary.constData());
      return Fail(error, source, code);
    }
    if (got == 0) break;
    if (!WriteAll(out.fd, buffer.data(), std::size_t(got))) return failAndRemove(errno);
  }
  // Handing a file to another owner needs rights the user may not have:
  // the copy then stays the user's own.
  [[maybe_unused]] const int handed = owned ? ::fchown(out.fd, st.st_uid, st.st_gid) : 0;
  if (::fchmod(out.fd, mode) != 0 || ::fsync(out.fd) != 0) return failAndRemove(errno);
  if (::close(out.release()) != 0) return failAndRemove(errno);

  const int renamed = replace ? (::rename(temporary.constData(), to.constData()) == 0 ? 0 : errno)
                              : RenameWithoutReplacing(temporary, to);
  if (renamed != 0) return failAndRemove(renamed);
  return SyncFolder(folder, error);
}

}  // namespace platform
