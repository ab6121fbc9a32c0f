/*
 * Reads the streams of a compound file held wholly in memory. open() checks the header, collects
 * the FAT's own sector numbers from the header and the DIFAT chain, loads the FAT, walks the
 * directory chain into entries_, and, when the root entry has data, loads the mini stream and the
 * mini FAT. stream() needs all of that to have been done first. It finds a stream entry by name
 * and reads it either in whole sectors through the FAT or from miniStream_ through the mini FAT,
 * depending on its size against miniCutoff_. Every walk goes through chain(), which refuses loops,
 * free markers and out-of-range sector numbers.
 */
#include "workbook/compound_file.h"

#include <QtEndian>
#include <algorithm>

namespace workbook {
namespace {

constexpr quint32 EndOfChain = 0xFFFFFFFEu;
constexpr quint32 FreeSector = 0xFFFFFFFFu;
constexpr int HeaderSize = 512;

quint32 U32(const QByteArray& b, qsizetype at) {
  return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData() + at));
}
quint16 U16(const QByteArray& b, qsizetype at) {
  return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData() + at));
}

void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}

QString Truncated() { return QStringLiteral("文件不完整（数据在文件末尾之前中断）"); }
QString Damaged(const QString& what) { return QStringLiteral("文件已损坏（%1）").arg(what); }

}  // namespace

