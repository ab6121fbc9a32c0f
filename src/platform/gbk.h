// GBK, the package's code page, at the edges: old Access text and byte
// lengths of texts; GB18030, its superset, for the INI files we write.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A character GBK cannot hold becomes "?".
QByteArray toGbk(const QString& text);
// A byte sequence that is not GBK becomes U+FFFD per bad byte.
QString fromGbk(const QByteArray& bytes);

// GB18030: the same bytes as GBK for every GBK character, and four-byte
// codes for every other one (Korean, kana, emoji), so nothing becomes "?".
// Only an unpaired surrogate, which no encoding holds, becomes "?".
QByteArray toGb18030(const QString& text);
// A lone 0x80 reads as the euro sign, as code page 936 wrote it; any other
// byte that is not GB18030 becomes U+FFFD.
QString fromGb18030(const QByteArray& bytes);

}  // namespace platform
