#include "grid/grid_cell_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>

namespace grid {

namespace {

constexpr int kTextPadding = 2;

Qt::Alignment ToQtAlignment(int code) {
  switch (code) {
    case AlignCentre:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case AlignRight:
      return Qt::AlignRight | Qt::AlignVCenter;
    default:  // no alignment set reads like left
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

QColor GridCellPainter::ToQColor(Colour colour) {
  return QColor(int(colour & 0xff), int((colour >> 8) & 0xff), int((colour >> 16) & 0xff));
}

namespace {

// The characters whose shaped widths are added up rather than shaped: the
// printable ASCII ones keep their codes as index, the wide signs follow.
constexpr char16_t kWideSigns[] = {u'\uFF1A'};  // the full-width colon
constexpr int kShapeFree = 128 + int(std::size(kWideSigns));

int ShapeFreeIndex(char16_t u) {
  if (u >= 32 && u < 127) return u;
  for (int i = 0; i < int(std::size(kWideSigns)); ++i)
    if (u == kWideSigns[i]) return 128 + i;
  return -1;
}

QChar ShapeFreeCharacter(int index) {
  return index < 128 ? QChar(index) : QChar(kWideSigns[index - 128]);
}

}  // namespace

const QFontMetricsF& GridCellPainter::Font::fontMetrics() {
  if (!metrics) metrics.emplace(font);
  return *metrics;
}

qreal GridCellPainter::Font::shapedWidth(int index) {
  static_assert(std::tuple_size_v<decltype(shaped)> == kShapeFree);
  if (!shapedMeasured[index]) {
    shaped[index] = fontMetrics().horizontalAdvance(QString(ShapeFreeCharacter(index)));
    shapedMeasured[index] = true;
  }
  return shaped[index];
}

bool GridCellPainter::Font::pairSums(int first, int second) {
  if (pairs.empty()) pairs.assign(std::size_t(kShapeFree) * kShapeFree, 0);
  std::uint8_t& known = pairs[std::size_t(first) * kShapeFree + second];
  if (known == 0) {
    const QChar characters[] = {ShapeFreeCharacter(first), ShapeFreeCharacter(second)};
    const QString pair(characters, 2);
    // Widths are whole 64ths of a pixel, so the sum is exact.
    known =
        fontMetrics().horizontalAdvance(pair) == shapedWidth(first) + shapedWidth(second) ? 1 : 2;
  }
  return known == 1;
}

int GridCellPainter::textWidth(int row, int column) {
  const QStringView text = model_.cellTextView(row, column);
  if (text.isEmpty()) return 0;
  return measure(text, fontFor(row, column));
}

qreal GridCellPainter::Font::asciiWidth(char16_t u) {
  // Measured one character at a time, as first met: each costs loading its
  // glyph, and a grid's texts use a few dozen of them.
  if (u < 32) return 0;
  qreal& width = ascii[u];
  if (width < 0) width = fontMetrics().horizontalAdvance(QChar(u));
  return width;
}

int GridCellPainter::fittedWidth(int row, int column, QStringView text, std::uint32_t look) {
  if (text.isEmpty()) return 0;
  Font& font = fontFor(row, column, look);
  qreal width = 0;
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u >= 128 || u < 32) return IsFitted(text) ? measure(text, font) : 0;
    if ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') return 0;
    width += font.asciiWidth(u);
  }
  return int(std::ceil(width)) + 2 * kTextPadding + 1;
}

int GridCellPainter::measure(QStringView text, Font& font) {
  qreal width = 0;
  bool ascii = true;
  for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
  if (ascii) {
    for (QChar ch : text) width += font.asciiWidth(ch.unicode());
  } else {
    int previous = -1;
    for (QChar ch : text) {
      const int index = ShapeFreeIndex(ch.unicode());
      if (index < 0 || (previous >= 0 && !font.pairSums(previous, index))) {
        width = font.fontMetrics().horizontalAdvance(text.toString());
        break;
      }
      width += font.shapedWidth(index);
      previous = index;
    }
  }
  // One more pixel than the drawn text for the grid line on the right edge.
  return int(std::ceil(width)) + 2 * kTextPadding + 1;
}

bool GridCellPainter::IsFitted(QStringView text) { return !GridModel::HasLetter(text); }

GridCellPainter::Font& GridCellPainter::fontFor(int row, int column) {
  return fontFor(row, column, model_.cellLookNumber(row, column));
}

GridCellPainter::Font& GridCellPainter::fontFor(int row, int column, std::uint32_t look) {
  // Cells of one look share a font, and listings hold a handful of looks.
  if (last_ && look == lastLook_ && model_.lookStamp() == lastLookStamp_) return *last_;
  lastLook_ = look;
  lastLookStamp_ = model_.lookStamp();
  const QString name = model_.cellFontName(row, column);
  const int size = model_.cellFontSize(row, column);
  const int bits = model_.cellFontStyle(row, column);
  if (last_ && size == lastSize_ && bits == lastBits_ && name == lastName_) return *last_;
  const QString key =
      name + QLatin1Char('\n') + QString::number(size) + QLatin1Char('\n') + QString::number(bits);
  Font*& entry = fontIndex_[key];
  if (!entry) {
    QFont font(name);
    font.setPixelSize(size > 0 ? size : 12);  // sizes are pixels, as everywhere in the grid
    font.setBold(bits & Bold);
    font.setItalic(bits & Italic);
    font.setUnderline(bits & Underline);
    font.setStrikeOut(bits & StrikeOut);
    fonts_.emplace_back();
    fonts_.back().font = font;
    entry = &fonts_.back();
  }
  lastName_ = name;
  lastSize_ = size;
  lastBits_ = bits;
  last_ = entry;
  return *entry;
}

const QStaticText& GridCellPainter::laidOut(Font& font, const QString& text) {
  auto hit = font.laidOut.constFind(text);
  if (hit != font.laidOut.constEnd()) return *hit;
  // What is kept follows what is shown; a long scroll meets new texts.
  if (font.laidOut.size() >= 4096) font.laidOut.clear();
  // One line, as drawText shows a cell's text: line breaks read as spaces.
  QString line = text;
  for (QChar& ch : line)
    if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::LineSeparator ||
        ch == QChar::ParagraphSeparator)
      ch = QLatin1Char(' ');
  QStaticText shown(line);
  shown.setTextFormat(Qt::PlainText);
  shown.setPerformanceHint(QStaticText::AggressiveCaching);
  shown.prepare(QTransform(), font.font);
  return *font.laidOut.insert(text, shown);
}

void GridCellPainter::paint(QPainter& painter, const Block& block, const QRect& rect,
                            const QColor& tint) {
  const int r = block.firstRow, c = block.firstColumn;
  const bool fixed = model_.isFixedCell(r, c);
  painter.fillRect(rect, ToQColor(model_.cellBackground(r, c)));
  if (tint.isValid()) painter.fillRect(rect, tint);
  const QString text = model_.cellText(r, c);
  if (!text.isEmpty()) {
    Font& font = fontFor(r, c);
    painter.setFont(font.font);
    painter.setPen(ToQColor(model_.cellTextColour(r, c)));
    const QRect area = rect.adjusted(kTextPadding, 0, -kTextPadding, 0);
    const Qt::Alignment align = ToQtAlignment(model_.cellAlignment(r, c));
    if (screen_) {
      // Placed as drawText places one line in a rectangle, and cut to it.
      const QStaticText& shown = laidOut(font, text);
      const QSizeF size = shown.size();
      qreal x = area.left();
      if (align & Qt::AlignRight)
        x += area.width() - size.width();
      else if (align & Qt::AlignHCenter)
        x += (area.width() - size.width()) / 2;
      const qreal y = area.top() + (area.height() - size.height()) / 2;
      const bool cut = size.width() > area.width() || size.height() > area.height();
      if (cut) {
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
      }
      painter.drawStaticText(QPointF(x, y), shown);
      if (cut) painter.restore();
    } else {
      painter.drawText(area, int(align) | Qt::TextSingleLine, text);
    }
  }
  // Header cells are always ruled so the header reads as one; the body follows the line mode.
  const int lines = model_.gridLines();
  const int width = model_.lineWidth();
  if (width <= 0 || (lines == 0 && !fixed)) return;
  const QColor colour = ToQColor(model_.lineColour());
  QPen pen(fixed ? colour.darker(130) : colour, width);
  // A one-pixel rule drawn as such rather than stroked as an outline: the
  // same pixels, at a fraction of the cost.
  if (screen_ && width == 1) pen.setCosmetic(true);
  painter.setPen(pen);
  if (fixed || lines == 1 || lines == 3) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  if (fixed || lines == 2 || lines == 3) painter.drawLine(rect.topRight(), rect.bottomRight());
}

}  // namespace grid
