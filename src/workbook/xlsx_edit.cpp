// The edit works on the parsed XML of the parts it must change (the edited
// sheets, the shared strings, the styles, the workbook part for its calculation
// setting) and copies every other part's bytes as they were. Elements are
// found by local name and new ones take the prefix of their parent, as files
// of some writers put a prefix on every tag.
#include "workbook/xlsx_edit.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <vector>

#include "workbook/excel_tables.h"
#include "workbook/file_text.h"
#include "workbook/read_workbook.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"
#include "workbook/xml_names.h"

namespace workbook {
namespace {

// Comments, processing instructions, doctype, declaration and whitespace-only text are all kept as
// nodes, so a part written back by Serialize still carries them as the file had them.
constexpr unsigned ParseFlags = pugi::parse_default | pugi::parse_declaration |
                                pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_pi |
                                pugi::parse_doctype;

// One package member: its path inside the zip and its uncompressed bytes.
struct Entry {
  QString name;
  QByteArray data;
};

// Every entry of the package, in its order.
std::optional<std::vector<Entry>> ReadEntries(const QByteArray& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The buffer source is made with freep 0, so bytes must stay alive as long as the archive; the
  // archive is discarded before this returns.
  zip_source_t* source =
      zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    // When opening fails the source is still ours and must be freed; once the open succeeds the
    // archive owns it.
    if (source) zip_source_free(source);
    return std::nullopt;
  }
  std::vector<Entry> entries;
  bool ok = true;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count && ok; ++i) {
    zip_stat_t st;
    // An entry without a known size or name, or one larger than 1 GiB (1 << 30 bytes), fails the
    // whole read rather than giving a partial package.
    if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        !(st.valid & ZIP_STAT_NAME) || st.size > (zip_uint64_t(1) << 30)) {
      ok = false;
      break;
    }
    Entry e;
    e.name = QString::fromUtf8(st.name);
    e.data.resize(qsizetype(st.size));
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
    if (!file) {
      ok = false;
      break;
    }
    zip_int64_t got = 0;
    // zip_fread may return fewer bytes than asked, so reading loops until the stated size; a zero
    // or negative return stops the loop.
    while (got < zip_int64_t(st.size)) {
      const zip_int64_t n = zip_fread(file, e.data.data() + got, st.size - zip_uint64_t(got));
      if (n <= 0) break;
      got += n;
    }
    zip_fclose(file);
    // A short read marks failure; the entry is still pushed, but the whole result is then dropped
    // below.
    ok = got == zip_int64_t(st.size);
    entries.push_back(std::move(e));
  }
  // The archive was only read, so it is discarded, not closed; this also frees the source it owns.
  zip_discard(archive);
  if (!ok) return std::nullopt;
  return entries;
}

// tick, when given, is called now and then while the package is compressed,
// which for a sheet of many rows takes a while.
std::optional<QByteArray> WriteEntries(const std::vector<Entry>& entries,
                                       const std::function<void()>& tick = {}) {
  zip_error_t error;
  zip_error_init(&error);
  // An empty, growable buffer source that receives the archive zip_close writes.
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) {
    zip_error_fini(&error);
    return std::nullopt;
  }
  // The extra reference keeps the buffer alive after zip_close frees the archive, so the written
  // bytes can be read back out of it below.
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(buffer);
    return std::nullopt;
  }
  if (tick) {
    // The lambda captures nothing, so it converts to the C callback; the std::function travels
    // through the user-data pointer, and tick must outlive zip_close, where the progress calls
    // happen.
    auto call = [](zip_t*, double, void* ud) {
      (*static_cast<const std::function<void()>*>(ud))();
    };
    zip_register_progress_callback_with_state(archive, 0.01, call, nullptr,
                                              const_cast<std::function<void()>*>(&tick));
  }
  bool ok = true;
  for (const Entry& e : entries) {
    // The source refers to the entry's bytes with freep 0; they are read during zip_close, so
    // entries must stay alive and unchanged until then.
    zip_source_t* s =
        zip_source_buffer(archive, e.data.constData(), zip_uint64_t(e.data.size()), 0);
    const zip_int64_t index =
        s ? zip_file_add(archive, e.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // After a failed add the source was not taken by the archive, so it is freed here.
      if (s) zip_source_free(s);
      ok = false;
      break;
    }
    // Each added entry is deflated at level 6, whatever its method was in the package that was
    // read.
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
  }
  // zip_close writes the whole archive into buffer; when it fails the archive is still open and is
  // discarded.
  if (!ok || zip_close(archive) != 0) {
    if (ok) zip_discard(archive);
    zip_source_free(buffer);
    return std::nullopt;
  }
  std::optional<QByteArray> out;
  zip_stat_t st;
  // The buffer source is reopened for reading; its stat size is the length of the finished
  // archive.
  if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    if (zip_source_read(buffer, bytes.data(), st.size) == zip_int64_t(st.size)) out = bytes;
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  return out;
}

// The namespace prefix of a node's name with its colon, e.g. "x:" for "x:row", or empty for an
// unprefixed name.
std::string Prefix(const pugi::xml_node& n) {
  const std::string name = n.name();
  const auto colon = name.rfind(':');
  return colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
}
// An element name in the parent's prefix: a parent "x:sheetData" with "row" gives "x:row", an
// unprefixed parent gives plain "row".
std::string Tag(const pugi::xml_node& parent, const char* local) { return Prefix(parent) + local; }
// Reuses an attribute of that name when there is one, so an element never gets the same attribute
// twice.
pugi::xml_attribute SetAttr(pugi::xml_node n, const char* name, const char* value) {
  pugi::xml_attribute a = n.attribute(name);
  if (!a) a = n.append_attribute(name);
  a.set_value(value);
  return a;
}
pugi::xml_attribute SetAttr(pugi::xml_node n, const char* name, const QString& value) {
  return SetAttr(n, name, value.toUtf8().constData());
}

// True only when the whole buffer parses with ParseFlags.
bool Parse(const QByteArray& data, pugi::xml_document& doc) {
  return bool(doc.load_buffer(data.constData(), std::size_t(data.size()), ParseFlags));
}
QByteArray Serialize(const pugi::xml_document& doc) {
  struct Writer : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
      bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
  } writer;
  // format_raw adds no indentation or line breaks, and format_no_declaration stops pugixml from
  // adding a declaration; one the file had is a kept node and is written as such.
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return writer.bytes;
}

// The shortest text that reads back as the same double, e.g. 0.1 as "0.1" and 3.0 as "3".
QString NumberText(double n) { return QString::number(n, 'g', QLocale::FloatingPointShortest); }

// A cell as the model shows it, a missing one as an empty cell of its row's or column's look.
Cell Effective(const Sheet& sheet, int column, int row) {
  if (const Cell* c = sheet.cell(column, row)) return *c;
  Cell empty;
  empty.style = sheet.cellStyle(column, row);
  return empty;
}
// Value type, text, number, formula and model style must all match; any difference makes the cell
// be rewritten.
bool SameCell(const Cell& a, const Cell& b) {
  return a.type == b.type && a.text == b.text && a.number == b.number && a.formula == b.formula &&
         a.style == b.style;
}

