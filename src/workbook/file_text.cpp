#include "workbook/file_text.h"

namespace workbook {

int SignificantDigits(const QString& number) {
  // The digits from the first that is not 0, without the zeros that end the
  // fraction; counted in one pass, as every number cell of an export asks.
  int count = 0;
  int fractionZeros = 0;  // zeros of the fraction not yet known to be followed by a digit
  bool started = false, fraction = false;
  for (QChar c : number) {
    if (c == u'.') {
      fraction = true;
      continue;
    }
    if (c < u'0' || c > u'9') continue;
    if (!started && c == u'0') continue;
    started = true;
    if (fraction && c == u'0') {
      ++fractionZeros;
      continue;
    }
    count += fractionZeros + 1;
    fractionZeros = 0;
  }
  return count;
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
