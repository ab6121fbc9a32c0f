#include "text/text_between.h"

#include <algorithm>

#include "platform/gbk.h"

namespace text {
namespace {

// 1-based byte position of the first occurrence, or -1. A byte search: a cut
// after a two-byte delimiter leaves the text starting inside a character.
qsizetype find(const QByteArray& haystack, const QByteArray& needle) {
  if (needle.isEmpty()) return -1;
  const qsizetype i = haystack.indexOf(needle);
  return i < 0 ? -1 : i + 1;
}

void cut(QByteArray& bytes, const QByteArray& left) {
  const qsizetype p = find(bytes, left);
  const qsizetype keep = bytes.size() - p;
  if (keep <= bytes.size()) bytes = bytes.right(keep);
}

}  // namespace

QString TextBetween(QString& text, const QString& left, int count, const QString& right) {
  QByteArray bytes = platform::toGbk(text);
  const QByteArray leftBytes = platform::toGbk(left);
  const int cuts = count >= 2 ? count : 1;
  for (int i = 0; i < cuts; ++i) cut(bytes, leftBytes);
  text = platform::fromGbk(bytes);

  const qsizetype q = find(bytes, platform::toGbk(right));
  const qsizetype length = q - leftBytes.size();
  if (length <= 0) return {};
  const qsizetype start = std::max<qsizetype>(leftBytes.size() - 1, 0);
  return platform::fromGbk(bytes.mid(start, length));
}

}  // namespace text