// Column maps are compared pair by pair in key order; sizes are checked first so the second
// iterator never passes its end.
bool SameColumns(const Sheet& a, const Sheet& b) {
  if (a.columns().size() != b.columns().size()) return false;
  auto i = a.columns().begin();
  for (auto j = b.columns().begin(); j != b.columns().end(); ++i, ++j)
    if (i->first != j->first || i->second.width != j->second.width ||
        i->second.hidden != j->second.hidden || i->second.style != j->second.style)
      return false;
  return true;
}
// Rows may gain or change heights; anything else about rows is not edited.
bool SameRowFormats(const Sheet& a, const Sheet& b) {
  // A row absent from the map counts as a default RowInfo, so a row present in one sheet only,
  // with default values, still matches.
  auto info = [](const Sheet& s, int row) {
    auto it = s.rows().find(row);
    return it == s.rows().end() ? RowInfo{} : it->second;
  };
  std::set<int> rows;
  for (const auto& [r, _] : a.rows()) rows.insert(r);
  for (const auto& [r, _] : b.rows()) rows.insert(r);
  for (int r : rows) {
    const RowInfo x = info(a, r), y = info(b, r);
    if (x.hidden != y.hidden || x.style != y.style) return false;
  }
  return true;
}

// ---- styles ----

class Styles {
 public:
  // Both workbooks are held by reference and must outlive the object: before gives the styles
  // existing formats show, after the styles wanted.
  Styles(const Workbook& before, const Workbook& after) : before_(before), after_(after) {}
  bool load(const QByteArray& data) {
    // Fails when the part does not parse or has no styleSheet root; root_ is set by the assignment
    // inside the condition.
    return Parse(data, doc_) && (root_ = Child(doc_, "styleSheet"));
  }
  bool changed() const { return changed_; }
  QByteArray bytes() const { return Serialize(doc_); }

  // The cell format showing the model style wanted, made from the format the
  // cell had (baseXf, which shows baseStyle) by changing only what differs.
  int xfFor(int baseXf, int baseStyle, int wanted) {
    if (wanted == baseStyle) return baseXf;
    const auto key = std::make_tuple(baseXf, wanted);
    // made_ caches each (baseXf, wanted) pair, so many cells moving from one format to the same
    // new style share a single appended xf.
    if (auto it = made_.find(key); it != made_.end()) return it->second;
    pugi::xml_node xfs = Child(root_, "cellXfs");
    if (!xfs) return baseXf;
    std::vector<pugi::xml_node> all;
    for (pugi::xml_node x : xfs.children())
      if (x.type() == pugi::node_element) all.push_back(x);
    if (all.empty()) return baseXf;
    // An out-of-range baseXf is clamped: with five formats, baseXf 7 copies format 4 and a
    // negative one copies format 0.
    pugi::xml_node base = all[std::size_t(std::clamp(baseXf, 0, int(all.size()) - 1))];
    // The copy keeps every attribute and child of the base, so whatever the model does not
    // describe survives; only the groups that differ between from and to are overwritten below.
    pugi::xml_node xf = xfs.append_copy(base);
    const Style& from = before_.style(baseStyle);
    const Style& to = after_.style(wanted);
    if (!(from.font == to.font)) {
      SetAttr(xf, "fontId", QString::number(addFont(to.font)));
      SetAttr(xf, "applyFont", "1");
    }
    if (from.fill != to.fill) {
      SetAttr(xf, "fillId", QString::number(addFill(to.fill)));
      SetAttr(xf, "applyFill", "1");
    }
    if (!(from.left == to.left && from.right == to.right && from.top == to.top &&
          from.bottom == to.bottom)) {
      SetAttr(xf, "borderId", QString::number(addBorder(to)));
      SetAttr(xf, "applyBorder", "1");
    }
    if (from.numberFormat != to.numberFormat) {
      SetAttr(xf, "numFmtId", QString::number(numberFormatId(to.numberFormat)));
      SetAttr(xf, "applyNumberFormat", "1");
    }
    if (from.horizontal != to.horizontal || from.vertical != to.vertical || from.wrap != to.wrap) {
      // The three alignment attributes are removed and set afresh from to, while any other
      // attribute of a copied alignment element stays.
      pugi::xml_node a = Child(xf, "alignment");
      // Prepended because alignment comes before protection among an xf's children.
      if (!a) a = xf.prepend_child(Tag(xf, "alignment").c_str());
      a.remove_attribute("horizontal");
      a.remove_attribute("vertical");
      a.remove_attribute("wrapText");
      if (const char* h = HorizontalName(to.horizontal)) SetAttr(a, "horizontal", h);
      if (const char* v = VerticalName(to.vertical)) SetAttr(a, "vertical", v);
      if (to.wrap) SetAttr(a, "wrapText", "1");
      SetAttr(xf, "applyAlignment", "1");
    }
    // The new xf was appended last, so its index is the number of formats before it; count is set
    // to match.
    const int index = int(all.size());
    SetAttr(xfs, "count", QString::number(index + 1));
    made_[key] = index;
    changed_ = true;
    return index;
  }

 private:
  // General gives nullptr, so no horizontal attribute is written for it.
  static const char* HorizontalName(HAlign a) {
    switch (a) {
      case HAlign::General:
        return nullptr;
      case HAlign::Left:
        return "left";
      case HAlign::Centre:
        return "center";
      case HAlign::Right:
        return "right";
      case HAlign::Fill:
        return "fill";
      case HAlign::Justify:
        return "justify";
      case HAlign::CentreAcross:
        return "centerContinuous";
      case HAlign::Distributed:
        return "distributed";
    }
    return nullptr;
  }
  // Bottom gives nullptr, so it is written as no vertical attribute at all.
  static const char* VerticalName(VAlign a) {
    switch (a) {
      case VAlign::Top:
        return "top";
      case VAlign::Centre:
        return "center";
      case VAlign::Bottom:
        return nullptr;
      case VAlign::Justify:
        return "justify";
      case VAlign::Distributed:
        return "distributed";
    }
    return nullptr;
  }
  // Indexed by the enumerator's value, index 0 being an empty name for None; addBorder returns
  // before calling this for None.
  static const char* LineName(LineStyle l) {
    static const char* const names[] = {"",
                                        "thin",
                                        "medium",
                                        "dashed",
                                        "dotted",
                                        "thick",
                                        "double",
                                        "hair",
                                        "mediumDashed",
                                        "dashDot",
                                        "mediumDashDot",
                                        "dashDotDot",
                                        "mediumDashDotDot",
                                        "slantDashDot"};
    return names[int(l)];
  }
  // 0x336699 gives "FF336699": six hex digits, zero-padded, with an opaque alpha byte in front.
  static QString Argb(Rgb rgb) {
    return QStringLiteral("FF%1").arg(rgb, 6, 16, QChar(u'0')).toUpper();
  }

  // Appends an element to a list (fonts, fills, ...) and returns its index.
  int append(const char* list, const std::function<void(pugi::xml_node)>& fill) {
    pugi::xml_node parent = Child(root_, list);
    // Without the list nothing is appended and 0 is returned, the index of a list's first entry.
    if (!parent) return 0;
    int count = 0;
    for (pugi::xml_node c : parent.children())
      if (c.type() == pugi::node_element) ++count;
    // The item tag is the list name less its last letter, in the list's prefix.
    const std::string item(list, std::strlen(list) - 1);  // "fonts" -> "font"
    fill(parent.append_child(Tag(parent, item.c_str()).c_str()));
    SetAttr(parent, "count", QString::number(count + 1));
    // The old count is the new element's zero-based index.
    return count;
  }

