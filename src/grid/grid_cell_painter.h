// Paints one cell or merged block of a GridModel: background, text in the
// cell's font, colour and alignment, and the grid lines on its bottom and
// right edges. Shared by the screen view and printing so both look alike.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRect>
#include <QStaticText>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "grid/grid_model.h"

class QPainter;

namespace grid {

class GridCellPainter {
 public:
  explicit GridCellPainter(const GridModel& model) : model_(model) {}

  // A painter that lives with a screen view keeps each text laid out between
  // paints, so a repaint (a scroll, a row moved to) draws without laying
  // texts out again, and draws one-pixel rules as such. Not for printing,
  // whose device scales texts and rules.
  void paintForScreen() { screen_ = true; }

  // `rect` covers the whole block whose first cell is given; a valid tint is
  // laid over the background (the view marks the current row with it).
  void paint(QPainter& painter, const Block& block, const QRect& rect, const QColor& tint = {});

  static QColor ToQColor(Colour colour);

  // The width a cell's text needs, padding and grid line included.
  int textWidth(int row, int column);
  // Whether a text is one the grid measures to fit its column: one with no
  // letter in it (an amount, a date, a code, a sign, a voucher number).
  static bool IsFitted(QStringView text);
  // The width a cell's text needs to fit its column, 0 when it is not a
  // fitted text; `text` and `look` are the cell's. In one pass over the
  // text for the usual ASCII one.
  int fittedWidth(int row, int column, QStringView text, std::uint32_t look);

 private:
  struct Font {
    QFont font;
    std::optional<QFontMetricsF> metrics;
    // Advances of the ASCII characters, measured on first use: amounts and
    // dates are measured by adding them up, which keeps fitting a ledger cheap.
    std::array<qreal, 128> ascii = unmeasured();
    // Texts beyond ASCII are shaped as a whole. Those made only of printable
    // ASCII and the few wide signs of letter-free texts (the colon of a
    // voucher number) add up their characters' shaped widths instead, as long
    // as every pair of neighbours shapes to the sum of the two: shaping such
    // characters changes widths only between neighbours (kerning), so the sum is then
    // exactly the shaped width. Both are measured on first use.
    std::array<qreal, 129> shaped{};
    std::array<bool, 129> shapedMeasured{};
    std::vector<std::uint8_t> pairs;  // 0 not yet measured, 1 sums, 2 kerned
    QHash<QString, QStaticText> laidOut;  // texts as drawn on screen

    const QFontMetricsF& fontMetrics();
    qreal asciiWidth(char16_t u);
    static std::array<qreal, 128> unmeasured() {
      std::array<qreal, 128> widths;
      widths.fill(-1);
      return widths;
    }
    qreal shapedWidth(int index);
    bool pairSums(int first, int second);
  };
  int measure(QStringView text, Font& font);
  Font& fontFor(int row, int column);
  Font& fontFor(int row, int column, std::uint32_t look);

  const QStaticText& laidOut(Font& font, const QString& text);

  const GridModel& model_;
  bool screen_ = false;
  std::deque<Font> fonts_;
  QHash<QString, Font*> fontIndex_;
  // The last font asked for: neighbouring cells nearly always share it.
  QString lastName_;
  int lastSize_ = -1, lastBits_ = -1;
  Font* last_ = nullptr;
  std::uint32_t lastLook_ = 0;
  std::uint64_t lastLookStamp_ = 0;
};

}  // namespace grid
