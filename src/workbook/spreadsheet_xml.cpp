// Builds the XML workbook text of a grid. The file layout, the style ids and the
// style bodies are fixed byte for byte; all working state (style lists, covered
// cells) lives in one SpreadsheetXmlBuilder per export.
#include "workbook/spreadsheet_xml.h"

#include <QBuffer>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "workbook/file_text.h"

namespace workbook {

namespace {

using grid::Colour;
using grid::GridModel;

const QString kEol = QStringLiteral("\r\n");

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Characters XML cannot carry are left out: one of them would make the whole
// file unreadable.
QString EscapeText(const QString& raw) {
  QString text = XmlCharacters(raw);
  text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  return text;
}

QString EscapeAttribute(const QString& text) {
  return EscapeText(text).replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

// Sizes become whole or half points: v is written with one decimal and its
// last digit picks the half point. Writing v with one decimal rounds half up,
// so a size ending in .25 points (pixel counts leaving 3 when divided by 4)
// becomes the next half point and one ending in .75 the next whole point:
// every size goes to its nearest half point, ties upwards.
QString HalfPointsText(float v) {
  const bool negative = v < 0;
  const long long tenths = static_cast<long long>(std::floor(std::fabs(double(v)) * 10.0 + 0.5));
  const QString sign = negative ? QStringLiteral("-") : QString();
  const long long whole = tenths / 10;
  const int digit = int(tenths % 10);
  if (digit <= 2) return Quoted(sign + QString::number(whole));
  if (digit <= 7) return Quoted(sign + QString::number(whole) + QLatin1String(".5"));
  return Quoted(QString::number(negative ? -whole + 1 : whole + 1));
}

// A text the file may carry as Number data: IsPlainNumber with at least one
// digit and at most one point. A lone "-" or "1.2.3" would make Excel refuse
// the whole file, so such texts are written as strings; so are texts of more
// digits than a number keeps (a bank account would lose its last digits).
bool IsNumberData(const QString& text) {
  if (!IsPlainNumber(text)) return false;
  return text.count(QLatin1Char('.')) <= 1 &&
         std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.isDigit(); }) &&
         SignificantDigits(text) <= kNumberDigits;
}

QString CellDataXml(const QString& text) {
  if (IsNumberData(text)) return QLatin1String("Number\">") + text;
  return QLatin1String("String\">") + EscapeText(text);
}

// What a cell's style is made from: cells of one look share a style, and
// most cells are settled by this key without building the style's body.
struct StyleKey {
  int align, borders, fontSize, fontStyle;
  Colour text, interior;
  QString numberFormat, fontName;
  bool operator==(const StyleKey&) const = default;
};

size_t qHash(const StyleKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.align, k.borders, k.fontSize, k.fontStyle, k.text, k.interior,
                    k.numberFormat, k.fontName);
}

class SpreadsheetXmlBuilder {
 public:
  explicit SpreadsheetXmlBuilder(const GridModel& grid)
      : grid_(grid), rows_(grid.rowCount()), columns_(grid.columnCount()) {
    plain_.push_back({Quoted(QStringLiteral("Default")), DefaultStyleBody()});
    plain_.push_back({Quoted(QStringLiteral("s21")), QStringLiteral("  <Style ss:ID=\"s21\">") +
                                                         kEol + QStringLiteral("   <Borders/>") +
                                                         kEol + QStringLiteral("  </Style>") +
                                                         kEol});
    covered_.assign(std::size_t(rows_) * std::size_t(columns_), false);
  }