  int addFont(const Font& f) {
    // Children are appended in the order b, i, strike, u, sz, color, name, charset.
    return append("fonts", [&](pugi::xml_node font) {
      auto add = [&](const char* name) { return font.append_child(Tag(font, name).c_str()); };
      if (f.bold) add("b");
      if (f.italic) add("i");
      if (f.strikeOut) add("strike");
      if (f.underline != Underline::None) {
        static const char* const kinds[] = {"", "single", "double", "singleAccounting",
                                            "doubleAccounting"};
        pugi::xml_node u = add("u");
        // A single underline is written as a bare u element, without val.
        if (f.underline != Underline::Single) SetAttr(u, "val", kinds[int(f.underline)]);
      }
      SetAttr(add("sz"), "val", NumberText(f.size));
      // An automatic colour writes no color child.
      if (f.colour != AutoColour) SetAttr(add("color"), "rgb", Argb(f.colour));
      SetAttr(add("name"), "val", f.name);
      SetAttr(add("charset"), "val", "134");
    });
  }
  int addFill(Rgb rgb) {
    if (rgb == AutoColour) return 0;  // the first fill is "none" in every file
    return append("fills", [&](pugi::xml_node fill) {
      pugi::xml_node p = fill.append_child(Tag(fill, "patternFill").c_str());
      SetAttr(p, "patternType", "solid");
      SetAttr(p.append_child(Tag(fill, "fgColor").c_str()), "rgb", Argb(rgb));
      SetAttr(p.append_child(Tag(fill, "bgColor").c_str()), "indexed", "64");
    });
  }
  // Every side element is written, an empty one for a side without a line, and an empty diagonal
  // follows.
  int addBorder(const Style& s) {
    return append("borders", [&](pugi::xml_node border) {
      auto side = [&](const char* name, const Border& b) {
        pugi::xml_node n = border.append_child(Tag(border, name).c_str());
        if (b.line == LineStyle::None) return;
        SetAttr(n, "style", LineName(b.line));
        pugi::xml_node c = n.append_child(Tag(border, "color").c_str());
        // An automatic side colour is written as indexed 64.
        if (b.colour == AutoColour)
          SetAttr(c, "indexed", "64");
        else
          SetAttr(c, "rgb", Argb(b.colour));
      };
      side("left", s.left);
      side("right", s.right);
      side("top", s.top);
      side("bottom", s.bottom);
      border.append_child(Tag(border, "diagonal").c_str());
    });
  }
  // Gives 0 for General in any case, then a built-in id from 1 to 49 whose code matches, then an
  // existing custom format with exactly this code, and only then adds one.
  int numberFormatId(const QString& code) {
    if (code.compare(u"General", Qt::CaseInsensitive) == 0) return 0;
    for (int id = 1; id < 50; ++id)
      if (BuiltinNumberFormat(id) == code) return id;
    pugi::xml_node formats = Child(root_, "numFmts");
    // Custom ids start at 164 and a new one takes one more than the largest found: with 164 and
    // 170 present, a new code gets 171.
    int next = 164;
    if (formats)
      for (pugi::xml_node f : formats.children()) {
        if (f.type() != pugi::node_element) continue;
        const int id = f.attribute("numFmtId").as_int();
        if (QString::fromUtf8(f.attribute("formatCode").value()) == code) return id;
        next = std::max(next, id + 1);
      }
    // numFmts is created as the first child of styleSheet, where the schema puts it.
    if (!formats) formats = root_.prepend_child(Tag(root_, "numFmts").c_str());
    pugi::xml_node f = formats.append_child(Tag(formats, "numFmt").c_str());
    SetAttr(f, "numFmtId", QString::number(next));
    SetAttr(f, "formatCode", code);
    int count = 0;
    for (pugi::xml_node c : formats.children())
      if (c.type() == pugi::node_element) ++count;
    // count is recounted from the list's element children rather than incremented.
    SetAttr(formats, "count", QString::number(count));
    return next;
  }

  const Workbook& before_;
  const Workbook& after_;
  pugi::xml_document doc_;
  pugi::xml_node root_;
  // Maps (baseXf, wanted model style) to the index of the xf appended for it.
  std::map<std::tuple<int, int>, int> made_;
  bool changed_ = false;
};

// ---- shared strings ----

class SharedStrings {
 public:
  bool load(const QByteArray& data) {
    // Every si element counts towards the index, rich text included, so the indices kept for plain
    // strings are the ones the sheets use.
    if (!Parse(data, doc_) || !(root_ = Child(doc_, "sst"))) return false;
    int i = 0;
    for (pugi::xml_node si : root_.children()) {
      if (si.type() != pugi::node_element) continue;
      // Only plain strings are reused; rich text stays the cells' own.
      pugi::xml_node t = Child(si, "t");
      bool plain = t && !Child(si, "r");
      // For duplicate texts emplace keeps the first index.
      if (plain) index_.emplace(QString::fromUtf8(t.text().get()), i);
      ++i;
    }
    count_ = i;
    return true;
  }
  int indexOf(const QString& text) {
    // Each call is one more cell pointing into the table, whether the text was found or added.
    ++references_;
    if (auto it = index_.find(text); it != index_.end()) return it->second;
    pugi::xml_node si = root_.append_child(Tag(root_, "si").c_str());
    pugi::xml_node t = si.append_child(Tag(root_, "t").c_str());
    // Leading or trailing whitespace gets xml:space="preserve" so it survives reading.
    if (text != text.trimmed()) SetAttr(t, "xml:space", "preserve");
    t.text().set(text.toUtf8().constData());
    index_.emplace(text, count_);
    changed_ = true;
    // The new si is last, so its index is the old count.
    return count_++;
  }
  bool changed() const { return changed_; }
  QByteArray bytes() {
    // uniqueCount becomes the number of si entries; count, only when the file had one, is raised
    // by the references handed out during this edit.
    SetAttr(root_, "uniqueCount", QString::number(count_));
    if (auto c = root_.attribute("count"))
      c.set_value(QString::number(c.as_int() + references_).toUtf8().constData());
    return Serialize(doc_);
  }

 private:
  pugi::xml_document doc_;
  pugi::xml_node root_;
  std::map<QString, int> index_;
  int count_ = 0;
  int references_ = 0;
  bool changed_ = false;
};

// ---- one sheet ----

// Stands in the serialized sheet where the streamed rows go.
constexpr const char* kStreamMark = "streamed rows";

// Escapes only &, < and >, copying the text between them in runs; this suits element text.
void AppendEscaped(QByteArray& out, const QByteArray& text) {
  const char* from = text.constData();
  const char* const end = from + text.size();
  for (const char* p = from; p != end; ++p) {
    const char* entity = *p == '&' ? "&amp;" : *p == '<' ? "&lt;" : *p == '>' ? "&gt;" : nullptr;
    if (!entity) continue;
    out.append(from, p - from);
    out += entity;
    from = p + 1;
  }
  out.append(from, end - from);
}

// The state of one sheet's edit: the sheet as read and as wanted, the workbook-wide styles, the
// string table or none, and whether a formula was dropped.
struct SheetEdit {
  const Sheet& before;
  const Sheet& after;
  Styles& styles;
  SharedStrings* strings;  // null: texts go inline
  // Set by writeCell whenever a cell loses the f element it had, including when a new formula
  // replaces it.
  bool formulaRemoved = false;
};

