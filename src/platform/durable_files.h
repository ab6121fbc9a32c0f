// Files written so that a crash leaves either the old state or the whole new
// file, never a part that looks whole; failures carry the system's reason.
#pragma once

#include <QString>

namespace platform {

// The system's text for an error number (errno), as the system words it.
QString SystemErrorText(int code);

// Flushes what was written through the open file descriptor `handle` to the
// disk; `name`, when given, leads the reason in `error`.
bool SyncFile(int handle, const QString& name, QString* error = nullptr);

// Flushes a folder's entries (a new or renamed file's name) to the disk.
bool SyncFolder(const QString& folder, QString* error = nullptr);

// Copies `source` whole to `target`: the bytes go to a temporary name in
// target's folder that no listing of finished files matches, are flushed to
// the disk and only then take the name `target`, whose folder is flushed in
// turn. The copy gets the permissions `source` has. With `replace` an
// existing `target` is replaced in one step (and the copy takes target's
// permissions instead, so a file put back keeps its own); without it an
// existing `target` is never touched and the copy fails. On failure no
// temporary file is left and `error` holds the system's reason.
bool CopyFileWhole(const QString& source, const QString& target, bool replace,
                   QString* error = nullptr);

}  // namespace platform
