#include "workbook/file_text.h"

namespace workbook {

int SignificantDigits(const QString& number) {
  QString integer, fraction;
  bool point = false;
  for (QChar c : number) {
    if (c == u'.') point = true;
    if (c < u'0' || c > u'9') continue;
    (point ? fraction : integer) += c;
  }
  while (fraction.endsWith(u'0')) fraction.chop(1);
  QString digits = integer + fraction;
  while (digits.startsWith(u'0')) digits.remove(0, 1);
  return int(digits.size());
}

QString XmlCharacters(const QString& text) {
  auto allowed = [](char16_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
  };
  // Most texts hold nothing to leave out and are returned as they are.
  qsizetype i = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (!allowed(c) || QChar::isSurrogate(c)) break;
  }
  if (i == text.size()) return text;
  QString out = text.left(i);
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text[i + 1].unicode())) {
      out += text[i];
      out += text[++i];
    } else if (allowed(c) && !QChar::isSurrogate(c)) {
      out += text[i];
    }
  }
  return out;
}

}  // namespace workbook