// The zero-based column of a reference from its leading letters, case-insensitive and at most
// four: "AB12" gives 1*26+2-1 = 27, "a1" gives 0, a reference with no leading letter gives -1.
int ColumnOf(const char* ref) {
  int column = 0, letters = 0;
  for (; *ref && letters < 4; ++ref, ++letters) {
    const char c = *ref >= 'a' && *ref <= 'z' ? char(*ref - 'a' + 'A') : *ref;
    if (c < 'A' || c > 'Z') break;
    column = column * 26 + (c - 'A' + 1);
  }
  return letters ? column - 1 : -1;
}

class SheetXml {
 public:
  explicit SheetXml(SheetEdit& edit) : e_(edit) {}

  // Fails without a worksheet root or a sheetData child.
  bool load(const QByteArray& data) {
    if (!Parse(data, doc_) || !(root_ = Child(doc_, "worksheet"))) return false;
    data_ = Child(root_, "sheetData");
    if (!data_) return false;
    int next = 0;
    for (pugi::xml_node r : data_.children()) {
      if (r.type() != pugi::node_element || std::strcmp(LocalName(r), "row") != 0) continue;
      // Row numbers in the file are one-based; a row without r follows the previous row (after
      // r="3" it becomes index 3) and gets r written, so rowNode and cellNode can rely on it.
      const int row = r.attribute("r") ? r.attribute("r").as_int() - 1 : next;
      next = row + 1;
      if (!r.attribute("r")) SetAttr(r, "r", QString::number(row + 1));
      // A later row with the same number replaces the earlier one in rows_.
      rows_[row] = r;
    }
    // A missing cols element gives no children, so no column formats are recorded.
    for (pugi::xml_node c : Child(root_, "cols").children()) {
      if (c.type() != pugi::node_element) continue;
      // min and max are one-based and inclusive; a missing bound counts as 1 and a missing style
      // as format 0.
      columnXfs_.push_back({c.attribute("min").as_int(1) - 1, c.attribute("max").as_int(1) - 1,
                            c.attribute("style").as_int(0)});
    }
    return true;
  }
  QByteArray bytes() const { return Serialize(doc_); }

  // Rewrites one cell from the model after, creating its row and cell elements in order when the
  // file lacks them.
  void writeCell(int column, int row) {
    const Cell before = Effective(e_.before, column, row);
    const Cell after = Effective(e_.after, column, row);
    pugi::xml_node r = rowNode(row);
    pugi::xml_node c = cellNode(r, column);

    // The cell's format: the one it had, or the row's or column's for a new cell.
    int baseXf = 0;
    // A cell without s takes the row's format only when the row has customFormat, as true or 1;
    // otherwise the format of the cols range holding its column.
    if (auto s = c.attribute("s"))
      baseXf = s.as_int();
    else if (r.attribute("customFormat").as_bool() || r.attribute("customFormat").as_int())
      baseXf = r.attribute("s").as_int();
    else
      baseXf = columnXf(column);
    // The base format shows before's style for this cell, and xfFor changes only what after's
    // style differs in.
    const int xf = e_.styles.xfFor(baseXf, before.style, after.style);
    // Format 0 stays implicit for a cell that had no s attribute.
    if (xf != 0 || c.attribute("s")) SetAttr(c, "s", QString::number(xf));

    pugi::xml_node f = Child(c, "f");
    // The existing f element, attributes included, is kept only when the formula text is
    // unchanged; its cached value is replaced below.
    const bool keepFormula = f && after.isFormula() && after.formula == before.formula;
    if (!keepFormula) {
      if (f) e_.formulaRemoved = true;
      while (pugi::xml_node child = c.first_child()) c.remove_child(child);
      f = {};
      if (after.isFormula()) {
        f = c.append_child(Tag(c, "f").c_str());
        f.text().set(after.formula.toUtf8().constData());
      }
    } else {
      for (const char* stale : {"v", "is"})
        if (pugi::xml_node n = Child(c, stale)) c.remove_child(n);
    }
    // The type is cleared and set again below, so a cell that became a number carries none.
    c.remove_attribute("t");
    auto value = [&](const QString& text) {
      // v follows f when there is one, the order the schema requires.
      pugi::xml_node v =
          f ? c.insert_child_after(Tag(c, "v").c_str(), f) : c.append_child(Tag(c, "v").c_str());
      v.text().set(text.toUtf8().constData());
    };
    switch (after.type) {
      case ValueType::Empty:
        break;
      case ValueType::Number:
        value(NumberText(after.number));
        break;
      case ValueType::Boolean:
        SetAttr(c, "t", "b");
        // Booleans are held in number: any nonzero value is written as 1.
        value(after.number != 0 ? QStringLiteral("1") : QStringLiteral("0"));
        break;
      case ValueType::Error:
        SetAttr(c, "t", "e");
        value(after.text);
        break;
      case ValueType::Text:
        // A formula's text result is written as t="str" with the text in v, never through the
        // shared-string table.
        if (after.isFormula()) {
          SetAttr(c, "t", "str");
          value(after.text);
        } else if (e_.strings) {
          SetAttr(c, "t", "s");
          // SheetEdit.strings is null when the package has no readable table, and the text then
          // goes inline.
          value(QString::number(e_.strings->indexOf(after.text)));
        } else {
          SetAttr(c, "t", "inlineStr");
          pugi::xml_node t = c.append_child(Tag(c, "is").c_str()).append_child(Tag(c, "t").c_str());
          if (after.text != after.text.trimmed()) SetAttr(t, "xml:space", "preserve");
          t.text().set(after.text.toUtf8().constData());
        }
        break;
    }
    // Every written cell widens the used range that fixDimension later merges into the dimension
    // element.
    extent(column, row);
  }

  // A height sets ht and customHeight; no height removes both, leaving the row's other attributes.
  void setHeight(int row, std::optional<double> height) {
    pugi::xml_node r = rowNode(row);
    if (height) {
      SetAttr(r, "ht", NumberText(*height));
      SetAttr(r, "customHeight", "1");
    } else {
      r.remove_attribute("ht");
      r.remove_attribute("customHeight");
    }
  }

  // Replaces the sheet's merged ranges with merges; an empty list removes the mergeCells element.
  void setMerges(const std::vector<Range>& merges) {
    pugi::xml_node list = Child(root_, "mergeCells");
    if (list) {
      while (pugi::xml_node m = list.first_child()) list.remove_child(m);
    } else if (!merges.empty()) {
      // Only created when there is something to put in it, and then at its schema position.
      list = insertInOrder("mergeCells");
    }
    if (!list) return;
    if (merges.empty()) {
      root_.remove_child(list);
      return;
    }
    for (const Range& m : merges) {
      pugi::xml_node n = list.append_child(Tag(list, "mergeCell").c_str());
      // Each merge is written as first and last cell joined by a colon, like "A1:B2".
      SetAttr(n, "ref",
              CellName(m.firstColumn, m.firstRow) + u':' + CellName(m.lastColumn, m.lastRow));
    }
    SetAttr(list, "count", QString::number(merges.size()));
  }

