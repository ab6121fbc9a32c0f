#include "platform/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

// Converts with iconv, replacing what cannot be converted one input unit at a
// time so a single odd character never loses the rest of the text.
QByteArray convert(const char* to, const char* from, const QByteArray& input,
                   size_t (*badUnit)(const char*, size_t), const QByteArray& replacement,
                   const QByteArray& (*replace)(const char*, size_t, const QByteArray&) = nullptr) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  QByteArray out;
  out.reserve(input.size() * 2 + 8);
  char* in = const_cast<char*>(input.constData());
  size_t inLeft = static_cast<size_t>(input.size());
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a truncated sequence at the end): skip one unit.
    size_t skip = std::min(inLeft, badUnit(in, inLeft));
    out.append(replace ? replace(in, skip, replacement) : replacement);
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
  iconv_close(cd);
  return out;
}

// One UTF-16LE character: a surrogate pair counts as one.
size_t utf16Unit(const char* p, size_t left) {
  if (left >= 4) {
    const auto hi = static_cast<unsigned char>(p[1]);
    const auto lo2 = static_cast<unsigned char>(p[3]);
    if (hi >= 0xD8 && hi <= 0xDB && lo2 >= 0xDC && lo2 <= 0xDF) return 4;
  }
  return 2;
}

size_t oneByte(const char*, size_t) { return 1; }

// Code page 936 wrote the euro sign as the single byte 0x80, which GB18030
// never uses as a first byte.
const QByteArray& euroFor0x80(const char* unit, size_t, const QByteArray& replacement) {
  static const QByteArray euro("\xAC\x20", 2);  // U+20AC in UTF-16LE
  return static_cast<unsigned char>(*unit) == 0x80 ? euro : replacement;
}

}  // namespace

QByteArray toGbk(const QString& text) {
  QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  return convert("GBK", "UTF-16LE", utf16, utf16Unit, "?");
}

QString fromGbk(const QByteArray& bytes) {
  QByteArray utf16 = convert("UTF-16LE", "GBK", bytes, oneByte, QByteArray("\xFD\xFF", 2));
  return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QByteArray toGb18030(const QString& text) {
  QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  return convert("GB18030", "UTF-16LE", utf16, utf16Unit, "?");
}

QString fromGb18030(const QByteArray& bytes) {
  QByteArray utf16 =
      convert("UTF-16LE", "GB18030", bytes, oneByte, QByteArray("\xFD\xFF", 2), euroFor0x80);
  return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

}  // namespace platform
