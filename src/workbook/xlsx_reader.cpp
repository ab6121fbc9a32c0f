/*
 * Reads an .xlsx package held in memory into a Workbook model, or returns an error message when it
 * cannot. Package wraps libzip over the caller's bytes and hands out parts by name. ReadXlsx finds
 * the workbook part through the root relationships, then uses the workbook's own relationships to
 * locate the styles, shared-strings and theme parts. Theme and palette colours fill a
 * ColourContext that ReadStyles uses to turn cell formats into model styles. The resulting
 * xf-to-style table and the shared strings form the SheetContext that every ReadSheet call relies
 * on. The order matters: colours come before styles, styles and strings come before sheets, and
 * sheets come before the active tab and print titles, which are mapped from file sheet positions
 * to model sheets through modelIndex.
 */
#include "workbook/xlsx_reader.h"

#include <zip.h>

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <pugixml.hpp>

#include "workbook/excel_tables.h"
#include "workbook/xml_names.h"

namespace workbook {
namespace {

// No part of a workbook a bookkeeper uses comes near this; a larger one is
// treated as damage (or a zip bomb) rather than read into memory.
constexpr zip_uint64_t MaxPartSize = 512u * 1024 * 1024;
// Zero-based indexes of the last column and row a cell may occupy. Rows and cells past them are
// skipped while reading, and column ranges are clamped to MaxColumn; for example "XFD1" gives
// column 16383.
constexpr int MaxColumn = 16383;
constexpr int MaxRow = 1048575;
// Row heights and font sizes stop here in every spreadsheet program.
constexpr double kMaxPoints = 409;

// A size or factor from the file within what a spreadsheet allows; a
// missing, NaN or infinite value (only a crafted file holds one) is the fallback.
double Bounded(pugi::xml_attribute a, double fallback, double low, double high) {
  // An absent attribute returns the fallback without clamping. Otherwise the value is clamped, so
  // a font sz of 1000 with the range 1..409 becomes 409.
  const double v = a.as_double(fallback);
  return std::isfinite(v) ? std::clamp(v, low, high) : fallback;
}

// The one message used for every failure caused by unreadable or inconsistent package content.
QString Damaged() { return QStringLiteral("文件已损坏，无法作为Excel工作簿读取"); }

// Owns a read-only libzip archive built over the caller's bytes without taking ownership of them,
// so the QByteArray must outlive the Package. ReadXlsx keeps it alive for the whole read.
class Package {
 public:
  explicit Package(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (source) {
      // ZIP_CHECKCONS asks libzip to check the archive's consistency while opening.
      // zip_open_from_source takes the source only on success, so on failure it is freed here.
      archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
      if (!archive_) zip_source_free(source);
    }
    zip_error_fini(&error);
  }
  ~Package() {
    // zip_discard closes the archive without writing anything back and releases the source along
    // with it.
    if (archive_) zip_discard(archive_);
  }
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  bool isOpen() const { return archive_ != nullptr; }
  // Lookups ignore case, so a part named with different capitalisation than its relationship
  // target is still found.
  bool has(const QString& name) const {
    return archive_ && zip_name_locate(archive_, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
  }

  // Empty optional when the part is missing or cannot be inflated whole.
  std::optional<QByteArray> read(const QString& name) const {
    // The size comes from the archive's stat and is checked against MaxPartSize before anything is
    // allocated. This keeps a declared size beyond the cap from reaching the allocation.
    if (!archive_) return std::nullopt;
    const zip_int64_t index = zip_name_locate(archive_, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    zip_stat_t st;
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > MaxPartSize)
      return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    if (!file) return std::nullopt;
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    zip_int64_t got = 0;
    // zip_fread may return fewer bytes than asked, so the loop keeps reading. A zero or negative
    // return ends it, and the size check below then turns a short read into nullopt rather than
    // truncated data.
    while (got < zip_int64_t(st.size)) {
      const zip_int64_t n = zip_fread(file, data.data() + got, st.size - zip_uint64_t(got));
      if (n <= 0) break;
      got += n;
    }
    zip_fclose(file);
    if (got != zip_int64_t(st.size)) return std::nullopt;
    return data;
  }

 private:
  zip_t* archive_ = nullptr;
};

// parse_ws_pcdata_single keeps a whitespace-only text node when it is the element's only child. A
// text element holding nothing but spaces therefore keeps those spaces instead of reading as
// empty.
bool ParseXml(const QByteArray& data, pugi::xml_document& doc) {
  return bool(doc.load_buffer(data.constData(), std::size_t(data.size()),
                              pugi::parse_default | pugi::parse_ws_pcdata_single));
}

// Both helpers decode UTF-8 and give an empty string for an absent node or attribute.
QString Text(const pugi::xml_node& n) { return QString::fromUtf8(n.text().get()); }
QString Attr(const pugi::xml_node& n, const char* name) {
  return QString::fromUtf8(n.attribute(name).value());
}
// Calls f for each direct child whose LocalName equals local, in document order. Other children
// are ignored.
template <typename F>
void ForChildren(const pugi::xml_node& n, const char* local, F f) {
  for (pugi::xml_node c : n.children())
    if (std::strcmp(LocalName(c), local) == 0) f(c);
}
// Only "1" and "true" count as true, so "0", "false" and even "TRUE" give false. The fallback
// applies only when the attribute is absent.
bool BoolAttr(const pugi::xml_node& n, const char* name, bool fallback = false) {
  const pugi::xml_attribute a = n.attribute(name);
  if (!a) return fallback;
  const std::string_view v = a.value();
  return v == "1" || v == "true";
}

// Maps each relationship Id to its resolved part path. A missing or unparsable rels part gives an
// empty map, and a duplicate Id keeps its last target.
std::map<QString, QString> ReadRelationships(const Package& zip, const QString& part) {
  std::map<QString, QString> targets;
  pugi::xml_document doc;
  if (auto data = zip.read(RelsName(part)); data && ParseXml(*data, doc))
    ForChildren(Child(doc, "Relationships"), "Relationship", [&](pugi::xml_node r) {
      targets[Attr(r, "Id")] = ResolveTarget(part, Attr(r, "Target"));
    });
  return targets;
}

struct ColourContext {
  std::vector<Rgb> theme;  // in the order files index them: lt1, dk1, lt2, dk2, accents...
  // A palette of 64 entries addressed by the indexed attribute. It starts from the default
  // palette, and the styles part's indexedColors may replace entries.
  std::vector<Rgb> indexed;
};

// Colours are packed as 0xRRGGBB. A tint moves HSL lightness: a negative tint scales it down, and
// a positive one moves it toward 1. With l=0.5, a tint of 0.4 gives 0.5*0.6+0.4=0.7, and a tint of
// -0.25 gives 0.375.
Rgb ApplyTint(Rgb rgb, double tint) {
  if (tint == 0) return rgb;
  QColor c = QColor::fromRgb(int(rgb >> 16) & 0xff, int(rgb >> 8) & 0xff, int(rgb) & 0xff);
  float h, s, l;
  c.getHslF(&h, &s, &l);
  l = tint < 0 ? float(l * (1 + tint)) : float(l * (1 - tint) + tint);
  c = QColor::fromHslF(h, s, std::clamp(l, 0.0f, 1.0f));
  return (Rgb(c.red()) << 16) | (Rgb(c.green()) << 8) | Rgb(c.blue());
}

// The rgb attribute wins over theme, which wins over indexed. An rgb value keeps only its last six
// hex digits, so "FF123456" gives 0x123456. An unresolved colour stays AutoColour and is never
// tinted.
Rgb ReadColour(const pugi::xml_node& n, const ColourContext& ctx) {
  if (!n || BoolAttr(n, "auto")) return AutoColour;
  Rgb rgb = AutoColour;
  if (auto a = n.attribute("rgb")) {
    bool ok = false;
    const uint v = QString::fromUtf8(a.value()).right(6).toUInt(&ok, 16);
    if (ok) rgb = v;
  } else if (auto t = n.attribute("theme")) {
    const int i = t.as_int(-1);
    if (i >= 0 && i < int(ctx.theme.size())) rgb = ctx.theme[std::size_t(i)];
  } else if (auto x = n.attribute("indexed")) {
    const int i = x.as_int(-1);
    rgb = i >= 0 && i < int(ctx.indexed.size()) ? ctx.indexed[std::size_t(i)] : AutoColour;
  }
  if (rgb != AutoColour) rgb = ApplyTint(rgb, Bounded(n.attribute("tint"), 0, -1, 1));
  return rgb;
}

// Starts from the built-in scheme and replaces each entry found in the clrScheme, from srgbClr's
// val or from sysClr's lastClr. Entries the theme lacks keep their defaults, and a missing or
// unparsable theme part returns the defaults whole.
std::vector<Rgb> ReadTheme(const Package& zip, const QString& part) {
  // Office's own scheme, for packages without a theme part.
  std::vector<Rgb> theme = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D,
                            0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};
  pugi::xml_document doc;
  auto data = zip.read(part);
  if (!data || !ParseXml(*data, doc)) return theme;
  const pugi::xml_node scheme = Child(Child(Child(doc, "theme"), "themeElements"), "clrScheme");
  const char* order[] = {"lt1",     "dk1",     "lt2",     "dk2",     "accent1", "accent2",
                         "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
  for (std::size_t i = 0; i < std::size(order); ++i) {
    const pugi::xml_node entry = Child(scheme, order[i]);
    if (pugi::xml_node s = Child(entry, "srgbClr")) {
      theme[i] = QString::fromUtf8(s.attribute("val").value()).toUInt(nullptr, 16);
    } else if (pugi::xml_node y = Child(entry, "sysClr")) {
      theme[i] = QString::fromUtf8(y.attribute("lastClr").value()).toUInt(nullptr, 16);
    }
  }
  return theme;
}

// An absent style attribute reads as an empty string, which matches no name and gives
// LineStyle::None, as any unknown name does.
LineStyle LineFromName(std::string_view s) {
  static const std::pair<std::string_view, LineStyle> names[] = {
      {"thin", LineStyle::Thin},
      {"medium", LineStyle::Medium},
      {"dashed", LineStyle::Dashed},
      {"dotted", LineStyle::Dotted},
      {"thick", LineStyle::Thick},
      {"double", LineStyle::Double},
      {"hair", LineStyle::Hair},
      {"mediumDashed", LineStyle::MediumDashed},
      {"dashDot", LineStyle::DashDot},
      {"mediumDashDot", LineStyle::MediumDashDot},
      {"dashDotDot", LineStyle::DashDotDot},
      {"mediumDashDotDot", LineStyle::MediumDashDotDot},
      {"slantDashDot", LineStyle::SlantDashDot}};
  for (const auto& [name, line] : names)
    if (name == s) return line;
  return LineStyle::None;
}

// Absent or unknown values give General; "centerContinuous" maps to CentreAcross.
HAlign HAlignFromName(std::string_view s) {
  if (s == "left") return HAlign::Left;
  if (s == "center") return HAlign::Centre;
  if (s == "right") return HAlign::Right;
  if (s == "fill") return HAlign::Fill;
  if (s == "justify") return HAlign::Justify;
  if (s == "centerContinuous") return HAlign::CentreAcross;
  if (s == "distributed") return HAlign::Distributed;
  return HAlign::General;
}

// Absent or unknown values give Bottom.
VAlign VAlignFromName(std::string_view s) {
  if (s == "top") return VAlign::Top;
  if (s == "center") return VAlign::Centre;
  if (s == "justify") return VAlign::Justify;
  if (s == "distributed") return VAlign::Distributed;
  return VAlign::Bottom;
}

// A present <u> element with no val means a single underline, while an unknown val gives None.
Underline UnderlineFromName(const pugi::xml_node& u) {
  if (!u) return Underline::None;
  const std::string_view v = u.attribute("val").value();
  if (v.empty() || v == "single") return Underline::Single;
  if (v == "double") return Underline::Double;
  if (v == "singleAccounting") return Underline::SingleAccounting;
  if (v == "doubleAccounting") return Underline::DoubleAccounting;
  return Underline::None;
}

// The cell formats of styles.xml as model styles, by xf index.
std::vector<int> ReadStyles(const Package& zip, const QString& part, const ColourContext& colours,
                            Workbook& book) {
  // xfStyles[i] will hold the book style index for cellXfs entry i. Number formats, fonts, fills
  // and borders are collected first because xf entries refer to them by id or position.
  std::vector<int> xfStyles;
  pugi::xml_document doc;
  auto data = zip.read(part);
  if (!data || !ParseXml(*data, doc)) return xfStyles;
  const pugi::xml_node root = Child(doc, "styleSheet");

  std::map<int, QString> numberFormats;
  // "General" is normalised to one spelling in any letter case, so custom and built-in General
  // formats compare equal.
  ForChildren(Child(root, "numFmts"), "numFmt", [&](pugi::xml_node f) {
    QString code = Attr(f, "formatCode");
    if (code.compare(u"General", Qt::CaseInsensitive) == 0) code = QStringLiteral("General");
    numberFormats[f.attribute("numFmtId").as_int()] = code;
  });

  std::vector<Font> fonts;
  ForChildren(Child(root, "fonts"), "font", [&](pugi::xml_node f) {
    Font font;
    if (auto n = Child(f, "name")) font.name = Attr(n, "val");
    // A Font keeps its own default size when there is no <sz>; a <sz> without a usable val gives
    // 11.
    if (auto s = Child(f, "sz")) font.size = Bounded(s.attribute("val"), 11, 1, kMaxPoints);
    auto flag = [&](const char* name) {
      const pugi::xml_node n = Child(f, name);
      // <b/> with no val counts as set, while val="0" clears it.
      return n && BoolAttr(n, "val", true);
    };
    font.bold = flag("b");
    font.italic = flag("i");
    font.strikeOut = flag("strike");
    font.underline = UnderlineFromName(Child(f, "u"));
    // Theme colour 1 untinted is the theme's text colour, which writers put
    // on fonts that were given no colour.
    const pugi::xml_node colour = Child(f, "color");
    const bool textColour =
        std::string_view(colour.attribute("theme").value()) == "1" && !colour.attribute("tint");
    font.colour = textColour ? AutoColour : ReadColour(colour, colours);
    fonts.push_back(font);
  });

  // One colour per fill, indexed by position to match fillId. No pattern or "none" gives
  // AutoColour. Any other pattern takes fgColor, and only a solid fill whose fgColor resolves to
  // auto falls back to bgColor.
  std::vector<Rgb> fills;
  ForChildren(Child(root, "fills"), "fill", [&](pugi::xml_node f) {
    const pugi::xml_node pattern = Child(f, "patternFill");
    const std::string_view type = pattern.attribute("patternType").value();
    Rgb rgb = AutoColour;
    if (!type.empty() && type != "none") {
      rgb = ReadColour(Child(pattern, "fgColor"), colours);
      if (rgb == AutoColour && type == "solid")
        rgb = ReadColour(Child(pattern, "bgColor"), colours);
    }
    fills.push_back(rgb);
  });

  // Kept apart from Style so each border can be copied onto the four sides of every xf that names
  // it.
  struct Borders {
    Border left, right, top, bottom;
  };
  std::vector<Borders> borders;
  ForChildren(Child(root, "borders"), "border", [&](pugi::xml_node b) {
    auto side = [&](const char* name) {
      const pugi::xml_node s = Child(b, name);
      return Border{LineFromName(s.attribute("style").value()),
                    ReadColour(Child(s, "color"), colours)};
    };
    borders.push_back({side("left"), side("right"), side("top"), side("bottom")});
  });

  ForChildren(Child(root, "cellXfs"), "xf", [&](pugi::xml_node xf) {
    Style s;
    // A missing id reads as 0, and an id past the end of its list leaves the Style's own default
    // for that part.
    const std::size_t font = xf.attribute("fontId").as_uint();
    if (font < fonts.size()) s.font = fonts[font];
    const std::size_t fill = xf.attribute("fillId").as_uint();
    if (fill < fills.size()) s.fill = fills[fill];
    const std::size_t border = xf.attribute("borderId").as_uint();
    if (border < borders.size()) {
      s.left = borders[border].left;
      s.right = borders[border].right;
      s.top = borders[border].top;
      s.bottom = borders[border].bottom;
    }
    const int format = xf.attribute("numFmtId").as_int();
    auto custom = numberFormats.find(format);
    // Ids not defined in numFmts go to BuiltinNumberFormat.
    s.numberFormat = custom != numberFormats.end() ? custom->second : BuiltinNumberFormat(format);
    if (pugi::xml_node a = Child(xf, "alignment")) {
      s.horizontal = HAlignFromName(a.attribute("horizontal").value());
      s.vertical = VAlignFromName(a.attribute("vertical").value());
      s.wrap = BoolAttr(a, "wrapText");
    }
    xfStyles.push_back(book.addStyle(s));
  });
  // The first cell format is the look of unformatted cells.
  if (!xfStyles.empty()) {
    // After the default is set, every xf whose style equals it is replaced by 0, the same value
    // styleOf falls back to. For example, if xf 0 and xf 3 are identical, both map to 0, and
    // ReadCell can then drop blank cells that carry either one.
    book.defaultStyle() = book.style(xfStyles[0]);
    for (int& index : xfStyles)
      if (book.style(index) == book.defaultStyle()) index = 0;
  }
  return xfStyles;
}

// Shared strings: plain or rich text, without phonetic runs.
std::vector<QString> ReadSharedStrings(const Package& zip, const QString& part) {
  // Each <si> becomes one entry, with its direct <t> texts and its runs' <t> texts joined in
  // order. Other children, such as phonetic runs, are skipped. An empty <si> still takes its slot,
  // so later indexes stay aligned with the file.
  std::vector<QString> strings;
  pugi::xml_document doc;
  auto data = zip.read(part);
  if (!data || !ParseXml(*data, doc)) return strings;
  ForChildren(Child(doc, "sst"), "si", [&](pugi::xml_node si) {
    QString text;
    for (pugi::xml_node c : si.children()) {
      if (std::strcmp(LocalName(c), "t") == 0)
        text += Text(c);
      else if (std::strcmp(LocalName(c), "r") == 0)
        text += Text(Child(c, "t"));
    }
    strings.push_back(text);
  });
  return strings;
}

// Builds the text of an inline string from its <is> element, using the same rules as the shared
// strings.
QString InlineText(const pugi::xml_node& is) {
  QString text;
  for (pugi::xml_node c : is.children()) {
    if (std::strcmp(LocalName(c), "t") == 0)
      text += Text(c);
    else if (std::strcmp(LocalName(c), "r") == 0)
      text += Text(Child(c, "t"));
  }
  return text;
}

// Moves the relative references of a shared formula from its first cell to
// another: "A1+$B1" written for C3 reads "A2+$B2" in C4.
QString ShiftFormula(const QString& formula, int columns, int rows) {
  // Quoted text is copied as is. A word starting with an ASCII letter or $ that does not follow a
  // name character is scanned as [$]letters[$]digits. It counts as a reference only with one to
  // three letters and some digits, and only when no name character or '(' follows. So in
  // "Sheet1!A1" the word "Sheet1" (five letters) is copied whole, while "A1" after '!' is shifted.
  QString out;
  const int n = int(formula.size());
  int i = 0;
  auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.'; };
  while (i < n) {
    const QChar c = formula[i];
    // Covers string literals and quoted sheet names. An unterminated quote copies the rest of the
    // formula, and i moves past the end.
    if (c == u'"' || c == u'\'') {
      const int start = i++;
      while (i < n && formula[i] != c) ++i;
      out += formula.mid(start, i - start + (i < n ? 1 : 0));
      ++i;
      continue;
    }
    if ((c == u'$' || (c.isLetter() && c.unicode() < 128)) &&
        (i == 0 || !isNameChar(formula[i - 1]))) {
      int j = i;
      const bool columnFixed = formula[j] == u'$';
      if (columnFixed) ++j;
      const int lettersStart = j;
      while (j < n && formula[j].isLetter() && formula[j].unicode() < 128) ++j;
      const int lettersEnd = j;
      const bool rowFixed = j < n && formula[j] == u'$';
      if (rowFixed) ++j;
      const int digitsStart = j;
      while (j < n && formula[j].isDigit()) ++j;
      const bool reference = lettersEnd > lettersStart && lettersEnd - lettersStart <= 3 &&
                             j > digitsStart &&
                             (j >= n || (!isNameChar(formula[j]) && formula[j] != u'('));
      if (reference) {
        if (auto ref = ParseCellRef(formula.mid(lettersStart, lettersEnd - lettersStart) +
                                    formula.mid(digitsStart, j - digitsStart))) {
          // Fixed parts stay put. With columns=0 and rows=1, "$B1" becomes "$B2".
          const int column = columnFixed ? ref->column : ref->column + columns;
          const int row = rowFixed ? ref->row : ref->row + rows;
          // A shift that would move a reference before column A or row 1 leaves the word to the
          // copy below, unchanged.
          if (column >= 0 && row >= 0) {
            out += (columnFixed ? QStringLiteral("$") : QString()) + ColumnLetters(column) +
                   (rowFixed ? QStringLiteral("$") : QString()) + QString::number(row + 1);
            i = j;
            continue;
          }
        }
      }
      // Not a reference: copy the whole word so its tail is not taken for one.
      const int end = std::max(j, i + 1);
      out += formula.mid(i, end - i);
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// Returns days since 1899-12-30, with the time as a fraction: "1900-01-01" gives 2, and noon adds
// 0.5. Date-only text is tried when the full form fails, and text that is neither gives 0.
double SerialFromIsoDate(const QString& text) {
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
  if (!t.isValid()) return 0;
  // setTimeSpec keeps the parsed clock fields and treats them as UTC, so the local time zone does
  // not shift the serial.
  t.setTimeSpec(Qt::UTC);
  const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  return double(epoch.msecsTo(t)) / 86400000.0;
}

// The column of a reference such as "AB12"; -1 when it is not one.
int ColumnOfReference(const char* ref) {
  int column = 0, letters = 0;
  for (; letters < 4; ++ref, ++letters) {
    const char c = *ref >= 'a' && *ref <= 'z' ? char(*ref - 'a' + 'A') : *ref;
    if (c < 'A' || c > 'Z') break;
    column = column * 26 + (c - 'A' + 1);
  }
  if (letters == 0 || letters > 3 || *ref < '0' || *ref > '9') return -1;
  return column - 1;
}

// A row's cell: the column its reference names, or the one after the cell
// before it when it has none; -1, skipping the cell, for a reference that is
// not one. `next` moves on past a cell that has a column.
int CellColumn(const pugi::xml_node& c, int* next) {
  int column = *next;
  if (auto ref = c.attribute("r")) {
    column = ColumnOfReference(ref.value());
    // A bad reference returns before next is updated, so a following cell without a reference
    // takes the column after the last good one.
    if (column < 0) return -1;
  }
  *next = column + 1;
  return column;
}

// Holds references to vectors owned by ReadXlsx, which must outlive every sheet read. styleOf maps
// a cell's or row's s attribute through the xf table. A missing s means xf 0, and an index past
// the end gives 0.
struct SheetContext {
  const std::vector<QString>& strings;
  const std::vector<int>& styles;
  int styleOf(const pugi::xml_node& n) const {
    const std::size_t s = n.attribute("s").as_uint(0);
    return s < styles.size() ? styles[s] : 0;
  }
};

// The master text of a shared formula and the position it was written for, kept per si index.
struct SharedFormula {
  QString text;
  int column = 0, row = 0;
};

// The t attribute picks the value type, and a cell with no t, or with "n", is read as a number.
// Text that does not parse as a number leaves the cell Empty.
void ReadCell(const pugi::xml_node& c, int column, int row, Sheet& sheet, const SheetContext& ctx,
              std::map<int, SharedFormula>& shared) {
  Cell value;
  const std::string_view type = c.attribute("t").value();
  const pugi::xml_node v = Child(c, "v");
  // Numbers and string indexes, the bulk of any sheet, are read without
  // making a QString first.
  const char* rawText = v.text().get();
  if (type == "s") {
    char* end = nullptr;
    const std::size_t i = std::strtoull(rawText, &end, 10);
    value.type = ValueType::Text;
    // Without a <v>, rawText is empty and strtoull gives 0. The v check keeps such a cell from
    // picking up string 0.
    value.text = v && i < ctx.strings.size() ? ctx.strings[i] : QString();
  } else if (type == "inlineStr") {
    value.type = ValueType::Text;
    value.text = InlineText(Child(c, "is"));
  } else if (type == "str") {
    value.type = ValueType::Text;
    value.text = QString::fromUtf8(rawText);
  } else if (type == "b") {
    value.type = ValueType::Boolean;
    // Only "1", after trimming, is true; anything else gives 0.
    value.number = QString::fromUtf8(rawText).trimmed() == u"1" ? 1 : 0;
  } else if (type == "e") {
    value.type = ValueType::Error;
    value.text = QString::fromUtf8(rawText);
  } else if (type == "d") {
    value.type = ValueType::Number;
    value.number = SerialFromIsoDate(QString::fromUtf8(rawText));
  } else if (v) {
    bool ok = false;
    value.number = QByteArrayView(rawText).trimmed().toDouble(&ok);
    value.type = ok ? ValueType::Number : ValueType::Empty;
  }
  // Empty text counts as no value, except for a "str" formula result, where an empty string is a
  // real result.
  if (value.type == ValueType::Text && value.text.isEmpty() && type != "str")
    value.type = ValueType::Empty;

  QString formula;
  if (const pugi::xml_node f = Child(c, "f")) {
    formula = Text(f);
    // The master cell carries the text and records it under si. Followers have an empty <f> and
    // get the master shifted by their offset. With a master at column 2, row 2 holding "A1+B1", a
    // follower at column 2, row 5 gets "A4+B4". A follower read before its master keeps no
    // formula.
    if (std::string_view(f.attribute("t").value()) == "shared") {
      const int index = f.attribute("si").as_int(-1);
      if (!formula.isEmpty()) {
        shared[index] = {formula, column, row};
      } else if (auto it = shared.find(index); it != shared.end()) {
        formula = ShiftFormula(it->second.text, column - it->second.column, row - it->second.row);
      }
    }
  }
  // Our writer stores a bare error value as a formula of that error alone.
  if (value.type == ValueType::Error && formula == value.text) formula.clear();
  const int style = ctx.styleOf(c);
  // A blank cell without a formula is dropped when its style matches what the sheet already gives
  // that position and no cell is stored there, so it costs no storage.
  if (value.type == ValueType::Empty && formula.isEmpty() &&
      style == sheet.cellStyle(column, row) && !sheet.cell(column, row))
    return;  // an unformatted blank adds nothing
  if (!formula.isEmpty()) {
    sheet.setFormula(column, row, formula, value);
  } else {
    Cell& target = sheet.cellAt(column, row);
    target.type = value.type;
    target.text = value.text;
    target.number = value.number;
    target.formula.clear();
  }
  // The style is set in both paths, after the value.
  sheet.setCellStyle(column, row, style);
}

// Only the odd-page header and footer are read.
void ReadHeaderFooter(const pugi::xml_node& hf, PageSetup& page) {
  page.header = Text(Child(hf, "oddHeader"));
  page.footer = Text(Child(hf, "oddFooter"));
}

// Rows are stored up to their last cell, so a few cells far to the right cost
// whole rows. What the sheet's cells would take is counted before anything is
// built, so that a sheet past the budget is refused at once. Positions follow
// the reading below: rows and cells without a reference follow the one before.
std::size_t StoredCellsOf(pugi::xml_node sheetData) {
  std::map<int, int> widths;  // by row: one past its last column
  int nextRow = 0;
  ForChildren(sheetData, "row", [&](pugi::xml_node r) {
    const int row = r.attribute("r") ? r.attribute("r").as_int() - 1 : nextRow;
    nextRow = row + 1;
    if (row < 0 || row > MaxRow) return;
    int nextColumn = 0, width = 0;
    ForChildren(r, "c", [&](pugi::xml_node c) {
      const int column = CellColumn(c, &nextColumn);
      if (column < 0) return;
      if (column <= MaxColumn) width = std::max(width, column + 1);
    });
    // Row elements repeating the same row keep the wider width. Cells past MaxColumn add nothing.
    if (width > 0) widths[row] = std::max(widths[row], width);
  });
  std::size_t total = 0;
  // For example, row 1 holding only A1 and row 2 holding A2 and J2 count 1+10=11.
  for (const auto& [row, width] : widths) total += std::size_t(width);
  return total;
}

// False when the part is not a worksheet or too large (tooLarge set).
bool ReadSheet(const QByteArray& data, Sheet& sheet, const SheetContext& ctx, bool& tooLarge) {
  pugi::xml_document doc;
  if (!ParseXml(data, doc)) return false;
  const pugi::xml_node root = Child(doc, "worksheet");
  if (!root) return false;

  if (pugi::xml_node view = Child(Child(root, "sheetViews"), "sheetView"))
    sheet.showGridLines = BoolAttr(view, "showGridLines", true);
  if (pugi::xml_node pr = Child(Child(root, "sheetPr"), "pageSetUpPr"))
    sheet.page.fitToPage = BoolAttr(pr, "fitToPage");
  if (pugi::xml_node format = Child(root, "sheetFormatPr")) {
    if (auto h = format.attribute("defaultRowHeight"))
      sheet.defaultRowHeight = Bounded(h, 15, 0, kMaxPoints);
    if (auto w = format.attribute("defaultColWidth")) {
      // defaultColWidth, when present, wins over baseColWidth.
      sheet.defaultColumnWidth = CharactersFromStoredWidth(w.as_double());
    } else if (auto b = format.attribute("baseColWidth")) {
      // Excel pads the base width and rounds it up to whole 8-pixel steps.
      const double pixels = std::ceil((Bounded(b, 8, 0, 255) * 7 + 5) / 8) * 8;
      sheet.defaultColumnWidth = std::round((pixels - 5) / 7 * 100) / 100;
    }
  }
  int columnsSet = 0;
  ForChildren(Child(root, "cols"), "col", [&](pugi::xml_node col) {
    // Caps the total column entries written over all <col> elements at four times the column
    // count.
    if (columnsSet > 4 * (MaxColumn + 1)) return;
    // min and max are 1-based. A missing min reads as column 1, and last is never below first.
    const int first =
        int(std::clamp(col.attribute("min").as_llong(1) - 1, 0LL, (long long)MaxColumn));
    const int last = int(
        std::clamp(col.attribute("max").as_llong(1) - 1, (long long)first, (long long)MaxColumn));
    const std::size_t xf = col.attribute("style").as_uint(0);
    const int style = xf < ctx.styles.size() ? ctx.styles[xf] : 0;
    const bool hidden = BoolAttr(col, "hidden");
    const auto width = col.attribute("width");
    // A range to the sheet's edge that only sets a width is the sheet's default.
    if (last - first > 1000 && style == 0 && !hidden) {
      if (width) sheet.defaultColumnWidth = CharactersFromStoredWidth(width.as_double());
      return;
    }
    // Sheets use a few hundred columns at most; formatting that runs to the
    // edge is kept for the first of them, so a hostile file cannot make this loop long.
    for (int k = first; k <= std::min(last, first + 1023); ++k, ++columnsSet) {
      ColumnInfo& info = sheet.columns()[k];
      if (width) info.width = CharactersFromStoredWidth(width.as_double());
      info.hidden = hidden;
      info.style = style;
    }
  });

  if (StoredCellsOf(Child(root, "sheetData")) > MaxCellsPerSheet) {
    tooLarge = true;
    return false;
  }
  std::map<int, SharedFormula> shared;
  int nextRow = 0;
  ForChildren(Child(root, "sheetData"), "row", [&](pugi::xml_node r) {
    // r is 1-based and is clamped before subtracting, so a huge r becomes MaxRow+1 and r=0 becomes
    // -1. The check below skips both without any int overflow.
    const int row =
        r.attribute("r")
            ? int(std::clamp(r.attribute("r").as_llong(), 0LL, (long long)MaxRow + 2) - 1)
            : nextRow;
    // nextRow advances even past a skipped row, so rows without r keep following the file order.
    nextRow = row + 1;
    if (row < 0 || row > MaxRow) return;
    const double height = Bounded(r.attribute("ht"), sheet.defaultRowHeight, 0, kMaxPoints);
    // A custom height is always kept. Otherwise a height is stored only when it differs from the
    // default by more than 0.001, so rows restating the default add no entries.
    if (r.attribute("ht") && BoolAttr(r, "customHeight"))
      sheet.setRowHeight(row, height);
    else if (r.attribute("ht") && std::abs(height - sheet.defaultRowHeight) > 0.001)
      sheet.setRowHeight(row, height);
    if (BoolAttr(r, "hidden")) sheet.rows()[row].hidden = true;
    // A row style is applied only when customFormat marks it.
    if (BoolAttr(r, "customFormat")) sheet.rows()[row].style = ctx.styleOf(r);
    int nextColumn = 0;
    ForChildren(r, "c", [&](pugi::xml_node c) {
      const int column = CellColumn(c, &nextColumn);
      if (column < 0 || column > MaxColumn) return;
      // Once over budget, every remaining cell returns early, and the caller sees tooLarge.
      if (sheet.storedCells() > MaxCellsPerSheet) {
        tooLarge = true;
        return;
      }
      ReadCell(c, column, row, sheet, ctx, shared);
    });
  });

  if (tooLarge) return false;

  ForChildren(Child(root, "mergeCells"), "mergeCell", [&](pugi::xml_node m) {
    // A single reference such as "B2" yields both ends from one string, giving a one-cell range.
    // Corners are normalised, so "D4:B2" merges the same range as "B2:D4". Merges stop being added
    // at MaxMergesPerSheet.
    const QStringList ends = Attr(m, "ref").split(u':');
    const auto first = ParseCellRef(ends.value(0));
    const auto last = ParseCellRef(ends.value(ends.size() - 1));
    if (first && last && sheet.merges().size() < MaxMergesPerSheet)
      sheet.merge({std::min(first->column, last->column), std::min(first->row, last->row),
                   std::max(first->column, last->column), std::max(first->row, last->row)});
  });

  PageSetup& page = sheet.page;
  if (pugi::xml_node o = Child(root, "printOptions")) {
    page.centreHorizontally = BoolAttr(o, "horizontalCentered");
    page.centreVertically = BoolAttr(o, "verticalCentered");
    page.printGridLines = BoolAttr(o, "gridLines");
  }
  if (pugi::xml_node m = Child(root, "pageMargins")) {
    // Margins are clamped to 0..49, and a missing attribute keeps the model's current value.
    page.leftMargin = Bounded(m.attribute("left"), page.leftMargin, 0, 49);
    page.rightMargin = Bounded(m.attribute("right"), page.rightMargin, 0, 49);
    page.topMargin = Bounded(m.attribute("top"), page.topMargin, 0, 49);
    page.bottomMargin = Bounded(m.attribute("bottom"), page.bottomMargin, 0, 49);
    page.headerMargin = Bounded(m.attribute("header"), page.headerMargin, 0, 49);
    page.footerMargin = Bounded(m.attribute("footer"), page.footerMargin, 0, 49);
  }
  if (pugi::xml_node s = Child(root, "pageSetup")) {
    page.orientation = std::string_view(s.attribute("orientation").value()) == "landscape"
                           ? Orientation::Landscape
                           : Orientation::Portrait;
    page.paperSize = s.attribute("paperSize").as_int(page.paperSize);
    page.scale = s.attribute("scale").as_int(page.scale);
    // Unlike paperSize and scale, which keep the model's values when absent, fit counts default to
    // 1.
    page.fitToWidth = s.attribute("fitToWidth").as_int(1);
    page.fitToHeight = s.attribute("fitToHeight").as_int(1);
  }
  ReadHeaderFooter(Child(root, "headerFooter"), page);
  return true;
}

// "Sheet1!$1:$5" or "'A b'!$A:$B,'A b'!$1:$5": rows and columns repeated on every page.
void ReadPrintTitles(const QString& value, PageSetup& page) {
  QStringList parts;
  QString current;
  bool quoted = false;
  for (QChar c : value) {
    if (c == u'\'') quoted = !quoted;
    if (c == u',' && !quoted) {
      parts << current;
      current.clear();
    } else {
      current += c;
    }
  }
  parts << current;
  for (const QString& part : parts) {
    const QString area = part.mid(part.lastIndexOf(u'!') + 1).remove(u'$');
    const QStringList ends = area.split(u':');
    if (ends.size() != 2) continue;
    bool firstOk = false, lastOk = false;
    const int firstRow = ends[0].toInt(&firstOk);
    const int lastRow = ends[1].toInt(&lastOk);
    if (firstOk && lastOk) {
      page.printTitleFirstRow = firstRow - 1;
      page.printTitleLastRow = lastRow - 1;
      continue;
    }
    const auto first = ParseCellRef(ends[0] + QStringLiteral("1"));
    const auto last = ParseCellRef(ends[1] + QStringLiteral("1"));
    if (first && last) {
      page.printTitleFirstColumn = first->column;
      page.printTitleLastColumn = last->column;
    }
  }
}

}  // namespace

ReadResult ReadXlsx(const QByteArray& bytes) {
  ReadResult result;
  Package zip(bytes);
  if (!zip.isOpen()) {
    result.error = Damaged();
    return result;
  }
  // The usual path is kept unless the root relationships name an officeDocument part; if several
  // do, the last wins.
  QString bookPart = QStringLiteral("xl/workbook.xml");
  {
    pugi::xml_document rels;
    if (auto data = zip.read(QStringLiteral("_rels/.rels")); data && ParseXml(*data, rels))
      ForChildren(Child(rels, "Relationships"), "Relationship", [&](pugi::xml_node r) {
        if (Attr(r, "Type").endsWith(QStringLiteral("/officeDocument")))
          bookPart = ResolveTarget(QString(), Attr(r, "Target"));
      });
  }
  pugi::xml_document bookDoc;
  auto bookData = zip.read(bookPart);
  if (!bookData || !ParseXml(*bookData, bookDoc) || !Child(bookDoc, "workbook")) {
    // Damaged() is used only when the part exists but cannot be read or parsed, or lacks a
    // workbook root. A part that is not there gets the other message.
    result.error = zip.has(bookPart) ? Damaged() : QStringLiteral("文件不是Excel工作簿");
    return result;
  }
  const pugi::xml_node bookRoot = Child(bookDoc, "workbook");
  const auto rels = ReadRelationships(zip, bookPart);

  QString stylesPart, stringsPart, themePart;
  {
    pugi::xml_document doc;
    if (auto data = zip.read(RelsName(bookPart)); data && ParseXml(*data, doc))
      ForChildren(Child(doc, "Relationships"), "Relationship", [&](pugi::xml_node r) {
        const QString type = Attr(r, "Type");
        const QString target = ResolveTarget(bookPart, Attr(r, "Target"));
        if (type.endsWith(QStringLiteral("/styles")))
          stylesPart = target;
        else if (type.endsWith(QStringLiteral("/sharedStrings")))
          stringsPart = target;
        else if (type.endsWith(QStringLiteral("/theme")))
          themePart = target;
      });
  }
  ColourContext colours;
  colours.theme = ReadTheme(zip, themePart);
  // The 64 default entries are laid down first. indexedColors then overrides them by position, and
  // entries past 64 are ignored.
  for (int i = 0; i < 64; ++i) colours.indexed.push_back(DefaultPaletteColour(i));
  {
    pugi::xml_document doc;
    if (auto data = zip.read(stylesPart); data && ParseXml(*data, doc)) {
      int i = 0;
      ForChildren(
          Child(Child(Child(doc, "styleSheet"), "colors"), "indexedColors"), "rgbColor",
          [&](pugi::xml_node c) {
            if (i < 64)
              colours.indexed[std::size_t(i)] =
                  QString::fromUtf8(c.attribute("rgb").value()).right(6).toUInt(nullptr, 16);
            ++i;
          });
    }
  }
  // Styles must come after the colour context they resolve against, and before any sheet, which
  // looks them up through ctx.
  const std::vector<int> styles = ReadStyles(zip, stylesPart, colours, result.workbook);
  const std::vector<QString> strings = ReadSharedStrings(zip, stringsPart);
  const SheetContext ctx{strings, styles};

  // Defined names count every sheet of the file, shown or skipped.
  std::vector<int> modelIndex;
  ForChildren(Child(bookRoot, "sheets"), "sheet", [&](pugi::xml_node s) {
    QString rid;
    // The relationship id is taken from r:id or any other prefixed id attribute, so a different
    // namespace prefix still works.
    for (pugi::xml_attribute a : s.attributes()) {
      const std::string_view name = a.name();
      if (name == "r:id" || (name.size() > 3 && name.substr(name.size() - 3) == ":id"))
        rid = QString::fromUtf8(a.value());
    }
    // Every file sheet gets a slot, and it stays -1 when the sheet has no relationship or its part
    // cannot be read.
    modelIndex.push_back(-1);
    auto target = rels.find(rid);
    if (target == rels.end()) return;  // chart sheets and the like have no cells to show
    auto data = zip.read(target->second);
    if (!data) return;
    modelIndex.back() = result.workbook.sheetCount();
    Sheet& sheet = result.workbook.addSheet(Attr(s, "name"));
    const QString state = Attr(s, "state");
    sheet.hidden = state == QLatin1String("hidden") || state == QLatin1String("veryHidden");
    bool tooLarge = false;
    // The sheet is added before it is read. A failure sets the error but the loop goes on, so a
    // later failure replaces the message, and the result returns with its error below.
    if (!ReadSheet(*data, sheet, ctx, tooLarge))
      result.error = tooLarge ? TooLargeMessage() : Damaged();
  });
  if (!result.error.isEmpty()) return result;
  if (result.workbook.sheetCount() == 0) {
    result.error = QStringLiteral("工作簿中没有工作表");
    return result;
  }
  // The active tab counts every sheet of the file, as the defined names do.
  if (pugi::xml_node view = Child(Child(bookRoot, "bookViews"), "workbookView")) {
    const int tab = view.attribute("activeTab").as_int(0);
    // A tab pointing at a skipped sheet, or out of range, selects model sheet 0.
    result.workbook.activeSheet =
        tab >= 0 && tab < int(modelIndex.size()) ? std::max(0, modelIndex[std::size_t(tab)]) : 0;
  }
  // Only print-title names scoped to a sheet are used, matched without regard to case.
  // localSheetId goes through modelIndex, so a name for a skipped sheet is dropped.
  ForChildren(Child(bookRoot, "definedNames"), "definedName", [&](pugi::xml_node n) {
    if (Attr(n, "name").compare(QStringLiteral("_xlnm.Print_Titles"), Qt::CaseInsensitive) != 0)
      return;
    const int local = n.attribute("localSheetId").as_int(-1);
    const int sheet =
        local >= 0 && local < int(modelIndex.size()) ? modelIndex[std::size_t(local)] : -1;
    if (sheet >= 0) ReadPrintTitles(Text(n), result.workbook.sheet(sheet).page);
  });
  return result;
}

// A leading '/' makes the target relative to the package root, so "/xl/styles.xml" gives
// "xl/styles.xml". Otherwise it is resolved against base's directory: "worksheets/sheet1.xml" from
// "xl/workbook.xml" gives "xl/worksheets/sheet1.xml", and ".." drops one level. An empty base
// leaves the target as written.
QString ResolveTarget(const QString& base, const QString& target) {
  if (target.startsWith(u'/')) return target.mid(1);
  QStringList parts = base.split(u'/');
  parts.removeLast();
  for (const QString& p : target.split(u'/')) {
    if (p == u"..") {
      if (!parts.isEmpty()) parts.removeLast();
    } else if (p != u".") {
      parts << p;
    }
  }
  return parts.join(u'/');
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". With no slash, lastIndexOf returns -1, so
// "x.xml" gives "_rels/x.xml.rels".
QString RelsName(const QString& part) {
  const int slash = int(part.lastIndexOf(u'/'));
  return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
         QStringLiteral(".rels");
}

}  // namespace workbook