  // Rewrites formulas of shared groups whose first cell is written as each
  // cell's own formula, so no cell depends on a master that is gone.
  void unshareGroupsOf(const std::set<std::pair<int, int>>& written) {
    // broken collects the si values of shared groups whose master, the cell carrying ref, is in
    // written.
    std::set<std::string> broken;
    for (const auto& [row, r] : rows_)
      for (pugi::xml_node c : r.children()) {
        pugi::xml_node f = Child(c, "f");
        // Only a group's master carries ref; its other members have t="shared" and si only.
        if (!f || std::strcmp(f.attribute("t").value(), "shared") != 0 || !f.attribute("ref"))
          continue;
        const int column = ColumnOf(c.attribute("r").value());
        // written holds (row, column) pairs, in the same order as the rows_ keys.
        if (written.count({row, column})) broken.insert(f.attribute("si").value());
      }
    if (broken.empty()) return;
    for (const auto& [row, r] : rows_)
      for (pugi::xml_node c : r.children()) {
        pugi::xml_node f = Child(c, "f");
        // Every member of a broken group, master included, gets its formula from the model as
        // read, with t, si and ref removed; a cell with no model cell is left with an empty
        // formula.
        if (!f || std::strcmp(f.attribute("t").value(), "shared") != 0 ||
            !broken.count(f.attribute("si").value()))
          continue;
        const int column = ColumnOf(c.attribute("r").value());
        const Cell* model = e_.before.cell(column, row);
        f.remove_attribute("t");
        f.remove_attribute("si");
        f.remove_attribute("ref");
        f.text().set(model ? model->formula.toUtf8().constData() : "");
      }
  }

  // Marks the place of the streamed rows: before the first row below them.
  // Rows of the file among them that carry no cell (a height, a format) give
  // way; false when one carries cells.
  bool placeStream(int first, int count, int columns) {
    // With first 10 and count 5, rows 10 to 14 are looked at; any of them with an element child, a
    // cell or other, refuses the place.
    std::vector<int> inside;
    for (auto it = rows_.lower_bound(first); it != rows_.end() && it->first < first + count; ++it) {
      for (pugi::xml_node c : it->second.children())
        if (c.type() == pugi::node_element) return false;
      inside.push_back(it->first);
    }
    for (int r : inside) {
      // The empty rows in the range are removed so the streamed rows do not repeat their numbers.
      data_.remove_child(rows_[r]);
      rows_.erase(r);
    }
    auto next = rows_.lower_bound(first);
    // After the removal, the first row at or after first is the first row below the range; the
    // mark goes before it, or at the end of sheetData.
    pugi::xml_node mark = next == rows_.end()
                              ? data_.append_child(pugi::node_comment)
                              : data_.insert_child_before(pugi::node_comment, next->second);
    mark.set_value(kStreamMark);
    // The used range grows to the stream's corner cells, columns 0 to columns - 1.
    if (count > 0 && columns > 0) {
      extent(0, first);
      extent(columns - 1, first + count - 1);
    }
    return true;
  }

  // The serialized sheet with the streamed rows in place of the mark.
  std::optional<QByteArray> bytesWithStream(const StreamedRows& streamed) {
    // Serialize writes the comment raw as <!--streamed rows-->, so the mark is found as that exact
    // text.
    const QByteArray whole = bytes();
    const QByteArray mark = QByteArray("<!--") + kStreamMark + "-->";
    const qsizetype at = whole.indexOf(mark);
    // No mark found gives no result.
    if (at < 0) return std::nullopt;
    const auto tag = [this](const char* local) { return QByteArray(Tag(data_, local).c_str()); };
    const QByteArray rowTag = tag("row"), cellTag = tag("c");
    // The inline-string tags use sheetData's prefix like the row and cell tags; the opening of t
    // is left unclosed so xml:space can be added.
    const QByteArray inlineTags = '<' + tag("is") + "><" + tag("t");
    const QByteArray inlineEnd = "</" + tag("t") + "></" + tag("is") + '>';
    QByteArray out;
    // An estimate of 640 bytes a row on top of the serialized sheet, to keep the appends from
    // reallocating often.
    out.reserve(whole.size() + qsizetype(streamed.count) * 64 * 10);
    out.append(whole.constData(), at);
    QByteArray heightAttrs;
    // Every streamed row takes the same optional height.
    if (streamed.height)
      heightAttrs = " ht=\"" + NumberText(*streamed.height).toUtf8() + "\" customHeight=\"1\"";
    // Per column its cell's opening ("<c r=\"A") and per (column, style) the
    // format attribute, made once: the rows are the bulk of a large export.
    std::vector<QByteArray> opening;
    std::map<std::pair<int, int>, QByteArray> formats;  // (column, model style) -> ` s="n"`
    std::vector<std::pair<int, Cell>> cells;
    char number[64];
    for (int i = 0; i < streamed.count; ++i) {
      const int row = streamed.firstRow + i;
      const QByteArray r = QByteArray::number(row + 1);
      out += '<';
      out += rowTag;
      out += " r=\"";
      out += r;
      out += '"';
      out += heightAttrs;
      out += '>';
      cells.clear();
      // The callback fills cells with (column, cell) pairs for stream row i; cells is cleared
      // first so it holds only that row.
      streamed.row(i, cells);
      for (const auto& [column, cell] : cells) {
        // opening grows to the highest column seen, and each entry is built on first use.
        if (column >= int(opening.size())) opening.resize(std::size_t(column) + 1);
        QByteArray& open = opening[std::size_t(column)];
        if (open.isEmpty()) open = '<' + cellTag + " r=\"" + ColumnLetters(column).toLatin1();
        auto format = formats.find({column, cell.style});
        if (format == formats.end()) {
          // The base is the column's format with the style the sheet had at the stream's first
          // row; the result is looked up once per (column, style).
          const int xf = e_.styles.xfFor(
              columnXf(column), e_.before.cellStyle(column, streamed.firstRow), cell.style);
          format = formats
                       .emplace(std::make_pair(column, cell.style),
                                xf ? " s=\"" + QByteArray::number(xf) + '"' : QByteArray())
                       .first;
        }
        out += open;
        out += r;
        out += '"';
        out += format->second;
        switch (cell.type) {
          case ValueType::Number: {
            // to_chars without a format gives the shortest text that reads back the same value; 64
            // chars hold any double.
            const auto written = std::to_chars(number, number + sizeof number, cell.number);
            out += "><v>";
            out.append(number, written.ptr - number);
            out += "</v></";
            out += cellTag;
            out += '>';
            break;
          }
          case ValueType::Text: {
            // XmlCharacters is applied before escaping; whitespace at either end adds
            // xml:space="preserve" to the t element.
            const QString text = XmlCharacters(cell.text);
            out += " t=\"inlineStr\">";
            out += inlineTags;
            if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
              out += " xml:space=\"preserve\"";
            out += '>';
            AppendEscaped(out, text.toUtf8());
            out += inlineEnd;
            out += "</";
            out += cellTag;
            out += '>';
            break;
          }
          // Every other type, booleans and errors included, gives an empty cell holding only its
          // reference and format.
          default:
            out += "/>";
            break;
        }
      }
      out += "</";
      out += rowTag;
      out += '>';
    }
    // The rest of the serialized sheet after the mark follows the rows unchanged.
    out.append(whole.constData() + at + mark.size(), whole.size() - at - mark.size());
    return out;
  }

