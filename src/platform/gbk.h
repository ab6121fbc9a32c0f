// GBK, the package's code page, at the edges: INI files, old Access text and
// byte lengths of texts.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A character GBK cannot hold becomes "?".
QByteArray toGbk(const QString& text);
// A byte sequence that is not GBK becomes U+FFFD per bad byte.
QString fromGbk(const QByteArray& bytes);

}  // namespace platform
