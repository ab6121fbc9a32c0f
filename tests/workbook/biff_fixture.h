// Builds small .xls files byte by byte: BIFF records and the compound file
// around them, laid out plainly so tests can damage exactly one part.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstring>
#include <vector>

namespace workbook_test {

inline QByteArray U16(int v) {
  QByteArray b(2, '\0');
  qToLittleEndian<quint16>(quint16(v), b.data());
  return b;
}
inline QByteArray U32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian<quint32>(v, b.data());
  return b;
}
inline QByteArray F64(double v) {
  QByteArray b(8, '\0');
  std::memcpy(b.data(), &v, 8);
  return b;
}
inline QByteArray Record(int type, const QByteArray& data) {
  return U16(type) + U16(int(data.size())) + data;
}

// BIFF8 text with a 2-byte count; wide (UTF-16) when it needs to be.
inline QByteArray Text16(const QString& s) {
  bool wide = false;
  for (QChar c : s) wide |= c.unicode() > 0xFF;
  QByteArray b = U16(int(s.size())) + QByteArray(1, wide ? '\x01' : '\x00');
  for (QChar c : s) b += wide ? U16(c.unicode()) : QByteArray(1, char(c.unicode()));
  return b;
}
inline QByteArray Text8(const QString& s) { return Text16(s).mid(1).prepend(char(s.size())); }

// A compound file of 512-byte sectors holding one stream: sector 0 is the
// FAT, sector 1 the directory, the stream follows from sector 2. The mini
// stream cutoff is 0, so every stream lives in ordinary sectors.
struct CompoundLayout {
  QByteArray bytes;
  int streamSectors = 0;
  qsizetype fatOffset() const { return 512; }
  // Overwrites the FAT entry of a sector.
  void setNext(int sector, quint32 next) {
    qToLittleEndian<quint32>(next, bytes.data() + fatOffset() + sector * 4);
  }
};

inline CompoundLayout CompoundFileWith(const QString& streamName, const QByteArray& stream) {
  CompoundLayout out;
  out.streamSectors = int((stream.size() + 511) / 512);
  QByteArray header(512, '\0');
  header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  header.replace(0x18, 2, U16(0x3E));
  header.replace(0x1A, 2, U16(3));
  header.replace(0x1C, 2, U16(0xFFFE));
  header.replace(0x1E, 2, U16(9));
  header.replace(0x20, 2, U16(6));
  header.replace(0x2C, 4, U32(1));           // one FAT sector
  header.replace(0x30, 4, U32(1));           // directory in sector 1
  header.replace(0x38, 4, U32(0));           // no mini stream
  header.replace(0x3C, 4, U32(0xFFFFFFFE));  // no mini FAT
  header.replace(0x44, 4, U32(0xFFFFFFFE));  // no DIFAT sectors
  for (int i = 0; i < 109; ++i) header.replace(0x4C + i * 4, 4, U32(0xFFFFFFFF));
  header.replace(0x4C, 4, U32(0));

  QByteArray fat;
  fat += U32(0xFFFFFFFD);  // the FAT itself
  fat += U32(0xFFFFFFFE);  // the directory, one sector
  for (int i = 0; i < out.streamSectors; ++i)
    fat += U32(i + 1 < out.streamSectors ? quint32(i + 3) : 0xFFFFFFFEu);
  fat += QByteArray(512 - fat.size(), '\xFF');

  auto entry = [](const QString& name, int type, quint32 start, quint32 size) {
    QByteArray e(128, '\0');
    for (int i = 0; i < name.size(); ++i) e.replace(i * 2, 2, U16(name[i].unicode()));
    e.replace(0x40, 2, U16(int(name.size() + 1) * 2));
    e[0x42] = char(type);
    e.replace(0x44, 4, U32(0xFFFFFFFF));
    e.replace(0x48, 4, U32(0xFFFFFFFF));
    e.replace(0x4C, 4, U32(0xFFFFFFFF));
    e.replace(0x74, 4, U32(start));
    e.replace(0x78, 4, U32(size));
    return e;
  };
  QByteArray root = entry(QStringLiteral("Root Entry"), 5, 0xFFFFFFFE, 0);
  root.replace(0x4C, 4, U32(1));  // its child is the stream
  QByteArray dir = root + entry(streamName, 2, 2, quint32(stream.size()));
  dir += QByteArray(512 - dir.size(), '\0');

  QByteArray body = stream;
  body += QByteArray(out.streamSectors * 512 - body.size(), '\0');
  out.bytes = header + fat + dir + body;
  return out;
}

inline QByteArray Bof(int version, int kind) {
  return Record(0x0809, U16(version) + U16(kind) + QByteArray(12, '\0'));
}
inline QByteArray Eof() { return Record(0x000A, {}); }

// A BIFF8 workbook stream: globals (given records), one sheet named 账表.
inline QByteArray Biff8Stream(const QByteArray& globals, const QByteArray& sheetRecords) {
  const QByteArray name =
      QByteArray(1, char(2)) + QByteArray(1, '\x01') + U16(0x8D26) + U16(0x8868);
  const QByteArray head = Bof(0x0600, 5) + Record(0x0042, U16(1200)) + globals;
  const QByteArray tail = Eof();
  const qsizetype sheetAt = head.size() + 4 + 6 + name.size() + tail.size();
  const QByteArray boundSheet = Record(0x0085, U32(quint32(sheetAt)) + QByteArray(2, '\0') + name);
  return head + boundSheet + tail + Bof(0x0600, 0x10) + sheetRecords + Eof();
}

inline QByteArray Xls(const QByteArray& stream) {
  return CompoundFileWith(QStringLiteral("Workbook"), stream).bytes;
}

inline QByteArray CellHead(int row, int column, int xf = 0) {
  return U16(row) + U16(column) + U16(xf);
}

inline QByteArray LabelCell(int row, int column, const QString& text) {
  return Record(0x0204, CellHead(row, column) + Text16(text));
}
inline QByteArray NumberCell(int row, int column, double value) {
  return Record(0x0203, CellHead(row, column) + F64(value));
}

}  // namespace workbook_test