  void fixDimension() {
    // Nothing was written, so the dimension stays as the file had it.
    if (!grown_) return;
    pugi::xml_node d = Child(root_, "dimension");
    if (!d) return;
    // A single-cell ref such as "B2" has one part, taken as both first and last.
    const QStringList ends = QString::fromUtf8(d.attribute("ref").value()).split(u':');
    auto first = ParseCellRef(ends.value(0));
    auto last = ParseCellRef(ends.value(ends.size() - 1));
    // A ref that does not parse is left as it was.
    if (!first || !last) return;
    // The union of the old range and the written cells: old A1:C10 with a write at E12 gives
    // A1:E12.
    Range r{std::min(first->column, used_.firstColumn), std::min(first->row, used_.firstRow),
            std::max(last->column, used_.lastColumn), std::max(last->row, used_.lastRow)};
    SetAttr(d, "ref",
            CellName(r.firstColumn, r.firstRow) + u':' + CellName(r.lastColumn, r.lastRow));
  }

 private:
  // The first cols range holding the column wins; a column in none has format 0.
  int columnXf(int column) const {
    for (const auto& c : columnXfs_)
      if (column >= c.first && column <= c.last) return c.xf;
    return 0;
  }

  void extent(int column, int row) {
    if (!grown_) {
      used_ = {column, row, column, row};
      grown_ = true;
      return;
    }
    used_ = {std::min(used_.firstColumn, column), std::min(used_.firstRow, row),
             std::max(used_.lastColumn, column), std::max(used_.lastRow, row)};
  }

  // Keeps sheetData in ascending row order: a new row goes before the first higher one, or last.
  pugi::xml_node rowNode(int row) {
    if (auto it = rows_.find(row); it != rows_.end()) return it->second;
    auto next = rows_.upper_bound(row);
    pugi::xml_node r = next == rows_.end()
                           ? data_.append_child(Tag(data_, "row").c_str())
                           : data_.insert_child_before(Tag(data_, "row").c_str(), next->second);
    SetAttr(r, "r", QString::number(row + 1));
    rows_[row] = r;
    return r;
  }

  // Scans the row's cells in order; one without r takes the column after the previous and gets r
  // written, and a new cell goes before the first one of a higher column, keeping the row sorted.
  pugi::xml_node cellNode(pugi::xml_node r, int column) {
    int next = 0;
    pugi::xml_node after;
    for (pugi::xml_node c : r.children()) {
      if (c.type() != pugi::node_element || std::strcmp(LocalName(c), "c") != 0) continue;
      const int k = c.attribute("r") ? ColumnOf(c.attribute("r").value()) : next;
      next = k + 1;
      if (!c.attribute("r")) SetAttr(c, "r", CellName(k, r.attribute("r").as_int() - 1));
      if (k == column) return c;
      if (k > column) {
        after = c;
        break;
      }
    }
    pugi::xml_node c = after ? r.insert_child_before(Tag(r, "c").c_str(), after)
                             : r.append_child(Tag(r, "c").c_str());
    SetAttr(c, "r", CellName(column, r.attribute("r").as_int() - 1));
    // A row's column span is a hint; widen it to the new cell.
    if (pugi::xml_attribute spans = r.attribute("spans")) {
      // Columns in spans are one-based: "2:5" with a new cell in column A (index 0) becomes "1:5";
      // spans not of the form low:high is left alone.
      const QStringList ends = QString::fromUtf8(spans.value()).split(u':');
      if (ends.size() == 2) {
        const int low = std::min(ends[0].toInt(), column + 1);
        const int high = std::max(ends[1].toInt(), column + 1);
        spans.set_value(QStringLiteral("%1:%2").arg(low).arg(high).toUtf8().constData());
      }
    }
    return c;
  }

  // A new child of the worksheet at its place in the schema's order.
  pugi::xml_node insertInOrder(const char* local) {
    static const char* const order[] = {"sheetPr",
                                        "dimension",
                                        "sheetViews",
                                        "sheetFormatPr",
                                        "cols",
                                        "sheetData",
                                        "sheetCalcPr",
                                        "sheetProtection",
                                        "protectedRanges",
                                        "scenarios",
                                        "autoFilter",
                                        "sortState",
                                        "dataConsolidate",
                                        "customSheetViews",
                                        "mergeCells",
                                        "phoneticPr",
                                        "conditionalFormatting",
                                        "dataValidations",
                                        "hyperlinks",
                                        "printOptions",
                                        "pageMargins",
                                        "pageSetup",
                                        "headerFooter",
                                        "rowBreaks",
                                        "colBreaks",
                                        "customProperties",
                                        "cellWatches",
                                        "ignoredErrors",
                                        "smartTags",
                                        "drawing",
                                        "legacyDrawing",
                                        "legacyDrawingHF",
                                        "picture",
                                        "oleObjects",
                                        "controls",
                                        "webPublishItems",
                                        "tableParts",
                                        "extLst"};
    // A name missing from the list keeps rank 0 and goes in after any sheetPr.
    int rank = 0;
    for (int i = 0; i < int(std::size(order)); ++i)
      if (std::strcmp(order[i], local) == 0) rank = i;
    // Children not in the list rank after every listed name, so a new element is placed before
    // them too.
    auto rankOf = [&](const pugi::xml_node& n) {
      for (int i = 0; i < int(std::size(order)); ++i)
        if (std::strcmp(order[i], LocalName(n)) == 0) return i;
      return int(std::size(order));
    };
    // The new element goes before the first child ranked after it, keeping the children in schema
    // order.
    for (pugi::xml_node c : root_.children())
      if (c.type() == pugi::node_element && rankOf(c) > rank)
        return root_.insert_child_before(Tag(root_, local).c_str(), c);
    return root_.append_child(Tag(root_, local).c_str());
  }

  struct ColumnXf {
    int first, last, xf;
  };
  SheetEdit& e_;
  pugi::xml_document doc_;
  pugi::xml_node root_, data_;
  // Row elements by zero-based row number; rowNode and placeStream keep it in step with sheetData.
  std::map<int, pugi::xml_node> rows_;
  std::vector<ColumnXf> columnXfs_;
  // used_ means something only once grown_ is set.
  Range used_;
  bool grown_ = false;
};

// Removes a part and what points at it: its content-type override and the workbook's relationship.
void DropPart(std::vector<Entry>& entries, const QString& part, const QString& bookPart) {
  // Entry names are matched exactly, case included.
  auto find = [&](const QString& name) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const Entry& e) { return e.name == name; });
  };
  if (auto it = find(part); it != entries.end()) entries.erase(it);
  // Parses one entry, removes each item element under parent whose attr equals value, and writes
  // the entry back; a missing or unparsable entry is left alone.
  auto edit = [&](const QString& name, const char* parent, const char* item, const char* attr,
                  const QString& value) {
    auto it = find(name);
    pugi::xml_document doc;
    if (it == entries.end() || !Parse(it->data, doc)) return;
    pugi::xml_node list = Child(doc, parent);
    // next is taken before any removal, so the walk carries on from the right sibling.
    for (pugi::xml_node n = list.first_child(); n;) {
      pugi::xml_node next = n.next_sibling();
      if (n.type() == pugi::node_element && std::strcmp(LocalName(n), item) == 0 &&
          QString::fromUtf8(n.attribute(attr).value()) == value)
        list.remove_child(n);
      n = next;
    }
    it->data = Serialize(doc);
  };
  // Content-type overrides name parts with a leading slash.
  edit(QStringLiteral("[Content_Types].xml"), "Types", "Override", "PartName", u'/' + part);
  pugi::xml_document rels;
  auto it = find(RelsName(bookPart));
  if (it == entries.end() || !Parse(it->data, rels)) return;
  // Only the first relationship resolving to the part is removed.
  for (pugi::xml_node r : Child(rels, "Relationships").children())
    if (ResolveTarget(bookPart, QString::fromUtf8(r.attribute("Target").value())) == part) {
      edit(RelsName(bookPart), "Relationships", "Relationship", "Id",
           QString::fromUtf8(r.attribute("Id").value()));
      break;
    }
}

