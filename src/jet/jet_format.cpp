// Byte-level pieces of the Jet file format shared by the writer and the deleter.
#include "jet/jet_format.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace jet::format {

// Both tables are built on the first call and returned by reference; any version other than Jet3
// gets the Jet 4 geometry.
const Geometry& GeometryFor(Version version) {
  static const Geometry jet3{Version::Jet3, 2048, 8, 12, 25, 27, 31, 43, 8, 18, 0x16, 0xf8};
  static const Geometry jet4{Version::Jet4, 4096, 12, 16, 45, 47, 51, 63, 12, 25, 0x1b, 0x1e0};
  return version == Version::Jet3 ? jet3 : jet4;
}

// keyLength must be positive, since the key index is taken modulo it. The same call enciphers and
// deciphers, because it only XORs the keystream into `data` in place.
void Rc4(const std::uint8_t* key, int keyLength, std::uint8_t* data, int length) {
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = std::uint8_t(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % keyLength]) & 0xff;
    std::swap(s[i], s[j]);
  }
  // One keystream byte per data byte, with the state carried across the whole buffer.
  for (int n = 0, i = 0, j = 0; n < length; ++n) {
    i = (i + 1) & 0xff;
    j = (j + s[i]) & 0xff;
    std::swap(s[i], s[j]);
    data[n] ^= s[(s[i] + s[j]) & 0xff];
  }
}

// The key is the four bytes of `key`, least significant first, as Put32 lays them out.
void Rc4WithKey32(std::uint32_t key, std::uint8_t* data, int length) {
  std::uint8_t bytes[4];
  Put32(bytes, key);
  Rc4(bytes, 4, data, length);
}

int HeaderCipherLength(Version version) { return version == Version::Jet3 ? 126 : 128; }

QByteArray EncodeText(const QString& text, bool allowCompression) {
  // Compression is refused for empty text, and below for any NUL or any character above 0xff. For
  // example, "ab" becomes ff fe 61 62, while "a€" stays four bytes: 61 00 ac 20.
  bool compressible = allowCompression && !text.isEmpty();
  for (QChar c : text) {
    if (c.unicode() == 0 || c.unicode() > 0xff) {
      compressible = false;
      break;
    }
  }
  QByteArray out;
  if (compressible) {
    out.reserve(text.size() + 2);
    out.append(char(0xff)).append(char(0xfe));
    for (QChar c : text) out.append(char(c.unicode()));
    return out;
  }
  out.reserve(text.size() * 2);
  for (QChar c : text) {
    out.append(char(c.unicode() & 0xff));
    out.append(char(c.unicode() >> 8));
  }
  return out;
}

double OleDate(const QDateTime& when) {
  static const QDate epoch(1899, 12, 30);
  const qint64 days = epoch.daysTo(when.date());
  const double fraction = when.time().msecsSinceStartOfDay() / 86400000.0;
  // Before the epoch the fraction is subtracted: 1899-12-29 06:00 gives -1 - 0.25 = -1.25, while
  // 1899-12-31 06:00 gives 1.25.
  return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

}  // namespace jet::format
