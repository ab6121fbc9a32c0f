// Paths as the package writes them (Windows style, any letter case) mapped onto
// the real file system, and the directory the program runs from.
#pragma once

#include <QString>

namespace platform {

// Turns a Windows-style path ("C:\Orvessa\PUBLIC\public.MDB", "..\\zw2013.mdb",
// either separator, doubled separators) into the path of the existing file or
// folder: each name is taken as written when it exists, otherwise matched
// without regard to letter case, as the package's own file system did. Names
// that match nothing are kept as written, so the result names the file a
// caller would create. Extension-less names ("QMERP2013") are ordinary names.
QString resolve(const QString& windowsPath);

// The directory of the running executable, with a trailing '/'.
QString programDirectory();

// `relative` inside the program directory, resolved; either separator.
QString programFile(const QString& relative);

}  // namespace platform