// The workbook asks for a full recalculation when it is opened, for whatever
// the program could not evaluate.
bool AskFullCalculation(pugi::xml_document& book) {
  pugi::xml_node root = Child(book, "workbook");
  if (!root) return false;
  pugi::xml_node calc = Child(root, "calcPr");
  if (!calc) {
    // calcPr comes before these workbook children in the schema, so it goes before the first of
    // them present, or last.
    static const char* const before[] = {"oleSize",        "customWorkbookViews", "pivotCaches",
                                         "smartTagPr",     "smartTagTypes",       "webPublishing",
                                         "fileRecoveryPr", "webPublishObjects",   "extLst"};
    pugi::xml_node next;
    for (pugi::xml_node c : root.children()) {
      if (c.type() != pugi::node_element) continue;
      for (const char* name : before)
        if (std::strcmp(LocalName(c), name) == 0) next = next ? next : c;
    }
    const std::string tag = Tag(root, "calcPr");
    calc = next ? root.insert_child_before(tag.c_str(), next) : root.append_child(tag.c_str());
  }
  // False means nothing changed, so the workbook part's bytes are not rewritten.
  if (std::string_view(calc.attribute("fullCalcOnLoad").value()) == "1") return false;
  SetAttr(calc, "fullCalcOnLoad", "1");
  return true;
}

}  // namespace

