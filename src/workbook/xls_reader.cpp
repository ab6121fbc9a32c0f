/*
 * Reads a legacy binary Excel workbook (a BIFF5 or BIFF8 stream inside a compound file) into the
 * Workbook model. ReadXls opens the compound file and picks the stream. XlsReader::read splits
 * that stream into records, reads the workbook globals (code page, fonts, number formats, cell
 * formats, palette, sheet list, shared strings, references and names), turns the cell formats into
 * shared styles, and then walks each worksheet's substream to fill its Sheet. The globals and
 * buildStyles must come before any sheet, because cell records carry cell-format numbers that
 * styleOf maps through xfStyles_. Print titles and the active tab are applied last, once the
 * file's sheet positions are mapped to worksheet indexes.
 */
#include "workbook/xls_reader.h"

#include <iconv.h>

#include <QtEndian>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "workbook/biff_formula.h"
#include "workbook/compound_file.h"
#include "workbook/excel_tables.h"

namespace workbook {
namespace {

// Values of the 16-bit type field in each record header; only these record types are acted on, and
// all others are passed over.
enum RecordType : quint16 {
  kFormula = 0x0006,
  kEof = 0x000A,
  kHeader = 0x0014,
  kFooter = 0x0015,
  kExternSheet = 0x0017,
  kName = 0x0018,
  kDateMode = 0x0022,
  kLeftMargin = 0x0026,
  kRightMargin = 0x0027,
  kTopMargin = 0x0028,
  kBottomMargin = 0x0029,
  kPrintGridLines = 0x002B,
  kFilePass = 0x002F,
  kFont = 0x0031,
  kContinue = 0x003C,
  kWindow1 = 0x003D,
  kCodePage = 0x0042,
  kDefColWidth = 0x0055,
  kColInfo = 0x007D,
  kWsBool = 0x0081,
  kHCenter = 0x0083,
  kVCenter = 0x0084,
  kBoundSheet = 0x0085,
  kPalette = 0x0092,
  kStandardWidth = 0x0099,
  kSetup = 0x00A1,
  kMulRk = 0x00BD,
  kMulBlank = 0x00BE,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kMergedCells = 0x00E5,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kBlank = 0x0201,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRow = 0x0208,
  kBof = 0x0809,
  kArray = 0x0221,
  kDefaultRowHeight = 0x0225,
  kWindow2 = 0x023E,
  kRk = 0x027E,
  kFormat = 0x041E,
  kSharedFormula = 0x04BC,
  kSupBook = 0x01AE,
};

// The error for every structural failure except encryption, an incomplete stream, an over-wide
// column and an oversized sheet.
QString Damaged() { return QStringLiteral("文件已损坏，无法作为Excel工作簿读取"); }

// The format's last column (IV). Rows need no check: a cell's row is 16 bits.
constexpr int kLastColumn = 0xFF;

// Locates one record in the stream without copying its data, so data_ must outlive every Cursor
// built from these offsets.
struct Record {
  quint16 type;
  qsizetype offset;  // of the record's data in the stream
  quint16 length;
};

// Converts the 8-bit texts of older files from their code page.
class CodePage {
 public:
  // Replaces any open converter. Code pages 1200 and 0 leave none, and neither does a name
  // iconv_open cannot handle (it returns iconv_t(-1)); in both cases decode falls back to Latin-1.
  // Any number other than the three mapped ones, say 1252, is tried as "CP1252".
  void set(int codePage) {
    if (cd_ != iconv_t(-1)) iconv_close(cd_);
    cd_ = iconv_t(-1);
    if (codePage == 1200 || codePage == 0) return;  // already UTF-16 or unset
    const QByteArray name = codePage == 936     ? QByteArray("GBK")
                            : codePage == 10000 ? QByteArray("MACINTOSH")
                            : codePage == 367   ? QByteArray("ASCII")
                                                : "CP" + QByteArray::number(codePage);
    cd_ = iconv_open("UTF-8", name.constData());
  }
  ~CodePage() {
    if (cd_ != iconv_t(-1)) iconv_close(cd_);
  }
  QString decode(QByteArrayView bytes) const {
    if (cd_ == iconv_t(-1)) return QString::fromLatin1(bytes.data(), bytes.size());
    // Resets the conversion state so that a shift state left by an earlier text cannot carry over.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    QByteArray in(bytes.data(), bytes.size());
    // Four output bytes per input byte plus slack: no UTF-8 character is longer than four bytes,
    // and a replacement mark takes three bytes for one input byte.
    QByteArray out(in.size() * 4 + 4, '\0');
    char* src = in.data();
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
      // A result other than -1 means all input was converted, which ends the loop.
      if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) != size_t(-1)) break;
      // Any other error, such as a full output buffer, ends the conversion with what was written
      // so far.
      if (errno != EILSEQ && errno != EINVAL) break;
      // A byte the code page does not know becomes a replacement mark.
      if (dstLeft < 3) break;
      std::memcpy(dst, "\xEF\xBF\xBD", 3);
      dst += 3;
      dstLeft -= 3;
      // Steps over the byte that failed and converts the rest.
      ++src;
      --srcLeft;
    }
    // The text's length is what iconv filled: the buffer size less the room left.
    return QString::fromUtf8(out.constData(), qsizetype(out.size() - qsizetype(dstLeft)));
  }

 private:
  iconv_t cd_ = iconv_t(-1);
};

// Reads one record's data together with its CONTINUE records. Texts split
// across a boundary start the next part with a fresh option byte.
class Cursor {
 public:
  // Each part is one record's data, the record first and then its CONTINUE records; left_ is their
  // total size.
  explicit Cursor(std::vector<QByteArrayView> parts) : parts_(std::move(parts)) {
    for (const QByteArrayView& p : parts_) left_ += p.size();
  }
  explicit Cursor(QByteArrayView data) : parts_{data}, left_(data.size()) {}