std::optional<CompoundFile> CompoundFile::open(const QByteArray& bytes, QString* error) {
  static const QByteArray signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // A file that starts with the signature but is shorter than the header is reported as cut short;
  // any other mismatch is reported as not a workbook.
  if (bytes.size() < HeaderSize || !bytes.startsWith(signature)) {
    SetError(error, bytes.startsWith(signature) ? Truncated()
                                                : QStringLiteral("文件不是Excel 97-2003工作簿"));
    return std::nullopt;
  }
  CompoundFile f(bytes);
  const int sectorShift = U16(bytes, 0x1E);
  const int miniShift = U16(bytes, 0x20);
  // Only 512- and 4096-byte sectors pass, and a mini sector must be at least 64 bytes and smaller
  // than a sector, which keeps the shifts small and every per-sector count whole.
  if ((sectorShift != 9 && sectorShift != 12) || miniShift < 6 || miniShift >= sectorShift) {
    SetError(error, Damaged(QStringLiteral("文件头")));
    return std::nullopt;
  }
  f.sectorSize_ = 1 << sectorShift;
  f.miniSectorSize_ = 1 << miniShift;
  f.miniCutoff_ = U32(bytes, 0x38);
  const quint32 fatCount = U32(bytes, 0x2C);
  const quint32 firstDir = U32(bytes, 0x30);
  const quint32 firstMiniFat = U32(bytes, 0x3C);
  const quint32 firstDifat = U32(bytes, 0x44);
  const quint32 difatCount = U32(bytes, 0x48);
  // A partly present last sector counts; reads past the end are caught later.
  const quint64 sectorsInFile =
      (quint64(bytes.size()) - HeaderSize + quint64(f.sectorSize_) - 1) / quint64(f.sectorSize_);
  // For example, a 2,000-byte file with 512-byte sectors has (1488 + 511) / 512 = 3 sectors, the
  // third only partly present.
  f.sectorsInFile_ = sectorsInFile;
  // Each FAT sector is a distinct sector of the file, so more of them than the file holds means
  // the file was cut.
  if (fatCount > sectorsInFile) {
    SetError(error, Truncated());
    return std::nullopt;
  }

  // The sector numbers of the FAT: 109 in the header, the rest in DIFAT sectors.
  std::vector<quint32> fatSectors;
  for (quint32 i = 0; i < std::min<quint32>(fatCount, 109); ++i)
    fatSectors.push_back(U32(bytes, 0x4C + qsizetype(i) * 4));
  // seen marks DIFAT sectors already visited, so a DIFAT chain that points back into itself is
  // reported as a loop instead of being read forever.
  std::vector<bool> seen(sectorsInFile, false);
  quint32 difat = firstDifat;
  // The last four bytes of a DIFAT sector name the next DIFAT sector, so a 512-byte sector carries
  // 127 FAT sector numbers.
  const int perDifat = f.sectorSize_ / 4 - 1;
  // Stops once fatCount numbers are known, so neither a larger difatCount nor the link after the
  // last needed DIFAT sector is ever followed.
  for (quint32 k = 0; k < difatCount && fatSectors.size() < fatCount; ++k) {
    if (difat >= sectorsInFile || seen[difat]) {
      SetError(error, difat >= sectorsInFile ? Truncated() : Damaged(QStringLiteral("扇区表循环")));
      return std::nullopt;
    }
    seen[difat] = true;
    const qsizetype at = HeaderSize + qsizetype(difat) * f.sectorSize_;
    if (at + f.sectorSize_ > bytes.size()) {
      SetError(error, Truncated());
      return std::nullopt;
    }
    for (int i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
      fatSectors.push_back(U32(bytes, at + qsizetype(i) * 4));
    difat = U32(bytes, at + qsizetype(perDifat) * 4);
  }
  if (fatSectors.size() < fatCount) {
    SetError(error, Damaged(QStringLiteral("扇区表不完整")));
    return std::nullopt;
  }
  for (quint32 s : fatSectors) {
    const qsizetype at = HeaderSize + qsizetype(s) * f.sectorSize_;
    if (s >= sectorsInFile || at + f.sectorSize_ > bytes.size()) {
      SetError(error, Truncated());
      return std::nullopt;
    }
    // Each FAT sector adds sectorSize_/4 next-sector links (128 for 512-byte sectors), indexed by
    // sector number.
    for (int i = 0; i < f.sectorSize_ / 4; ++i) f.fat_.push_back(U32(bytes, at + qsizetype(i) * 4));
  }

  std::vector<quint32> dirChain;
  if (!f.chain(f.fat_, f.sectorsInFile_, firstDir, dirChain, error)) return std::nullopt;
  for (quint32 s : dirChain) {
    const qsizetype at = HeaderSize + qsizetype(s) * f.sectorSize_;
    if (at + f.sectorSize_ > bytes.size()) {
      SetError(error, Truncated());
      return std::nullopt;
    }
    // Directory entries are 128 bytes, four to a 512-byte sector; every slot is kept, unused ones
    // included, so entry 0 is the first slot of the chain.
    for (int e = 0; e < f.sectorSize_ / 128; ++e) {
      const qsizetype base = at + qsizetype(e) * 128;
      Entry entry;
      entry.type = uchar(bytes[base + 0x42]);
      // The stored length counts bytes including the terminating zero; clamping to 64 keeps reads
      // inside the name field, at most 32 UTF-16 units, and a zero unit ends the name early.
      const int nameBytes = std::clamp<int>(U16(bytes, base + 0x40), 0, 64);
      for (int i = 0; i + 1 < nameBytes; i += 2) {
        const char16_t c = U16(bytes, base + i);
        if (c == 0) break;
        entry.name += QChar(c);
      }
      entry.start = U32(bytes, base + 0x74);
      entry.size = U32(bytes, base + 0x78);
      // Version 4 files keep a 64-bit size; version 3 may leave junk in the high half.
      if (f.sectorSize_ == 4096) entry.size |= quint64(U32(bytes, base + 0x7C)) << 32;
      f.entries_.push_back(entry);
    }
  }
  // Entry 0 must be the root (type 5), whose start and size describe the mini stream.
  if (f.entries_.empty() || f.entries_[0].type != 5) {
    SetError(error, Damaged(QStringLiteral("目录")));
    return std::nullopt;
  }

  // Small streams live in the root entry's stream, in mini sectors.
  if (f.entries_[0].size > 0) {
    // The mini stream is an ordinary FAT chain, read whole into miniStream_.
    if (!f.readBig(f.entries_[0].start, f.entries_[0].size, f.miniStream_, error))
      return std::nullopt;
    std::vector<quint32> miniChain;
    // EndOfChain here means there is no mini FAT; miniFat_ then stays empty, as it does when the
    // root holds no data.
    if (firstMiniFat != EndOfChain &&
        !f.chain(f.fat_, f.sectorsInFile_, firstMiniFat, miniChain, error))
      return std::nullopt;
    for (quint32 s : miniChain) {
      const qsizetype at = HeaderSize + qsizetype(s) * f.sectorSize_;
      if (at + f.sectorSize_ > bytes.size()) {
        SetError(error, Truncated());
        return std::nullopt;
      }
      for (int i = 0; i < f.sectorSize_ / 4; ++i)
        f.miniFat_.push_back(U32(bytes, at + qsizetype(i) * 4));
    }
  }
  return f;
}

bool CompoundFile::chain(const std::vector<quint32>& table, quint64 limit, quint32 start,
                         std::vector<quint32>& out, QString* error) const {
  std::vector<bool> seen(table.size(), false);
  for (quint32 s = start; s != EndOfChain;) {
    // A FreeSector link is kept out of the range test so it is reported as a broken chain rather
    // than a cut file; any other number at or past limit or past the table counts as truncated.
    if (s != FreeSector && (s >= limit || s >= table.size())) {
      SetError(error, Truncated());
      return false;
    }
    if (s == FreeSector) {
      SetError(error, Damaged(QStringLiteral("扇区链")));
      return false;
    }
    if (seen[s]) {
      SetError(error, Damaged(QStringLiteral("扇区链循环")));
      return false;
    }
    seen[s] = true;
    out.push_back(s);
    s = table[s];
  }
  return true;
}

bool CompoundFile::readBig(quint32 start, quint64 size, QByteArray& out, QString* error) const {
  std::vector<quint32> sectors;
  if (!chain(fat_, sectorsInFile_, start, sectors, error)) return false;
  // The chain must have room for size bytes before anything is copied: three 512-byte sectors hold
  // at most 1,536 bytes, so a size of 1,600 fails here.
  if (quint64(sectors.size()) * quint64(sectorSize_) < size) {
    SetError(error, Truncated());
    return false;
  }
  out.clear();
  out.reserve(qsizetype(size));
  quint64 left = size;
  for (quint32 s : sectors) {
    if (left == 0) break;
    const qsizetype at = HeaderSize + qsizetype(s) * sectorSize_;
    // Only the bytes still needed are checked against the file, so a last sector that is partly
    // present still reads when the stream ends inside it.
    const qsizetype need = qsizetype(std::min<quint64>(left, quint64(sectorSize_)));
    if (at + need > bytes_.size()) {
      SetError(error, Truncated());
      return false;
    }
    out.append(bytes_.constData() + at, need);
    left -= quint64(need);
  }
  return true;
}

const CompoundFile::Entry* CompoundFile::find(const QString& name) const {
  // Only stream entries (type 2) match; storages and the root are skipped, and the first match in
  // directory order wins.
  for (const Entry& e : entries_)
    if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0) return &e;
  return nullptr;
}