// Rewrites only what differs between origin.read and book, or gives no bytes, with a reason in why
// when why is given.
std::optional<QByteArray> EditXlsxPackage(const XlsxOrigin& origin, const Workbook& book,
                                          QString* why, const StreamedRows* streamed) {
  auto refuse = [&](const char* reason) -> std::optional<QByteArray> {
    if (why) *why = QString::fromUtf8(reason);
    return std::nullopt;
  };
  const Workbook& before = origin.read;
  if (before.sheetCount() != book.sheetCount()) return refuse("sheets added or removed");
  if (!(before.defaultStyle() == book.defaultStyle())) return refuse("default style changed");
  for (int i = 0; i < book.sheetCount(); ++i) {
    const Sheet &a = before.sheet(i), &b = book.sheet(i);
    if (a.name() != b.name()) return refuse("sheet renamed");
    // A sheet's layout (page, gridlines, default sizes, columns, row formats) must be unchanged;
    // only cell contents, row heights and merges may differ.
    if (!(a.page == b.page) || a.showGridLines != b.showGridLines ||
        a.defaultColumnWidth != b.defaultColumnWidth || a.defaultRowHeight != b.defaultRowHeight ||
        !SameColumns(a, b) || !SameRowFormats(a, b))
      return refuse("sheet layout changed");
  }

  auto entries = ReadEntries(origin.package);
  if (!entries) return refuse("package unreadable");
  // Names are matched ignoring case.
  auto find = [&](const QString& name) -> Entry* {
    for (Entry& e : *entries)
      if (e.name.compare(name, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
  };

  // The parts, found as the reader finds them.
  QString bookPart = QStringLiteral("xl/workbook.xml");
  {
    // The workbook part is the target of the officeDocument relationship, xl/workbook.xml when
    // there is none.
    pugi::xml_document rels;
    if (Entry* e = find(QStringLiteral("_rels/.rels")); e && Parse(e->data, rels))
      for (pugi::xml_node r : Child(rels, "Relationships").children())
        if (QString::fromUtf8(r.attribute("Type").value()).endsWith(u"/officeDocument"))
          bookPart = ResolveTarget(QString(), QString::fromUtf8(r.attribute("Target").value()));
  }
  Entry* bookEntry = find(bookPart);
  pugi::xml_document bookDoc;
  if (!bookEntry || !Parse(bookEntry->data, bookDoc)) return refuse("workbook part unreadable");
  // Maps each relationship id of the workbook to its resolved part name.
  std::map<QString, QString> targets;
  QString stylesPart, stringsPart, chainPart;
  {
    pugi::xml_document rels;
    if (Entry* e = find(RelsName(bookPart)); e && Parse(e->data, rels))
      for (pugi::xml_node r : Child(rels, "Relationships").children()) {
        const QString type = QString::fromUtf8(r.attribute("Type").value());
        const QString target =
            ResolveTarget(bookPart, QString::fromUtf8(r.attribute("Target").value()));
        targets[QString::fromUtf8(r.attribute("Id").value())] = target;
        if (type.endsWith(u"/styles")) stylesPart = target;
        if (type.endsWith(u"/sharedStrings")) stringsPart = target;
        if (type.endsWith(u"/calcChain")) chainPart = target;
      }
  }
  std::vector<QString> sheetParts;  // by model index
  for (pugi::xml_node s : Child(Child(bookDoc, "workbook"), "sheets").children()) {
    if (s.type() != pugi::node_element) continue;
    QString rid;
    for (pugi::xml_attribute a : s.attributes()) {
      const std::string_view name = a.name();
      // The sheet's relationship id is any attribute whose name ends in ":id", so a prefix other
      // than r is found too; the last such attribute wins.
      if (name == "r:id" || (name.size() > 3 && name.substr(name.size() - 3) == ":id"))
        rid = QString::fromUtf8(a.value());
    }
    auto t = targets.find(rid);
    // A sheet whose target is missing from the package is left out, which makes the counts differ
    // and the edit refuse.
    if (t != targets.end() && find(t->second)) sheetParts.push_back(t->second);
  }
  if (int(sheetParts.size()) != book.sheetCount()) return refuse("sheets do not match the package");

  Styles styles(before, book);
  Entry* stylesEntry = stylesPart.isEmpty() ? nullptr : find(stylesPart);
  // Styles are required, as new formats may have to be added there.
  if (!stylesEntry || !styles.load(stylesEntry->data)) return refuse("styles unreadable");
  SharedStrings strings;
  Entry* stringsEntry = stringsPart.isEmpty() ? nullptr : find(stringsPart);
  // Without a readable shared-string table, texts are written inline.
  const bool haveStrings = stringsEntry && strings.load(stringsEntry->data);

  bool formulaRemoved = false;
  for (int i = 0; i < book.sheetCount(); ++i) {
    const Sheet &a = before.sheet(i), &b = book.sheet(i);
    std::vector<std::pair<int, int>> cells;  // (row, column)
    std::set<std::pair<int, int>> newFormulas;
    // Every cell up to the longer of the two rows is compared, model styles included.
    const int rows = std::max(a.rowCount(), b.rowCount());
    for (int row = 0; row < rows; ++row) {
      const int columns = std::max(row < a.rowCount() ? int(a.rowCells(row).size()) : 0,
                                   row < b.rowCount() ? int(b.rowCells(row).size()) : 0);
      for (int column = 0; column < columns; ++column) {
        const Cell x = Effective(a, column, row), y = Effective(b, column, row);
        if (SameCell(x, y)) continue;
        cells.push_back({row, column});
        // Cells whose formula changed; a master among them breaks its shared group.
        if (x.formula != y.formula) newFormulas.insert({row, column});
      }
    }
    std::vector<int> heights;
    {
      std::set<int> rowsWithInfo;
      for (const auto& [r, _] : a.rows()) rowsWithInfo.insert(r);
      for (const auto& [r, _] : b.rows()) rowsWithInfo.insert(r);
      for (int r : rowsWithInfo) {
        auto x = a.rows().find(r);
        auto y = b.rows().find(r);
        // Missing row info counts as no height.
        const auto hx = x == a.rows().end() ? std::nullopt : x->second.height;
        const auto hy = y == b.rows().end() ? std::nullopt : y->second.height;
        if (hx != hy) heights.push_back(r);
      }
    }
    const bool mergesChanged = a.merges() != b.merges();
    const StreamedRows* stream = streamed && streamed->sheet == i ? streamed : nullptr;
    // A sheet with no change keeps its part's bytes exactly.
    if (cells.empty() && heights.empty() && !mergesChanged && !stream) continue;

    Entry* part = find(sheetParts[std::size_t(i)]);
    SheetEdit edit{a, b, styles, haveStrings ? &strings : nullptr};
    SheetXml xml(edit);
    if (!part || !xml.load(part->data)) return refuse("sheet part unreadable");
    // Unsharing runs before writeCell, which would replace a master's f and drop the ref that
    // marks it as master.
    xml.unshareGroupsOf(newFormulas);
    for (const auto& [row, column] : cells) xml.writeCell(column, row);
    for (int r : heights) {
      auto y = b.rows().find(r);
      xml.setHeight(r, y == b.rows().end() ? std::nullopt : y->second.height);
    }
    if (mergesChanged) xml.setMerges(b.merges());
    // The stream is placed after the other edits and before fixDimension, so its extent is counted
    // in the dimension.
    if (stream && !xml.placeStream(stream->firstRow, stream->count, stream->columns))
      return refuse("streamed rows overlap the sheet's cells");
    xml.fixDimension();
    if (stream) {
      // The sheet is the bulk of the package: held once, not once more as the old part.
      part->data.clear();
      auto withRows = xml.bytesWithStream(*stream);
      if (!withRows) return refuse("streamed rows could not be placed");
      part->data = std::move(*withRows);
    } else {
      part->data = xml.bytes();
    }
    formulaRemoved |= edit.formulaRemoved;
  }

  // Styles and strings are shared by every sheet, so they are serialized once, after all sheets
  // are done.
  if (styles.changed()) stylesEntry->data = styles.bytes();
  if (haveStrings && strings.changed()) stringsEntry->data = strings.bytes();
  // The workbook part is re-serialized only when calcPr had to change.
  if (AskFullCalculation(bookDoc)) bookEntry->data = Serialize(bookDoc);
  // The calculation chain lists formula cells; one that lost its formula
  // would make the file need repair.
  if (formulaRemoved && !chainPart.isEmpty()) DropPart(*entries, chainPart, bookPart);

  // packing is passed as the progress tick only when rows are streamed.
  auto bytes = WriteEntries(*entries, streamed ? streamed->packing : std::function<void()>());
  if (!bytes) return refuse("package could not be written");
  return bytes;
}

namespace {

bool WriteWhole(const QByteArray& bytes, const QString& path, QString* error) {
  // QSaveFile writes a temporary file and replaces path only on commit, so a failed save leaves
  // the existing file in place.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    // The message names the path in native separators.
    if (error)
      *error = QStringLiteral("无法保存工作簿“%1”：%2")
                   .arg(QDir::toNativeSeparators(path),
                        QStringLiteral("文件可能正被其他程序打开，或所在文件夹不可写"));
    return false;
  }
  return true;
}

// The workbook written as it stands, read back as an origin, and edited with
// the rows: one way of streaming for new workbooks and templates alike.
bool SaveNewWithRows(const Workbook& book, const QString& path, const StreamedRows& streamed,
                     QString* error) {
  const QFileInfo target(path);
  // The temporary workbook sits beside the target, named ".~" plus the file name plus ".head".
  const QString head =
      target.absolutePath() + QStringLiteral("/.~") + target.fileName() + QStringLiteral(".head");
  if (!WriteXlsx(book, head, error)) return false;
  ReadWithOrigin read = ReadWorkbookKeepingOrigin(head);
  // The temporary file is removed whether reading it back succeeded or not.
  QFile::remove(head);
  if (!read.ok() || !read.origin) {
    if (error) *error = read.error;
    return false;
  }
  // The streamed cells name styles of book; the file read back numbers its own.
  Workbook after = read.origin->read;
  std::map<int, int> styles;
  StreamedRows mapped = streamed;
  // Each style of book used by a streamed cell is added to after once, on first use, and cached in
  // styles; the wrapper refers to streamed, styles and after by reference and runs only inside
  // EditXlsxPackage below.
  mapped.row = [&](int i, std::vector<std::pair<int, Cell>>& cells) {
    streamed.row(i, cells);
    for (auto& [column, cell] : cells) {
      auto it = styles.find(cell.style);
      if (it == styles.end())
        it = styles.emplace(cell.style, after.addStyle(book.style(cell.style))).first;
      cell.style = it->second;
    }
  };
  QString why;
  const auto bytes = EditXlsxPackage(*read.origin, after, &why, &mapped);
  if (!bytes) {
    if (error)
      *error = QStringLiteral("无法保存工作簿“%1”：%2").arg(QDir::toNativeSeparators(path), why);
    return false;
  }
  return WriteWhole(*bytes, path, error);
}

}  // namespace

bool SaveWorkbook(const Workbook& book, const QString& path, const XlsxOrigin* origin,
                  QString* error, const StreamedRows* streamed) {
  // Without an origin, streamed rows take the write-then-edit path, and a plain workbook goes
  // straight to WriteXlsx.
  if (!origin && streamed) return SaveNewWithRows(book, path, *streamed, error);
  if (!origin) return WriteXlsx(book, path, error);
  // The edit's reason is not asked for here; any refusal falls back to writing anew.
  const auto bytes = EditXlsxPackage(*origin, book, nullptr, streamed);
  if (!bytes) {
    // A workbook the edit cannot carry is written anew, its rows streamed into that.
    if (streamed) return SaveNewWithRows(book, path, *streamed, error);
    return WriteXlsx(book, path, error);
  }
  return WriteWhole(*bytes, path, error);
}

ReadWithOrigin ReadWorkbookKeepingOrigin(const QString& path) {
  ReadWithOrigin out;
  QFile file(path);
  QByteArray bytes;
  // A file over 1 GiB, or one that cannot be opened, leaves bytes empty.
  if (file.open(QIODevice::ReadOnly) && file.size() <= (qint64(1) << 30)) bytes = file.readAll();
  // Files that cannot be read, or are empty, get the reader's own message.
  ReadResult read = bytes.isEmpty() ? ReadWorkbook(path) : ReadWorkbookBytes(bytes);
  if (!read.ok()) {
    out.error = bytes.isEmpty()
                    ? read.error
                    : QStringLiteral("“%1”：%2").arg(QDir::toNativeSeparators(path), read.error);
    return out;
  }
  // Only a zip package, starting with "PK", gets an origin to edit later; any other workbook read
  // gives just the model.
  if (bytes.startsWith("PK")) out.origin = XlsxOrigin{bytes, read.workbook};
  out.workbook = std::move(read.workbook);
  return out;
}

}  // namespace workbook
