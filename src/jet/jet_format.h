// Byte-level pieces of the Jet file format shared by the writer and the
// in-place deleter: page geometry, little-endian access, the header cipher,
// and the encodings of text and dates.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace jet::format {

enum class Version { Jet3, Jet4 };

struct Geometry {
  Version version;
  int pageSize;        // 2048 or 4096
  int rowCountOffset;  // data page: number of rows, then the row offset table
  int tdefRowsOffset;  // table definition: number of rows in the table
  int tdefNumColsOffset;
  int tdefNumIdxOffset;
  int tdefNumRealIdxOffset;
  int tdefColsStart;  // first real-index entry
  int realIdxEntrySize;
  int colEntrySize;
  int idxEntryMaskStart;  // index page: bitmap of entry starts
  int idxEntriesStart;    // index page: first entry
};

const Geometry& GeometryFor(Version version);

// Row offset flags on data pages. A row that grew is replaced by a pointer
// row (lookup) to its new place, which is flagged as read through the pointer
// only; the engine marks a deleted row with both flags.
constexpr std::uint16_t kRowLookup = 0x4000;
constexpr std::uint16_t kRowPointedTo = 0x8000;
constexpr std::uint16_t kRowDeleted = kRowLookup | kRowPointedTo;
constexpr std::uint16_t kRowOffsetMask = 0x1fff;
inline bool IsDeletedRow(std::uint16_t offset) { return (offset & kRowDeleted) == kRowDeleted; }
inline bool IsLookupRow(std::uint16_t offset) { return (offset & kRowDeleted) == kRowLookup; }
inline bool IsPointedToRow(std::uint16_t offset) { return (offset & kRowDeleted) == kRowPointedTo; }

inline std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t Get24(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
inline std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
inline void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// RC4 as the format uses it: the header region is enciphered with a fixed
// key, and every other page of an encoded file with (database key ^ page).
void Rc4(const std::uint8_t* key, int keyLength, std::uint8_t* data, int length);
void Rc4WithKey32(std::uint32_t key, std::uint8_t* data, int length);
constexpr int kHeaderCipherStart = 0x18;
int HeaderCipherLength(Version version);
constexpr std::uint32_t kHeaderKey = 0x6b39dac7;

// Jet 4 text: UCS-2 little endian, or the compressed form (0xff 0xfe and
// one byte per character) when every character fits in one byte.
QByteArray EncodeText(const QString& text, bool allowCompression);

// OLE automation day number of a date or date-time (days since 1899-12-30;
// before that day the time part counts forward from the day's start).
double OleDate(const QDateTime& when);

}  // namespace jet::format