  bool ok() const { return ok_; }
  qsizetype remaining() const { return left_; }
  // Once every part is used up, ok() turns false and reads give 0, so a caller can read several
  // fields and check ok() once.
  quint8 u8() {
    if (!advance()) return 0;
    --left_;
    return quint8(parts_[part_][pos_++]);
  }
  // Little-endian: the bytes 34 12 give 0x1234. The two bytes may come from different parts.
  quint16 u16() {
    const quint16 lo = u8();
    return quint16(lo | (quint16(u8()) << 8));
  }
  quint32 u32() {
    const quint32 lo = u16();
    return lo | (quint32(u16()) << 16);
  }
  // Joins two little-endian halves into the 64-bit pattern of an IEEE double; memcpy reinterprets
  // the bits.
  double f64() {
    quint64 bits = u32();
    bits |= quint64(u32()) << 32;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  void skip(qsizetype n) {
    while (n-- > 0 && ok_) u8();
  }
  QByteArray bytes(qsizetype n) {
    QByteArray out;
    while (n-- > 0 && ok_) out.append(char(u8()));
    return out;
  }

  // BIFF8 text: character count (1 or 2 bytes), option byte, optional rich
  // and phonetic sizes, characters, then the rich runs and phonetic data.
  QString unicode(int countBytes) {
    const int count = countBytes == 1 ? u8() : u16();
    return unicodeChars(count);
  }
  // In the option byte, bit 0 means two-byte characters, 0x08 adds a 16-bit count of rich-text
  // runs and 0x04 a 32-bit size of phonetic data.
  QString unicodeChars(int count) {
    quint8 flags = u8();
    const int runs = (flags & 0x08) ? u16() : 0;
    const quint32 phonetic = (flags & 0x04) ? u32() : 0;
    QString text;
    text.reserve(count);
    for (int i = 0; i < count && ok_; ++i) {
      // A text running into the next CONTINUE record starts that record with its own option byte,
      // which may switch between one- and two-byte characters partway through; the check is made
      // only between characters.
      if (pos_ >= parts_[part_].size() && part_ + 1 < parts_.size()) {
        ++part_;
        pos_ = 0;
        flags = u8();
      }
      // A one-byte character is the low byte of the UTF-16 unit, so these characters read as
      // Latin-1.
      text += (flags & 1) ? QChar(char16_t(u16())) : QChar(u8());
    }
    // The 4-byte rich runs and then the phonetic block follow the characters; skipping them leaves
    // the cursor on the next field, such as the next shared string.
    skip(qsizetype(runs) * 4);
    skip(qsizetype(phonetic));
    return text;
  }

 private:
  // Passes over exhausted and empty parts; ok_ turns false only when no part has data left.
  bool advance() {
    while (part_ < parts_.size() && pos_ >= parts_[part_].size()) {
      ++part_;
      pos_ = 0;
    }
    if (part_ >= parts_.size()) ok_ = false;
    return ok_;
  }
  std::vector<QByteArrayView> parts_;
  std::size_t part_ = 0;
  qsizetype pos_ = 0;
  qsizetype left_ = 0;
  bool ok_ = true;
};


// Decodes a 32-bit RK number. With bit 1 set, the upper 30 bits are a signed integer, which the
// arithmetic shift keeps signed; otherwise they are the top 30 bits of a double whose low 34 bits
// are zero. Bit 0 divides by 100. Example: rk = (12345 << 2) | 3 = 49383 gives 12345 and then
// 123.45.
double RkValue(quint32 rk) {
  double v;
  if (rk & 2) {
    v = double(qint32(rk) >> 2);
  } else {
    const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (rk & 1) ? v / 100 : v;
}

// A FONT record as read, its colour still a palette index; buildStyles resolves it once every
// PALETTE record has been seen.
struct RawFont {
  Font font;
  int colourIndex = 0x7FFF;
};

// A cell format (XF) as read, with font, format and colour numbers unresolved; a patternColour of
// 64 lies outside 0..63 and so resolves to AutoColour.
struct RawXf {
  int font = 0, format = 0;
  HAlign horizontal = HAlign::General;
  VAlign vertical = VAlign::Bottom;
  bool wrap = false;
  LineStyle lines[4] = {};  // left, right, top, bottom
  int lineColours[4] = {};
  int pattern = 0, patternColour = 64;
};

// read() moves book_ into its result, so each reader is used for one read.
class XlsReader {
 public:
  // biff8Stream is a guess made from the stream name; read() replaces it when the first BOF record
  // gives a known version.
  XlsReader(const QByteArray& stream, bool biff8Stream) : data_(stream), biff8_(biff8Stream) {}

  ReadResult read();

 private:
  bool index();
  QString text8(Cursor& c, int countBytes);  // BIFF5 text in the file's code page
  QString text(Cursor& c, int countBytes) {
    return biff8_ ? c.unicode(countBytes) : text8(c, countBytes);
  }
  Cursor cursor(std::size_t record, bool withContinues = false) const;
  bool readGlobals(QString& error);
  void readSheet(std::size_t first, Sheet& sheet);
  std::size_t storedCellsOf(std::size_t first);
  std::size_t sheetRecord(std::size_t i, int* depth) const;
  void buildStyles();
  Rgb colour(int index) const;
  // An XF number outside the table gives style 0, the workbook's default look.
  int styleOf(int xf) const {
    return xf >= 0 && xf < int(xfStyles_.size()) ? xfStyles_[std::size_t(xf)] : 0;
  }
  QString sheetOfExtern(int ixti) const;
  void readPrintTitles(QByteArrayView tokens, int sheetIndex);

  QByteArray data_;
  bool biff8_;
  std::vector<Record> records_;
  CodePage codePage_;
  std::vector<QString> strings_;
  std::vector<RawFont> fonts_;
  std::map<int, QString> formats_;
  std::vector<RawXf> xfs_;
  std::vector<int> xfStyles_;
  std::vector<Rgb> palette_;
  struct BoundSheet {
    qsizetype position;
    bool hidden = false;
    int type;
    QString name;
  };
  std::vector<BoundSheet> sheets_;
  // Filled in file order, so an EXTERNSHEET entry can only be matched to SUPBOOK records that come
  // before it.
  std::vector<bool> supBooks_;     // per SUPBOOK record: the workbook itself
  std::vector<int> externSheets_;  // the sheet of each reference entry; -1 for other workbooks
  // The sheet is a 0-based position among all BOUNDSHEET entries, not yet a worksheet index.
  std::vector<std::pair<int, QByteArray>> printTitles_;  // sheet index, tokens
  // Counts every BOUNDSHEET entry, charts included; read() maps it to a worksheet.
  int activeSheet_ = 0;
  bool tooLarge_ = false;
  int columnOutOfRange_ = -1;  // a cell record's column past kLastColumn
  Workbook book_;
};

// Each record is a 4-byte header (type and length, both little-endian) followed by length bytes of
// data. Returns false when a record claims more bytes than remain; up to three trailing bytes too
// short for a header are ignored.
bool XlsReader::index() {
  qsizetype pos = 0;
  while (pos + 4 <= data_.size()) {
    const auto* p = reinterpret_cast<const uchar*>(data_.constData() + pos);
    const quint16 type = qFromLittleEndian<quint16>(p);
    const quint16 length = qFromLittleEndian<quint16>(p + 2);
    if (pos + 4 + length > data_.size()) return false;
    records_.push_back({type, pos + 4, length});
    pos += 4 + length;
  }
  return true;
}

// With withContinues, the CONTINUE records that follow at once become further parts, so data
// spilling past one record reads as a single run; without it, reading stops at the record's own
// end.
Cursor XlsReader::cursor(std::size_t record, bool withContinues) const {
  std::vector<QByteArrayView> parts;
  const Record& r = records_[record];
  parts.emplace_back(data_.constData() + r.offset, r.length);
  for (std::size_t i = record + 1; withContinues && i < records_.size(); ++i) {
    if (records_[i].type != kContinue) break;
    parts.emplace_back(data_.constData() + records_[i].offset, records_[i].length);
  }
  return Cursor(std::move(parts));
}

// BIFF5 text: a byte count of one or two bytes, then that many bytes in the code page of the
// CODEPAGE record seen so far.
QString XlsReader::text8(Cursor& c, int countBytes) {
  const int count = countBytes == 1 ? c.u8() : c.u16();
  return codePage_.decode(c.bytes(count));
}

// Indexes 0..7 are fixed colours; 8..63 come from palette_, which starts as the defaults and may
// be overwritten by PALETTE; any other index, such as 64 or 0x7FFF, is automatic.
Rgb XlsReader::colour(int index) const {
  if (index >= 8 && index < 64) return palette_[std::size_t(index)];
  if (index >= 0 && index < 8) return DefaultPaletteColour(index);
  return AutoColour;
}

// Walks the globals substream from the record after its BOF up to its EOF.
bool XlsReader::readGlobals(QString& error) {
  palette_.resize(64);
  // Starting from the defaults lets colour() work in files without a PALETTE record.
  for (int i = 0; i < 64; ++i) palette_[std::size_t(i)] = DefaultPaletteColour(i);
  for (std::size_t i = 1; i < records_.size(); ++i) {
    const Record& r = records_[i];
    Cursor c = cursor(i);
    switch (r.type) {
      case kEof:
        // Reaching the globals' EOF is success; a stream that ends without one falls through to
        // the damaged error.
        return true;
      case kFilePass:
        error = QStringLiteral("工作簿设有打开密码（已加密），无法读取");
        return false;
      case kCodePage:
        // Applies to texts read after it, so BIFF5 font and sheet names decode correctly only when
        // CODEPAGE precedes them.
        codePage_.set(c.u16());
        break;
      case kWindow1:
        c.skip(10);
        // Skips the window position and size fields to reach the selected tab's index.
        activeSheet_ = c.u16();
        break;
      case kFont: {
        RawFont f;
        // The height is in twentieths of a point: 220 gives 11.
        f.font.size = c.u16() / 20.0;
        const quint16 options = c.u16();
        f.font.italic = options & 0x02;
        f.font.strikeOut = options & 0x08;
        f.colourIndex = c.u16();
        // A weight of 700 or more counts as bold.
        f.font.bold = c.u16() >= 700;
        c.skip(2);
        switch (c.u8()) {
          case 0x01:
            f.font.underline = Underline::Single;
            break;
          case 0x02:
            f.font.underline = Underline::Double;
            break;
          case 0x21:
            f.font.underline = Underline::SingleAccounting;
            break;
          case 0x22:
            f.font.underline = Underline::DoubleAccounting;
            break;
          default:
            break;
        }
        c.skip(3);
        f.font.name = text(c, 1);
        fonts_.push_back(f);
        break;
      }
      case kFormat: {
        const int id = c.u16();
        QString code = text(c, biff8_ ? 2 : 1);
        // "GENERAL" and "general" are the same format as the built-in one.
        if (code.compare(u"General", Qt::CaseInsensitive) == 0) code = QStringLiteral("General");
        formats_[id] = code;
        break;
      }
      case kXf: {
        RawXf x;
        x.font = c.u16();
        x.format = c.u16();
        c.skip(2);
        const quint8 align = c.u8();
        // The low three bits are the horizontal alignment, whose values 0..7 follow HAlign's
        // order; bit 3 is wrap and bits 4..6 the vertical alignment.
        x.horizontal = HAlign(std::min(align & 7, 7));
        x.wrap = align & 0x08;
        const int vertical = (align >> 4) & 7;
        // The vertical value 2, like any unknown value, gives Bottom.
        x.vertical = vertical == 0   ? VAlign::Top
                     : vertical == 1 ? VAlign::Centre
                     : vertical == 3 ? VAlign::Justify
                     : vertical == 4 ? VAlign::Distributed
                                     : VAlign::Bottom;
        // Values past 13, the last LineStyle, become None, so no number turns into an enumerator
        // without a name.
        auto line = [](quint32 v) { return LineStyle(v > 13 ? 0 : v); };
        if (biff8_) {
          c.skip(3);
          const quint32 b1 = c.u32();
          const quint32 b2 = c.u32();
          const quint16 fill = c.u16();
          // The first word holds four 4-bit line styles (left, right, top, bottom) and then the
          // 7-bit colours of left and right; the second word holds the top and bottom colours.
          x.lines[0] = line(b1 & 0xF);
          x.lines[1] = line((b1 >> 4) & 0xF);
          x.lines[2] = line((b1 >> 8) & 0xF);
          x.lines[3] = line((b1 >> 12) & 0xF);
          x.lineColours[0] = (b1 >> 16) & 0x7F;
          x.lineColours[1] = (b1 >> 23) & 0x7F;
          x.lineColours[2] = b2 & 0x7F;
          x.lineColours[3] = (b2 >> 7) & 0x7F;
          // Any pattern other than 0 is later taken as a solid fill in the pattern colour.
          x.pattern = (b2 >> 26) & 0x3F;
          x.patternColour = fill & 0x7F;
        } else {
          c.skip(1);
          const quint32 b1 = c.u32();
          const quint32 b2 = c.u32();
          x.patternColour = b1 & 0x7F;
          x.pattern = (b1 >> 16) & 0x3F;
          x.lines[3] = line((b1 >> 22) & 7);
          x.lineColours[3] = (b1 >> 25) & 0x7F;
          x.lines[2] = line(b2 & 7);
          x.lines[0] = line((b2 >> 3) & 7);
          x.lines[1] = line((b2 >> 6) & 7);
          x.lineColours[2] = (b2 >> 9) & 0x7F;
          x.lineColours[0] = (b2 >> 16) & 0x7F;
          x.lineColours[1] = (b2 >> 23) & 0x7F;
        }
        if (c.ok()) xfs_.push_back(x);
        break;
      }
      case kPalette: {
        const int count = c.u16();
        // Custom colours fill indexes from 8 upward; entries that would pass index 63 are not
        // read.
        for (int k = 0; k < count && 8 + k < 64; ++k) {
          const quint32 rgb = c.u32();
          if (!c.ok()) break;
          // Each entry holds red, green and blue in its first three bytes, so the little-endian
          // word is 0x00BBGGRR and is reordered: bytes FF 80 00 00 give 0xFF8000.
          palette_[std::size_t(8 + k)] =
              ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
        }
        break;
      }
      case kBoundSheet: {
        BoundSheet s;
        // The stream offset of the sheet's BOF header, matched against recordAt in read().
        s.position = qsizetype(c.u32());
        s.hidden = c.u8() != 0;  // 1 hidden, 2 very hidden; read all the same
        // Type 0 is a worksheet; read() skips every other type.
        s.type = c.u8();
        s.name = text(c, 1);
        if (c.ok()) sheets_.push_back(s);
        break;
      }
      case kSst: {
        // The table's strings commonly spill into CONTINUE records, so they are read as one run;
        // the first field, a total count, is skipped.
        Cursor all = cursor(i, true);
        all.skip(4);
        const quint32 unique = all.u32();
        // The count comes from the file; the strings themselves bound the loop.
        for (quint32 k = 0; k < unique && all.ok() && all.remaining() > 0; ++k) {
          QString s = all.unicode(2);
          if (!all.ok()) break;
          // A string's position here is the index that LABELSST records refer to.
          strings_.push_back(std::move(s));
        }
        break;
      }
      case kExternSheet: {
        if (!biff8_) break;
        Cursor all = cursor(i, true);
        // Each entry holds a SUPBOOK index, a first sheet and a last sheet; only the first sheet
        // is kept, as the position among BOUNDSHEET entries, so that index ixti of a formula maps
        // to externSheets_[ixti].
        const int count = all.u16();
        for (int k = 0; k < count && all.ok(); ++k) {
          const int book = all.u16();
          const int first = all.u16();
          all.u16();
          // Only references into this workbook name one of its sheets.
          const bool own = book < int(supBooks_.size()) && supBooks_[std::size_t(book)];
          externSheets_.push_back(own ? first : -1);
        }
        break;
      }
      case kSupBook:
        // This workbook's own entry: its sheet count, then 0x0401.
        c.u16();
        // The second field is read only when the record is 4 bytes long; every SUPBOOK adds one
        // entry, so the indexes stay aligned with those in EXTERNSHEET.
        supBooks_.push_back(r.length == 4 && c.u16() == 0x0401);
        break;
      case kName: {
        if (!biff8_) break;
        Cursor all = cursor(i, true);
        // Layout read here: options, one skipped byte, name length in characters, formula size,
        // two skipped bytes, the sheet (1-based, 0 for a name of the whole workbook), four skipped
        // bytes, then the name and its formula tokens.
        const quint16 options = all.u16();
        all.u8();
        const int length = all.u8();
        const int size = all.u16();
        all.skip(2);
        const int sheet = all.u16();
        all.skip(4);
        const QString name = all.unicodeChars(length);
        const QByteArray tokens = all.bytes(size);
        const bool builtIn = options & 0x20;
        // Excel stores print titles as built-in name 7; other programs write
        // the name out as an ordinary one.
        const bool printTitles =
            builtIn ? name.size() == 1 && name[0].unicode() == 0x07
                    : name.compare(QLatin1String("_xlnm.Print_Titles"), Qt::CaseInsensitive) == 0;
        // Stored as a 0-based sheet position; the sheets do not exist yet, so read() applies the
        // titles after all of them are built.
        if (printTitles && sheet > 0) printTitles_.emplace_back(sheet - 1, tokens);
        break;
      }
      default:
        break;
    }
  }
  error = Damaged();
  return false;
}

// Turns each RawXf into a Style and interns it with addStyle, which returns the index of an equal
// style, so xfStyles_[n] is the style index for XF n and identical XFs share one index.
void XlsReader::buildStyles() {
  for (const RawXf& x : xfs_) {
    Style s;
    // Font 4 does not exist in the file: numbers above it are one ahead.
    const int font = x.font >= 4 ? x.font - 1 : x.font;
    if (font >= 0 && font < int(fonts_.size())) {
      s.font = fonts_[std::size_t(font)].font;
      s.font.colour = colour(fonts_[std::size_t(font)].colourIndex);
    }
    auto f = formats_.find(x.format);
    // A FORMAT record with the same number wins over the built-in format.
    s.numberFormat = f != formats_.end() ? f->second : BuiltinNumberFormat(x.format);
    s.horizontal = x.horizontal;
    s.vertical = x.vertical;
    s.wrap = x.wrap;
    Border* sides[4] = {&s.left, &s.right, &s.top, &s.bottom};
    for (int k = 0; k < 4; ++k) {
      sides[k]->line = x.lines[k];
      // A side without a line keeps AutoColour, so borders that look the same compare equal and
      // share a style.
      sides[k]->colour = x.lines[k] == LineStyle::None ? AutoColour : colour(x.lineColours[k]);
    }
    if (x.pattern != 0) s.fill = colour(x.patternColour);
    xfStyles_.push_back(book_.addStyle(s));
  }
  // Cell format 15 is the workbook's default look.
  if (xfStyles_.size() > 15) {
    // The model's default becomes XF 15's look, and every XF with that same look is mapped to 0,
    // so such cells carry style 0. With 15 XFs or fewer the model's own default stays.
    book_.defaultStyle() = book_.style(xfStyles_[15]);
    for (int& index : xfStyles_)
      if (book_.style(index) == book_.defaultStyle()) index = 0;
  }
}

// The sheet name for a formula's reference index; empty when the index is out of range, points
// into another workbook, or names a position past the sheet list.
QString XlsReader::sheetOfExtern(int ixti) const {
  if (ixti < 0 || ixti >= int(externSheets_.size())) return {};
  const int first = externSheets_[std::size_t(ixti)];
  if (first < 0 || first >= int(sheets_.size())) return {};
  return sheets_[std::size_t(first)].name;
}

// Reads the token list of a print-titles name: an area of whole rows, one of whole columns, or
// both joined.
void XlsReader::readPrintTitles(QByteArrayView tokens, int sheetIndex) {
  if (sheetIndex < 0 || sheetIndex >= book_.sheetCount()) return;
  PageSetup& page = book_.sheet(sheetIndex).page;
  Cursor c(tokens);
  while (c.ok() && c.remaining() > 0) {
    const quint8 token = c.u8();
    // This token is followed by two bytes, which are passed over.
    if (token == 0x29) {
      c.skip(2);
    } else if (token == 0x10) {
      continue;
    } else if ((token & 0x1F) == 0x1B && token >= 0x20) {  // 3-D area
      c.skip(2);
      // The 2-byte reference index is skipped; rows are 16 bits, and the column is the low byte of
      // a 16-bit field.
      const int r1 = c.u16(), r2 = c.u16(), c1 = c.u16() & 0xFF, c2 = c.u16() & 0xFF;
      if (!c.ok()) return;
      // Full width means title rows: $1:$2 is stored as rows 0..1 over columns 0..255 and sets
      // rows 0 and 1.
      if (c1 == 0 && c2 == 0xFF) {
        page.printTitleFirstRow = r1;
        page.printTitleLastRow = r2;
      } else if (r1 == 0 && r2 == 0xFFFF) {
        page.printTitleFirstColumn = c1;
        page.printTitleLastColumn = c2;
      }
    } else {
      // Any other token ends the walk, keeping what was already set.
      return;
    }
  }
}

// The first record from `i` on of the sheet's own substream, whose BOF
// record is where the walk began (`depth` counts the open substreams): the
// charts and other streams embedded in it are passed over, and
// records_.size() is returned once the sheet's EOF is reached.
std::size_t XlsReader::sheetRecord(std::size_t i, int* depth) const {
  // Example: the sheet's BOF makes depth 1; an embedded chart's BOF makes 2, and its records are
  // passed over; its EOF returns to 1; the sheet's own EOF reaches 0 and ends the walk.
  for (; i < records_.size(); ++i) {
    const Record& r = records_[i];
    if (r.type == kBof) {
      ++*depth;
    } else if (r.type == kEof) {
      if (--*depth <= 0) return records_.size();
    } else if (*depth == 1) {
      return i;
    }
  }
  return i;
}

// Rows are stored up to their last cell, so a few cells far to the right cost
// whole rows. What the sheet's cell records would take is counted before
// anything is built, and a sheet past the budget, or with a cell past the
// format's columns, is refused at once.
std::size_t XlsReader::storedCellsOf(std::size_t first) {
  // 65536 entries cover every 16-bit row number.
  std::vector<int> widths(0x10000, 0);  // by row: one past its last column
  auto note = [&](int row, int lastColumn) {
    // Only the first over-wide column is kept; the loop condition then ends the scan.
    if (lastColumn > kLastColumn && columnOutOfRange_ < 0) columnOutOfRange_ = lastColumn;
    widths[std::size_t(row)] = std::max(widths[std::size_t(row)], lastColumn + 1);
  };
  int depth = 0;
  for (std::size_t i = sheetRecord(first, &depth); i < records_.size() && columnOutOfRange_ < 0;
       i = sheetRecord(i + 1, &depth)) {
    const Record& r = records_[i];
    // A record shorter than 4 bytes holds no row and column.
    if (r.length < 4) continue;
    Cursor c = cursor(i);
    const int row = c.u16(), column = c.u16();
    switch (r.type) {
      case kNumber:
      case kRk:
      case kLabelSst:
      case kLabel:
      case kRString:
      case kBoolErr:
      case kBlank:
      case kFormula:
        note(row, column);
        break;
      // Row, first column, an entry a cell (6 or 2 bytes), last column.
      case kMulRk:
      case kMulBlank:
        // Example: a 24-byte MULRK holds (24 − 6) / 6 = 3 cells, from column to column + 2.
        if (const qsizetype cells = (r.length - 6) / (r.type == kMulRk ? 6 : 2); cells > 0)
          note(row, column + int(cells) - 1);
        break;
      default:
        break;
    }
  }
  std::size_t total = 0;
  // A row with cells in columns 0 and 99 counts 100 cells.
  for (int width : widths) total += std::size_t(width);
  return total;
}

void XlsReader::readSheet(std::size_t first, Sheet& sheet) {
  // The budget is checked before anything is built; tooLarge_ and columnOutOfRange_ each make
  // read() stop with an error after this sheet.
  if (storedCellsOf(first) > MaxCellsPerSheet) tooLarge_ = true;
  if (tooLarge_ || columnOutOfRange_ >= 0) return;
  PageSetup& page = sheet.page;
  // What Excel assumes when the file leaves these out.
  page.leftMargin = page.rightMargin = 0.75;
  page.topMargin = page.bottomMargin = 1.0;
  page.headerMargin = page.footerMargin = 0.5;
  page.paperSize = 9;
  // 255 twips, the height assumed when the file gives no DEFAULTROWHEIGHT.
  sheet.defaultRowHeight = 12.75;

  struct Shared {
    int firstRow, lastRow, firstColumn, lastColumn;
    QByteArray tokens;
  };
  // Keyed by the shared formula's first cell, which is also the master cell named by the FORMULA
  // records that use it.
  std::map<std::pair<int, int>, Shared> shared;  // by the first cell (row, column)
  struct Pending {
    int column, row, masterRow, masterColumn;
  };
  // The SHRFMLA record follows the first FORMULA that refers to it, so these references are
  // resolved after the walk.
  std::vector<Pending> pendingShared;
  bool stringPending = false;  // a formula's text result comes in the next STRING record
  int stringColumn = -1, stringRow = -1;

  // A sheet past the cell budget stops here; the reader reports it.
  Cell overflow;
  // Past the budget, cells go into the discarded overflow cell and tooLarge_ makes read() fail
  // once this sheet is done.
  auto place = [&](int column, int row, int xf) -> Cell& {
    if (sheet.storedCells() > MaxCellsPerSheet) {
      tooLarge_ = true;
      return overflow;
    }
    Cell& cell = sheet.cellAt(column, row);
    // The XF's style replaces the row or column style that cellAt gave the cell.
    cell.style = styleOf(xf);
    return cell;
  };
  auto formulaContext = [&](int column, int row) {
    BiffFormulaContext ctx;
    ctx.column = column;
    ctx.row = row;
    // The callback captures this reader and is only used while the sheet is read.
    ctx.sheetName = [this](int ixti) { return sheetOfExtern(ixti); };
    // Defined names are not part of the model: a formula using one keeps its
    // value only, rather than turn into #NAME? once saved.
    return ctx;
  };

  int depth = 0;
  for (std::size_t i = sheetRecord(first, &depth); i < records_.size();
       i = sheetRecord(i + 1, &depth)) {
    const Record& r = records_[i];
    Cursor c = cursor(i);
    // Only these records may stand between a FORMULA and its STRING, so any other cancels the
    // wait; a STRING with nothing waiting is ignored.
    if (r.type != kString && r.type != kContinue && r.type != kSharedFormula && r.type != kArray)
      stringPending = false;
    switch (r.type) {
      case kNumber: {
        const int row = c.u16(), column = c.u16(), xf = c.u16();
        const double v = c.f64();
        if (!c.ok()) break;
        Cell& cell = place(column, row, xf);
        cell.type = ValueType::Number;
        cell.number = v;
        break;
      }
      case kRk: {
        const int row = c.u16(), column = c.u16(), xf = c.u16();
        const quint32 rk = c.u32();
        if (!c.ok()) break;
        Cell& cell = place(column, row, xf);
        cell.type = ValueType::Number;
        cell.number = RkValue(rk);
        break;
      }
      case kMulRk: {
        const int row = c.u16();
        int column = c.u16();
        // Row and first column, then 6-byte entries (XF and RK), then a 2-byte last column, so
        // length − 6 bytes hold entries: a 24-byte record gives three cells.
        for (qsizetype left = r.length - 6; left >= 6; left -= 6, ++column) {
          const int xf = c.u16();
          const quint32 rk = c.u32();
          if (!c.ok()) break;
          Cell& cell = place(column, row, xf);
          cell.type = ValueType::Number;
          cell.number = RkValue(rk);
        }
        break;
      }
      case kLabelSst: {
        const int row = c.u16(), column = c.u16(), xf = c.u16();
        const quint32 index = c.u32();
        if (!c.ok()) break;
        Cell& cell = place(column, row, xf);
        cell.type = ValueType::Text;
        // An index past the string table gives an empty text.
        cell.text = index < strings_.size() ? strings_[index] : QString();
        // An empty text is stored as an empty value; the cell stays, keeping its style.
        if (cell.text.isEmpty()) cell.type = ValueType::Empty;
        break;
      }
      case kLabel:
      case kRString: {
        // The text may continue into CONTINUE records; the runs of an RSTRING after it are not
        // read.
        Cursor all = cursor(i, true);
        const int row = all.u16(), column = all.u16(), xf = all.u16();
        const QString t = text(all, 2);
        if (!all.ok()) break;
        Cell& cell = place(column, row, xf);
        cell.type = t.isEmpty() ? ValueType::Empty : ValueType::Text;
        cell.text = t;
        break;
      }
      case kBoolErr: {
        const int row = c.u16(), column = c.u16(), xf = c.u16();
        const int value = c.u8();
        const bool isError = c.u8();
        if (!c.ok()) break;
        Cell& cell = place(column, row, xf);
        // The second byte tells an error from a boolean; the first is then the error code or the
        // boolean.
        cell.type = isError ? ValueType::Error : ValueType::Boolean;
        if (isError)
          cell.text = BiffErrorText(value);
        else
          cell.number = value ? 1 : 0;
        break;
      }
      case kBlank: {
        const int row = c.u16(), column = c.u16(), xf = c.u16();
        if (c.ok()) place(column, row, xf);
        break;
      }
      case kMulBlank: {
        const int row = c.u16();
        int column = c.u16();
        // After the row and first column, each entry is a 2-byte XF.
        for (qsizetype left = r.length - 6; left >= 2; left -= 2, ++column) {
          const int xf = c.u16();
          if (!c.ok()) break;
          place(column, row, xf);
        }
        break;
      }
      case kFormula: {
        const int row = c.u16(), column = c.u16(), xf = c.u16();
        // The cached result is 8 bytes, six bytes follow that are skipped, then the token size and
        // the tokens.
        const QByteArray result = c.bytes(8);
        c.skip(6);
        const int size = c.u16();
        const QByteArray tokens = c.bytes(size);
        if (result.size() != 8) break;
        // True only when every token byte was present, which is needed before converting the
        // tokens into formula text.
        const bool whole = c.ok();
        Cell value;
        const auto* res = reinterpret_cast<const uchar*>(result.constData());
        // When the last two bytes are FF FF, the first byte gives the kind: 0 text in the
        // following STRING record, 1 a boolean in byte 2, 2 an error code in byte 2, 3 an empty
        // text; otherwise the 8 bytes are the double.
        if (result.size() == 8 && res[6] == 0xFF && res[7] == 0xFF) {
          switch (res[0]) {
            case 0:
              value.type = ValueType::Text;
              break;  // the STRING record follows
            case 1:
              value.type = ValueType::Boolean;
              value.number = res[2] ? 1 : 0;
              break;
            case 2:
              value.type = ValueType::Error;
              value.text = BiffErrorText(res[2]);
              break;
            case 3:  // an empty text
              value.type = ValueType::Text;
              break;
            default:
              value.type = ValueType::Empty;
              break;
          }
        } else if (result.size() == 8) {
          value.type = ValueType::Number;
          value.number = qFromLittleEndian<double>(res);
        }
        QString formula;
        if (biff8_ && whole) {
          // Five bytes starting with 0x01 name the master cell (row, column) of a shared or array
          // formula.
          if (tokens.size() == 5 && tokens[0] == 0x01) {
            pendingShared.push_back({column, row,
                                     qFromLittleEndian<quint16>(tokens.constData() + 1),
                                     qFromLittleEndian<quint16>(tokens.constData() + 3)});
          } else if (auto text = DecompileBiffFormula(tokens, formulaContext(column, row))) {
            formula = *text;
          }
        }
        Cell& cell = place(column, row, xf);
        cell.type = value.type;
        cell.text = value.text;
        cell.number = value.number;
        cell.formula = formula;
        // The text result comes in the STRING record that follows; its cell is remembered here.
        if (res[0] == 0 && value.type == ValueType::Text) {
          stringPending = true;
          stringColumn = column;
          stringRow = row;
        }
        break;
      }
      case kString: {
        if (!stringPending) break;
        Cursor all = cursor(i, true);
        const QString t = text(all, 2);
        // cellAt, not place: the cell already exists with its style, and a STRING record carries
        // no XF.
        Cell& cell = sheet.cellAt(stringColumn, stringRow);
        cell.text = t;
        stringPending = false;
        break;
      }
      case kSharedFormula: {
        Cursor all = cursor(i, true);
        Shared s;
        // Rows are 16 bits and columns one byte each, followed by two skipped bytes, the token
        // size and the tokens.
        s.firstRow = all.u16();
        s.lastRow = all.u16();
        s.firstColumn = all.u8();
        s.lastColumn = all.u8();
        all.skip(2);
        const int size = all.u16();
        s.tokens = all.bytes(size);
        if (all.ok()) shared[{s.firstRow, s.firstColumn}] = s;
        break;
      }
      case kRow: {
        const int row = c.u16();
        c.skip(4);
        const quint16 height = c.u16();
        c.skip(4);
        const quint32 options = c.u32();
        if (!c.ok()) break;
        // Creates the entry; it is erased below when it holds nothing to keep.
        RowInfo& info = sheet.rows()[row];
        // Rows Excel sized itself (to a larger font, say) keep that height too.
        const double points = (height & 0x7FFF) / 20.0;
        // Bit 15 marks the default height. Otherwise the height is kept when flagged as custom
        // (0x40) or when it differs from the default read so far: 300 twips gives 15 points,
        // unlike 12.75, so it is kept.
        if (!(height & 0x8000) && ((options & 0x40) || points != sheet.defaultRowHeight))
          info.height = points;
        info.hidden = options & 0x20;
        // Bit 0x80 marks a formatted row, with its XF in bits 16..27.
        if (options & 0x80) info.style = styleOf(int((options >> 16) & 0xFFF));
        if (!info.height && !info.hidden && !info.style) sheet.rows().erase(row);
        break;
      }
      case kColInfo: {
        // The width is stored in 1/256 of a character; columns past 255 are not created.
        const int firstColumn = c.u16(), lastColumn = c.u16(), width = c.u16(), xf = c.u16();
        const quint16 options = c.u16();
        if (!c.ok()) break;
        for (int k = firstColumn; k <= std::min(lastColumn, kLastColumn); ++k) {
          ColumnInfo& info = sheet.columns()[k];
          info.width = CharactersFromStoredWidth(width / 256.0);
          info.hidden = options & 1;
          info.style = styleOf(xf);
        }
        break;
      }
      case kDefColWidth: {
        const int characters = c.u16();
        if (!c.ok()) break;
        // A character count is turned into pixels at 7 per character plus 5, rounded up to a
        // multiple of 8, then back into characters to two decimals: 8 gives ceil(61 / 8) × 8 = 64
        // pixels and (64 − 5) / 7 = 8.43.
        const double pixels = std::ceil((characters * 7 + 5) / 8.0) * 8;
        sheet.defaultColumnWidth = std::round((pixels - 5) / 7 * 100) / 100;
        break;
      }
      case kStandardWidth: {
        const int width = c.u16();
        // DEFCOLWIDTH and STANDARDWIDTH both set the default width, so whichever comes later wins.
        if (c.ok()) sheet.defaultColumnWidth = CharactersFromStoredWidth(width / 256.0);
        break;
      }
      case kDefaultRowHeight: {
        c.u16();
        const int height = c.u16();
        // Twips; a zero height keeps the previous default.
        if (c.ok() && height > 0) sheet.defaultRowHeight = height / 20.0;
        break;
      }
      case kMergedCells: {
        const int count = c.u16();
        for (int k = 0; k < count; ++k) {
          const int r1 = c.u16(), r2 = c.u16(), c1 = c.u16(), c2 = c.u16();
          if (!c.ok()) break;
          // Reversed ranges and those starting past column 255 are dropped, the last column is
          // clipped, and no merges are added past MaxMergesPerSheet.
          if (r1 <= r2 && c1 <= c2 && c1 <= kLastColumn &&
              sheet.merges().size() < MaxMergesPerSheet)
            sheet.merge({c1, r1, std::min(c2, kLastColumn), r2});
        }
        break;
      }
      case kHeader:
      case kFooter: {
        // An empty record leaves the header or footer empty.
        if (r.length == 0) break;
        const QString t = text(c, biff8_ ? 2 : 1);
        if (!c.ok()) break;
        (r.type == kHeader ? page.header : page.footer) = t;
        break;
      }
      case kLeftMargin:
        page.leftMargin = c.f64();
        break;
      case kRightMargin:
        page.rightMargin = c.f64();
        break;
      case kTopMargin:
        page.topMargin = c.f64();
        break;
      case kBottomMargin:
        page.bottomMargin = c.f64();
        break;
      case kHCenter:
        page.centreHorizontally = c.u16();
        break;
      case kVCenter:
        page.centreVertically = c.u16();
        break;
      case kPrintGridLines:
        page.printGridLines = c.u16();
        break;
      case kWsBool:
        // Bit 0x100 turns on fitting to the page counts set by SETUP.
        page.fitToPage = c.u16() & 0x100;
        break;
      case kWindow2:
        // Bit 0x02 shows the grid lines on screen.
        sheet.showGridLines = c.u16() & 0x02;
        break;
      case kSetup: {
        // Paper, scale, a skipped field, fit width, fit height and options, then four skipped
        // bytes and the header and footer margins in inches.
        const int paper = c.u16(), scale = c.u16();
        c.u16();
        const int fitWidth = c.u16(), fitHeight = c.u16();
        const quint16 options = c.u16();
        c.skip(4);
        const double header = c.f64(), footer = c.f64();
        if (!c.ok()) break;
        // Without a printer's settings only the fit and the margins are meaningful.
        if (!(options & 0x04)) {
          // Paper 0 keeps A4, and a scale outside 10..400 keeps 100.
          if (paper > 0) page.paperSize = paper;
          if (scale >= 10 && scale <= 400) page.scale = scale;
          // Bit 0x40 leaves the orientation unset; otherwise bit 0x02 means portrait.
          if (!(options & 0x40))
            page.orientation = (options & 0x02) ? Orientation::Portrait : Orientation::Landscape;
        }
        // A fit count of 0 means as many pages as needed.
        page.fitToWidth = fitWidth;
        page.fitToHeight = fitHeight;
        page.headerMargin = header;
        page.footerMargin = footer;
        break;
      }
      default:
        break;
    }
  }

  for (const Pending& p : pendingShared) {
    auto it = shared.find({p.masterRow, p.masterColumn});
    if (it == shared.end()) continue;  // array formulas and tables keep their values
    // The master's tokens are converted with the referring cell as the context, so each cell of a
    // shared range gets text for its own position.
    if (auto text = DecompileBiffFormula(it->second.tokens, formulaContext(p.column, p.row)))
      sheet.cellAt(p.column, p.row).formula = *text;
  }
  // A formula kept as its value only: an empty text result is no value.
  for (int row = 0; row < sheet.rowCount(); ++row)
    for (int column = 0; column < int(sheet.rowCells(row).size()); ++column)
      if (const Cell* c = sheet.cell(column, row);
          !c->isFormula() && c->type == ValueType::Text && c->text.isEmpty())
        sheet.clearValue(column, row);
}

ReadResult XlsReader::read() {
  ReadResult result;
  // The incomplete-file error is given only when the first record is a BOF and a later record runs
  // past the end; every other failure here, including an empty stream or one not starting with
  // BOF, is reported as damaged.
  if (!index() || records_.empty() || records_[0].type != kBof) {
    result.error = records_.empty() || records_[0].type == kBof
                       ? QStringLiteral("文件不完整（数据在文件末尾之前中断）")
                       : Damaged();
    if (!records_.empty() && records_[0].type == kBof) return result;
    result.error = Damaged();
    return result;
  }
  {
    Cursor bof = cursor(0);
    // 0x0600 means BIFF8 and 0x0500 BIFF5; any other version keeps the guess made from the stream
    // name.
    const int version = bof.u16();
    if (version == 0x0600)
      biff8_ = true;
    else if (version == 0x0500)
      biff8_ = false;
  }
  // Styles are built once all FONT, FORMAT, XF and PALETTE records are read, since an XF may
  // precede the palette it uses.
  if (!readGlobals(result.error)) return result;
  buildStyles();

  std::map<qsizetype, std::size_t> recordAt;  // stream offset of a record's header -> index
  // A BOUNDSHEET position points at the BOF's header, 4 bytes before the offset kept for its data.
  for (std::size_t i = 0; i < records_.size(); ++i) recordAt[records_[i].offset - 4] = i;
  for (const BoundSheet& s : sheets_) {
    if (s.type != 0) continue;  // charts and macro modules hold no cells
    // The sheet is added even when its BOF cannot be found, leaving it empty, so worksheet indexes
    // follow BOUNDSHEET order.
    Sheet& sheet = book_.addSheet(s.name);
    sheet.hidden = s.hidden;
    auto it = recordAt.find(s.position);
    if (it == recordAt.end() || records_[it->second].type != kBof) continue;
    readSheet(it->second, sheet);
    // The first sheet with an error ends the read without a workbook.
    if (columnOutOfRange_ >= 0) {
      result.error = QStringLiteral("工作表“%1”有第%2列的单元格，超出.xls格式的256列：文件已损坏")
                         .arg(s.name)
                         .arg(columnOutOfRange_ + 1);
      return result;
    }
    if (tooLarge_) {
      result.error = TooLargeMessage();
      return result;
    }
  }
  if (book_.sheetCount() == 0) {
    result.error = QStringLiteral("工作簿中没有工作表");
    return result;
  }
  // Names and the window count every sheet of the file, charts included.
  std::vector<int> bookIndex;
  int worksheets = 0;
  // Maps each file position to a worksheet index, or −1 for other sheet types: [worksheet, chart,
  // worksheet] gives [0, −1, 1].
  for (const BoundSheet& s : sheets_) bookIndex.push_back(s.type == 0 ? worksheets++ : -1);
  for (const auto& [sheet, tokens] : printTitles_)
    if (sheet < int(bookIndex.size())) readPrintTitles(tokens, bookIndex[std::size_t(sheet)]);
  const int visibleIndex =
      activeSheet_ < int(bookIndex.size()) ? bookIndex[std::size_t(activeSheet_)] : 0;
  // With that mapping, an active tab of 2 selects worksheet 1, while a chart tab gives −1 and is
  // clamped to worksheet 0.
  book_.activeSheet = std::clamp(visibleIndex, 0, book_.sheetCount() - 1);
  result.workbook = std::move(book_);
  return result;
}

}  // namespace

ReadResult ReadXls(const QByteArray& bytes) {
  ReadResult result;
  QString error;
  auto file = CompoundFile::open(bytes, &error);
  if (!file) {
    result.error = error;
    return result;
  }
  // A "Workbook" stream is taken as BIFF8 and "Book" as BIFF5; the BOF version read later can
  // override this.
  const bool biff8 = file->hasStream(QStringLiteral("Workbook"));
  auto stream = file->stream(biff8 ? QStringLiteral("Workbook") : QStringLiteral("Book"), &error);
  if (!stream) {
    result.error = error;
    return result;
  }
  return XlsReader(*stream, biff8).read();
}

}  // namespace workbook