  // Every cell's style is settled first, so that the styles section, which
  // comes first in the file, is known before the rows are written; then the
  // file is written front to back, a row at a time, without holding it whole.
  bool write(const QString& worksheetName, QIODevice& out, const Progress& progress) {
    const int steps = 2 * rows_;
    styleOf_.assign(std::size_t(rows_) * std::size_t(columns_), 0);
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < columns_; ++c) settle(r, c);
      if (progress) progress(r + 1, steps);
    }

    QString text = Header() + stylesSection();
    text += QStringLiteral(" <Worksheet ss:Name=\"") + EscapeAttribute(worksheetName) +
            QStringLiteral("\">") + kEol;
    text += QStringLiteral(
                "  <Table ss:ExpandedColumnCount=\"%1\" ss:ExpandedRowCount=\"%2\" "
                "x:FullColumns=\"1\"")
                .arg(columns_ + 1)
                .arg(rows_ + 1) +
            kEol;
    text += QStringLiteral("   x:FullRows=\"1\" ss:DefaultColumnWidth=") +
            PointsText(grid_.defaultColumnWidth()) + QStringLiteral(" ss:DefaultRowHeight=") +
            PointsText(grid_.defaultRowHeight()) + QStringLiteral(">") + kEol;
    text += QStringLiteral("   <Column ss:AutoFitWidth=\"0\" ss:Width=\"10\"/>") + kEol;
    for (int c = 0; c < columns_; ++c)
      text += QStringLiteral("   <Column ss:AutoFitWidth=\"0\" ss:Width=") +
              PointsText(grid_.columnWidth(c)) + QStringLiteral("/>") + kEol;
    const QString marginCell = QStringLiteral("    <Cell ss:StyleID=\"s21\"/>") + kEol;
    text += QStringLiteral("   <Row ss:AutoFitHeight=\"0\" ss:Height=\"10\">") + kEol;
    for (int c = 0; c <= columns_; ++c) text += marginCell;
    text += QStringLiteral("   </Row>") + kEol;
    // Written in pieces of some rows: few writes, little held.
    auto flush = [&] {
      const QByteArray utf8 = text.toUtf8();
      text.clear();
      return out.write(utf8) == utf8.size();
    };
    for (int r = 0; r < rows_; ++r) {
      text += QStringLiteral("   <Row ss:AutoFitHeight=\"0\" ss:Height=") +
              PointsText(grid_.rowHeight(r)) + QStringLiteral(">") + kEol;
      text += marginCell;
      for (int c = 0; c < columns_; ++c) appendCell(text, r, c);
      text += QStringLiteral("   </Row>") + kEol;
      if (text.size() > (1 << 20) && !flush()) return false;
      if (progress) progress(rows_ + r + 1, steps);
    }
    text += QStringLiteral("  </Table>") + kEol + Trailer();
    return flush();
  }

 private:
  struct Style {
    QString id;  // with its double quotes
    QString body;
  };

  // The document's header and trailer: the frame around styles and table.
  static QString Header() {
    const char* lines[] = {
        "<?xml version=\"1.0\"?>",
        "<?mso-application progid=\"Excel.Sheet\"?>",
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"",
        " xmlns:o=\"urn:schemas-microsoft-com:office:office\"",
        " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"",
        " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"",
        " xmlns:html=\"http://www.w3.org/TR/REC-html40\">",
    };
    QString text;
    for (const char* line : lines) text += QLatin1String(line) + kEol;
    return text;
  }

  static QString Trailer() {
    const char* lines[] = {
        "  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">",
        "   <Unsynced/>",
        "   <Selected/>",
        "   <DoNotDisplayGridlines/>",
        "   <DoNotDisplayHeadings/>",
        "   <ProtectObjects>False</ProtectObjects>",
        "   <ProtectScenarios>False</ProtectScenarios>",
        "  </WorksheetOptions>",
        " </Worksheet>",
        "</Workbook>",
    };
    QString text;
    for (const char* line : lines) text += QLatin1String(line) + kEol;
    return text;
  }

  static QString DefaultStyleBody() {
    return QStringLiteral(" <Styles>") + kEol +
           QStringLiteral("  <Style ss:ID=\"Default\" ss:Name=\"Normal\">") + kEol +
           QStringLiteral("   <Alignment ss:Vertical=\"Center\"/>") + kEol +
           QStringLiteral("   <Borders/>") + kEol +
           QStringLiteral("   <Font ss:FontName=\"宋体\" x:CharSet=\"134\" ss:Size=") +
           FontPointsText(12) + QStringLiteral("/>") + kEol + QStringLiteral("   <Interior/>") +
           kEol + QStringLiteral("   <NumberFormat/>") + kEol + QStringLiteral("   <Protection/>") +
           kEol + QStringLiteral("  </Style>") + kEol;
  }

  QString stylesSection() const {
    auto entry = [](const Style& style) {
      return QStringLiteral("  <Style ss:ID=") + style.id + QStringLiteral(">") + kEol +
             style.body + QStringLiteral("  </Style>") + kEol;
    };
    QString text = plain_[0].body;
    for (const Style& style : merged_) text += entry(style);
    text += plain_[1].body;
    for (std::size_t i = 2; i < plain_.size(); ++i) text += entry(plain_[i]);
    return text + QStringLiteral(" </Styles>") + kEol;
  }

  // Walks the sizes from `first` on until they add up to `total`; a total that
  // no run of whole columns or rows meets takes the shortest run that reaches
  // it, never going past the grid's edge.
  template <typename Size>
  static int Span(int first, int count, int total, Size size) {
    int sum = size(first);
    int span = 1;
    while (sum < total && first + span < count) sum += size(first + span++);
    return span;
  }

  struct Spans {
    int columns, rows;
    bool merged() const { return columns > 1 || rows > 1; }
  };
  Spans spans(int r, int c) const {
    return {
        Span(c, columns_, grid_.mergedWidth(r, c), [this](int i) { return grid_.columnWidth(i); }),
        Span(r, rows_, grid_.mergedHeight(r, c), [this](int i) { return grid_.rowHeight(i); })};
  }

  // The first pass: the cell's style, and the cells its block covers.
  void settle(int r, int c) {
    const std::size_t at = std::size_t(r) * columns_ + c;
    if (covered_[at]) return;
    const Spans span = spans(r, c);
    if (span.merged()) {
      for (int rr = r; rr < r + span.rows; ++rr)
        for (int cc = c; cc < c + span.columns; ++cc)
          covered_[std::size_t(rr) * columns_ + cc] = true;
      covered_[at] = false;
    }
    styleOf_[at] = span.merged() ? ~MergedCellStyleId(r, c) : PlainCellStyleId(r, c);
  }

  void appendCell(QString& element, int r, int c) const {
    const std::size_t at = std::size_t(r) * columns_ + c;
    if (covered_[at]) return;
    const int style = styleOf_[at];
    const bool merged = style < 0;
    const QString text = grid_.cellText(r, c);
    element += QStringLiteral("    <Cell ss:Index=\"") + QString::number(c + 2) + QLatin1Char('"');
    if (merged) {
      const Spans span = spans(r, c);
      if (span.columns > 1)
        element += QStringLiteral(" ss:MergeAcross=\"%1\"").arg(span.columns - 1);
      if (span.rows > 1) element += QStringLiteral(" ss:MergeDown=\"%1\"").arg(span.rows - 1);
    }
    element += QStringLiteral(" ss:StyleID=") +
               (merged ? merged_[std::size_t(~style)].id : plain_[std::size_t(style)].id);
    if (!text.isEmpty())
      element += QStringLiteral("><Data ss:Type=\"") + CellDataXml(text) +
                 QStringLiteral("</Data></Cell>");
    else
      element += merged ? QStringLiteral("/>") : QStringLiteral("/> ");
    element += kEol;
  }

  // Indexes into the plain and the merged list.
  int PlainCellStyleId(int r, int c) { return styleId(r, c, false); }
  // The block's first cell given.
  int MergedCellStyleId(int r, int c) { return styleId(r, c, true); }

  int styleId(int r, int c, bool merged) {
    const int align = grid_.cellAlignment(r, c);
    const int borders = borderSet(r, c, merged);
    const QString fontName = grid_.cellFontName(r, c);
    const int fontSize = grid_.cellFontSize(r, c);
    const int fontStyle = grid_.cellFontStyle(r, c);
    const Colour textColour = grid_.cellTextColour(r, c);
    const Colour interior =
        grid_.isFixedCell(r, c) ? grid_.fixedBackground() : grid_.cellBackground(r, c);
    const QString numberFormat = NumberFormatXml(c, grid_.cellText(r, c));
    const StyleKey key{align,      borders,  fontSize,     fontStyle,
                       textColour, interior, numberFormat, fontName};
    QHash<StyleKey, int>& known = merged ? mergedByKey_ : plainByKey_;
    if (auto hit = known.constFind(key); hit != known.cend()) return *hit;

    const QString body = AlignmentXml(align) + BordersXml(borders) +
                         FontXml(fontName, fontSize, fontStyle, textColour) +
                         InteriorXml(interior) + numberFormat;
    std::vector<Style>& list = merged ? merged_ : plain_;
    QHash<QString, int>& index = merged ? mergedIndex_ : plainIndex_;
    auto hit = index.constFind(body);
    if (hit == index.cend()) {
      const int n = int(list.size());
      const QString id =
          merged ? QStringLiteral("m%1").arg(60444964 + 10 * n) : QStringLiteral("s%1").arg(n + 20);
      list.push_back({Quoted(id), body});
      hit = index.insert(body, n);
    }
    known.insert(key, *hit);
    return *hit;
  }

  static QString AlignmentXml(int code) {
    // Codes above 3 are never set by the program; they are written as no alignment.
    static const char* names[] = {nullptr, "Left", "Center", "Right"};
    if (code <= 0 || code > 3) return {};
    return QStringLiteral("   <Alignment ss:Horizontal=\"") + QLatin1String(names[code]) +
           QStringLiteral("\" ss:Vertical=\"Center\" ss:ShrinkToFit=\"1\"/>") + kEol;
  }

  // Border positions as bits; every set of them is written in this order.
  enum Position { Bottom = 1, Left = 2, Right = 4, Top = 8 };
  static constexpr int kAllFour = Bottom | Left | Right | Top;

  // The borders of a cell's style, 0 for none.
  int borderSet(int r, int c, bool merged) const {
    const int t = grid_.gridLines();
    if (grid_.isFixedCell(r, c)) return t != 0 ? kAllFour : 0;
    if (merged) return kAllFour;
    if (t == 1) {
      if (c == columns_ - 1) return Bottom | Right | Top;
      if (c == 0) return Bottom | Left | Top;
      return Bottom | Top;
    }
    if (t == 2) {
      if (r == rows_ - 1) return Bottom | Left | Right;
      if (r == 0) return Left | Right | Top;
      return Left | Right;
    }
    return t == 3 ? kAllFour : 0;
  }

  QString BordersXml(int set) const {
    if (set == 0) return QStringLiteral("  <Borders/>") + kEol;
    static const std::pair<Position, const char*> names[] = {
        {Bottom, "Bottom"}, {Left, "Left"}, {Right, "Right"}, {Top, "Top"}};
    QString text = QStringLiteral("   <Borders>") + kEol;
    for (const auto& [position, name] : names) {
      if (!(set & position)) continue;
      text +=
          QStringLiteral("    <Border ss:Position=\"") + QLatin1String(name) +
          QStringLiteral("\" ss:LineStyle=\"Continuous\" ss:Weight=\"%1\"").arg(grid_.lineWidth()) +
          kEol + QStringLiteral("     ss:Color=") + WebColorText(grid_.lineColour()) +
          QStringLiteral("/>") + kEol;
    }
    return text + QStringLiteral("   </Borders>") + kEol;
  }

  static QString FontXml(const QString& name, int size, int bits, Colour colour) {
    QString text = QStringLiteral("   <Font ss:FontName=\"") + EscapeAttribute(name) +
                   QStringLiteral("\" x:CharSet=\"134\" ss:Size=") + FontPointsText(size) +
                   QStringLiteral(" ss:Color=") + WebColorText(colour);
    if (bits != 0) {
      text += kEol + QStringLiteral("   ");
      if (bits & grid::Bold) text += QStringLiteral(" ss:Bold=\"1\"");
      if (bits & grid::Italic) text += QStringLiteral(" ss:Italic=\"1\"");
      if (bits & grid::Underline) text += QStringLiteral(" ss:Underline=\"Single\"");
      if (bits & grid::StrikeOut) text += QStringLiteral(" ss:StrikeThrough=\"1\"");
    }
    return text + QStringLiteral("/>") + kEol;
  }

  static QString InteriorXml(Colour colour) {
    return QStringLiteral("   <Interior ss:Color=") + WebColorText(colour) +
           QStringLiteral(" ss:Pattern=\"Solid\"/>") + kEol;
  }

  // Every style names its number format, "General" where the text asks for
  // none: a reader that is not told carries the previous style's format over
  // (LibreOffice showed "2013.00" or "0001" on every other row).
  QString NumberFormatXml(int c, const QString& text) const {
    const QString format = NumberFormatOf(c, text);
    if (format.startsWith(QLatin1Char('<'))) return format;  // the currency line, as it stands
    return QStringLiteral("   <NumberFormat ss:Format=\"") +
           (format.isEmpty() ? QStringLiteral("General") : format) + QStringLiteral("\"/>") + kEol;
  }

  // The format a plain number's text needs to show as the grid shows it.
  QString NumberFormatOf(int c, const QString& text) const {
    if (!IsPlainNumber(text)) return {};
    if (grid_.columnType(c) == GridModel::CurrencyType)
      return QStringLiteral(
                 "<NumberFormat ss:Format=\" &quot;￥&quot;###0.00;&quot;￥&quot;\\-###0.00\"/>") +
             kEol;
    if (!IsNumberData(text)) return {};
    const QByteArray latin = text.toLatin1();
    const QString shortest = QString::number(std::strtod(latin.constData(), nullptr), 'g',
                                             QLocale::FloatingPointShortest);
    if (text == shortest) return {};
    const int point = text.indexOf(QLatin1Char('.'));
    QString format;
    if (point >= 0) {
      format = QStringLiteral("0.") + QString(text.size() - point - 1, QLatin1Char('0'));
    } else {
      // A whole number with leading zeros (a month code "01", a voucher number
      // "0012") keeps its digits: one "0" per digit, so Excel shows it as the
      // grid did. Whole numbers too long for a double get no format.
      const bool negative = text.startsWith(QLatin1Char('-'));
      const QString digits = text.mid(negative ? 1 : 0);
      qsizetype lead = 0;
      while (lead + 1 < digits.size() && digits[lead] == QLatin1Char('0')) ++lead;
      const QString stripped = (negative ? QStringLiteral("-") : QString()) + digits.mid(lead);
      if (stripped != shortest) return {};
      format = QString(digits.size(), QLatin1Char('0'));
    }
    return format;
  }

  const GridModel& grid_;
  const int rows_;
  const int columns_;
  std::vector<Style> plain_;
  std::vector<Style> merged_;
  QHash<QString, int> plainIndex_;
  QHash<QString, int> mergedIndex_;
  QHash<StyleKey, int> plainByKey_;
  QHash<StyleKey, int> mergedByKey_;
  std::vector<bool> covered_;  // cells of a merged block other than its first
  std::vector<int> styleOf_;   // per cell: its plain style's index, or ~ its merged one's
};

}  // namespace