bool CompoundFile::hasStream(const QString& name) const { return find(name) != nullptr; }

std::optional<QByteArray> CompoundFile::stream(const QString& name, QString* error) const {
  const Entry* e = find(name);
  if (!e) {
    SetError(error, QStringLiteral("文件中没有工作簿数据"));
    return std::nullopt;
  }
  QByteArray out;
  // With a cutoff of 4096, a 4,095-byte stream is read from the mini stream and a 4,096-byte one
  // from whole sectors.
  if (e->size >= miniCutoff_) {
    if (!readBig(e->start, e->size, out, error)) return std::nullopt;
    return out;
  }
  std::vector<quint32> sectors;
  // The limit is the number of whole mini sectors in miniStream_, so a mini sector number past its
  // end is reported as truncated.
  if (!chain(miniFat_, quint64(miniStream_.size() / miniSectorSize_), e->start, sectors, error))
    return std::nullopt;
  quint64 left = e->size;
  for (quint32 s : sectors) {
    if (left == 0) break;
    const qsizetype at = qsizetype(s) * miniSectorSize_;
    const qsizetype need = qsizetype(std::min<quint64>(left, quint64(miniSectorSize_)));
    if (at + need > miniStream_.size()) {
      SetError(error, Truncated());
      return std::nullopt;
    }
    out.append(miniStream_.constData() + at, need);
    left -= quint64(need);
  }
  // There is no capacity check up front as in readBig, so a mini chain too short for the size is
  // caught here, after copying.
  if (left != 0) {
    SetError(error, Truncated());
    return std::nullopt;
  }
  return out;
}

}  // namespace workbook