QString PointsText(int pixels) { return HalfPointsText(float(pixels) * 0.75f); }

QString FontPointsText(int size) { return HalfPointsText(float(size) * 0.8f); }

QString SnapColorComponent(int byte) {
  const int level = byte < 33    ? 0
                    : byte < 84  ? 51
                    : byte < 135 ? 102
                    : byte < 186 ? 153
                    : byte < 237 ? 204
                                 : 255;
  return QStringLiteral("%1").arg(level, 2, 16, QLatin1Char('0')).toUpper();
}

QString WebColorText(Colour colour) {
  return Quoted(QLatin1Char('#') + SnapColorComponent(colour & 0xff) +
                SnapColorComponent((colour >> 8) & 0xff) +
                SnapColorComponent((colour >> 16) & 0xff));
}

bool IsPlainNumber(const QString& text) {
  if (text.isEmpty()) return false;
  const QChar first = text[0];
  if (!(first >= QLatin1Char('0') && first <= QLatin1Char('9')) && first != QLatin1Char('-'))
    return false;
  for (qsizetype i = 1; i < text.size(); ++i) {
    const QChar ch = text[i];
    if (!(ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) && ch != QLatin1Char('.')) return false;
  }
  return true;
}

QByteArray SpreadsheetXml(const grid::GridModel& grid, const QString& worksheetName) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  SpreadsheetXmlBuilder(grid).write(worksheetName, buffer, {});
  return buffer.data();
}

bool WriteSpreadsheetXml(const grid::GridModel& grid, const QString& worksheetName,
                         const QString& path, const Progress& progress) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!SpreadsheetXmlBuilder(grid).write(worksheetName, file, progress)) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace workbook
