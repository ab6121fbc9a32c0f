// Letter case as the engine sees it: one folding of characters (Qt's table
// of Unicode simple case folding) behind the collation, like(), the column
// store's orders and hashes, and the windows' own look-ups. ASCII, and the
// CJK, kana and Hangul blocks that hold no letter with case, never reach
// the table.
#include "jet/letter_case.h"

#include <sqlite3.h>

#include <QChar>
#include <QList>
#include <bitset>
#include <cstring>
#include <memory>
#include <vector>

namespace jet {
namespace {

using Byte = unsigned char;

constexpr char32_t kReplacement = 0xFFFD;

inline char32_t foldAscii(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

inline bool continuation(Byte b) { return (b & 0xC0) == 0x80; }

// One character from `p`, which moves past it. A byte that starts no
// character, or a sequence cut short, overlong or a surrogate, reads as
// U+FFFD; a byte that is not a continuation always starts a character.
inline char32_t decode(const Byte*& p, const Byte* end) {
  const Byte lead = *p++;
  if (lead < 0x80) return lead;
  int more = lead < 0xC2 ? -1 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF5 ? 3 : -1;
  if (more < 0) return kReplacement;
  char32_t c = lead & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    if (p == end || !continuation(*p)) return kReplacement;
    c = c << 6 | (*p++ & 0x3F);
  }
  if ((more == 2 && c < 0x800) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return kReplacement;
  return c;
}

inline int encode(char32_t c, Byte* out) {
  if (c < 0x80) {
    out[0] = Byte(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = Byte(0xC0 | c >> 6);
    out[1] = Byte(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = Byte(0xE0 | c >> 12);
    out[1] = Byte(0x80 | (c >> 6 & 0x3F));
    out[2] = Byte(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = Byte(0xF0 | c >> 18);
  out[1] = Byte(0x80 | (c >> 12 & 0x3F));
  out[2] = Byte(0x80 | (c >> 6 & 0x3F));
  out[3] = Byte(0x80 | (c & 0x3F));
  return 4;
}

// The compared texts' next characters: identical bytes fold alike, so a run
// of them is passed over at once; then one character from each.
template <bool kFoldB>
int compare(const char* a, std::size_t na, const char* b, std::size_t nb) {
  const Byte* x = reinterpret_cast<const Byte*>(a);
  const Byte* y = reinterpret_cast<const Byte*>(b);
  const Byte* const xe = x + na;
  const Byte* const ye = y + nb;
  for (;;) {
    const Byte* const run = x;
    // Eight bytes at a time first: codes and ids share long heads.
    while (xe - x >= 8 && ye - y >= 8) {
      std::uint64_t wx, wy;
      std::memcpy(&wx, x, 8);
      std::memcpy(&wy, y, 8);
      if (wx != wy) break;
      x += 8;
      y += 8;
    }
    while (x < xe && y < ye && *x == *y) {
      ++x;
      ++y;
    }
    // The run may end inside a character: back to its first byte.
    while (x > run && ((x < xe && continuation(*x)) || (y < ye && continuation(*y)))) {
      --x;
      --y;
    }
    if (x == xe) return y == ye ? 0 : -1;
    if (y == ye) return 1;
    if (*x < 0x80 && *y < 0x80) {
      const char32_t cx = foldAscii(*x), cy = kFoldB ? foldAscii(*y) : *y;
      if (cx != cy) return cx < cy ? -1 : 1;
      ++x;
      ++y;
      continue;
    }
    const char32_t cx = FoldLetter(decode(x, xe));
    const char32_t cy = kFoldB ? FoldLetter(decode(y, ye)) : decode(y, ye);
    if (cx != cy) return cx < cy ? -1 : 1;
  }
}

// The folded text, a byte at a time, as a callback takes it; ASCII runs of
// eight bytes go whole (`chunk`).
template <typename Byteward, typename Chunkward>
void fold(const char* text, std::size_t n, Byteward&& byte, Chunkward&& chunk) {
  const Byte* p = reinterpret_cast<const Byte*>(text);
  const Byte* const end = p + n;
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (!(word & 0x8080808080808080ull)) {
        // 'A'..'Z' get 0x20 added: the top bit of each byte says whether it
        // is above '@' and below '['.
        const std::uint64_t aboveAt = word + 0x3F3F3F3F3F3F3F3Full;
        const std::uint64_t aboveZ = word + 0x2525252525252525ull;
        const std::uint64_t capital = aboveAt & ~aboveZ & 0x8080808080808080ull;
        if (chunk(word + (capital >> 2))) {
          p += 8;
          continue;
        }
      }
    }
    if (*p < 0x80) {
      byte(Byte(foldAscii(*p++)));
      continue;
    }
    Byte bytes[4];
    const int k = encode(FoldLetter(decode(p, end)), bytes);
    for (int i = 0; i < k; ++i) byte(bytes[i]);
  }
}

// ---- like() -------------------------------------------------------------

// A pattern read once per statement: its characters folded, '%' and '_'
// as wildcards unless escaped.
struct Pattern {
  enum Kind : char32_t { kAny = 0xFFFFFFFF, kOne = 0xFFFFFFFE };
  std::vector<char32_t> items;  // a folded character or a kind
  char32_t escape = 0;
  bool escaped = false;
  bool never = false;  // ends in its escape: matches nothing, as SQLite's own
};

std::unique_ptr<Pattern> compile(const Byte* p, std::size_t n, bool escaped, char32_t escape) {
  auto pattern = std::make_unique<Pattern>();
  pattern->escape = escape;
  pattern->escaped = escaped;
  const Byte* const end = p + n;
  while (p < end) {
    const char32_t c = decode(p, end);
    if (escaped && c == escape) {
      if (p == end) {
        pattern->never = true;
        break;
      }
      pattern->items.push_back(FoldLetter(decode(p, end)));
    } else if (c == '%') {
      if (pattern->items.empty() || pattern->items.back() != Pattern::kAny)
        pattern->items.push_back(Pattern::kAny);
    } else if (c == '_') {
      pattern->items.push_back(Pattern::kOne);
    } else {
      pattern->items.push_back(FoldLetter(c));
    }
  }
  return pattern;
}

bool matches(const Pattern& pattern, const Byte* t, const Byte* end) {
  if (pattern.never) return false;
  const auto& items = pattern.items;
  std::size_t at = 0;
  std::size_t afterAny = std::size_t(-1);  // the items after the last '%'
  const Byte* anyFrom = nullptr;           // where that '%' ends in the text
  // After a '%' followed by an ASCII character: on to the next byte that
  // folds to it, as no other byte can start a match. 'k' and 's' are also
  // the folded forms of the Kelvin sign and the long s.
  auto skipAhead = [&] {
    const char32_t next = at < items.size() ? items[at] : Pattern::kAny;
    if (next >= 0x80 || next == 'k' || next == 's') return;
    while (t < end && (*t >= 0x80 || foldAscii(*t) != next)) ++t;
    anyFrom = t;
  };
  for (;;) {
    if (at < items.size() && items[at] == Pattern::kAny) {
      afterAny = ++at;
      anyFrom = t;
      skipAhead();
      continue;
    }
    if (t == end) {
      while (at < items.size() && items[at] == Pattern::kAny) ++at;
      return at == items.size();
    }
    if (at < items.size()) {
      const Byte* next = t;
      const char32_t c = *next < 0x80 ? foldAscii(*next++) : FoldLetter(decode(next, end));
      if (items[at] == Pattern::kOne || items[at] == c) {
        ++at;
        t = next;
        continue;
      }
    }
    if (afterAny == std::size_t(-1)) return false;
    // The '%' takes one character more.
    t = anyFrom;
    if (t == end) return false;
    decode(t, end);
    anyFrom = t;
    at = afterAny;
    skipAhead();
  }
}

void like(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const Byte* pattern = sqlite3_value_text(argv[0]);
  const int patternBytes = sqlite3_value_bytes(argv[0]);
  const Byte* text = sqlite3_value_text(argv[1]);
  const int textBytes = sqlite3_value_bytes(argv[1]);
  if (!pattern || !text) return;  // NULL
  if (patternBytes >
      sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
    sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
    return;
  }
  char32_t escape = 0;
  const bool escaped = argc == 3;
  if (escaped) {
    const Byte* e = sqlite3_value_text(argv[2]);
    if (!e) return;
    const Byte* end = e + sqlite3_value_bytes(argv[2]);
    if (e != end) escape = decode(e, end);
    if (e != end || escape == 0) {
      sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
      return;
    }
  }
  auto* compiled = static_cast<Pattern*>(sqlite3_get_auxdata(context, 0));
  if (!compiled || compiled->escaped != escaped || compiled->escape != escape) {
    auto made = compile(pattern, std::size_t(patternBytes), escaped, escape);
    compiled = made.get();
    sqlite3_set_auxdata(context, 0, made.release(),
                        [](void* p) { delete static_cast<Pattern*>(p); });
    // SQLite may drop it at once (a pattern that is no constant).
    if (sqlite3_get_auxdata(context, 0) != compiled) {
      const auto again = compile(pattern, std::size_t(patternBytes), escaped, escape);
      sqlite3_result_int(context, matches(*again, text, text + textBytes));
      return;
    }
  }
  sqlite3_result_int(context, matches(*compiled, text, text + textBytes));
}

int collate(void*, int na, const void* a, int nb, const void* b) {
  return compare<true>(static_cast<const char*>(a), std::size_t(na), static_cast<const char*>(b),
                       std::size_t(nb));
}

// Characters that another character folds to: a text holding one is found
// by texts that do not hold it.
const std::bitset<0x20000>& foldTargets() {
  static const auto targets = [] {
    auto set = std::make_unique<std::bitset<0x20000>>();
    for (char32_t c = 0; c < 0x20000; ++c) {
      const char32_t f = QChar::toCaseFolded(c);
      if (f != c && f < 0x20000) set->set(f);
    }
    return set;
  }();
  return *targets;
}

}  // namespace

char32_t FoldLetter(char32_t c) {
  if (c < 0x80) return foldAscii(c);
  // No case in these blocks: CJK, kana, Yi, Vai (up to U+A63F) and Hangul.
  if ((c >= 0x2E00 && c < 0xA640) || (c >= 0xAC00 && c < 0xD800)) return c;
  return QChar::toCaseFolded(c);
}

int CompareFolded(const char* a, std::size_t na, const char* b, std::size_t nb) {
  return compare<true>(a, na, b, nb);
}

int CompareWithFolded(const char* a, std::size_t na, const char* folded, std::size_t nf) {
  return compare<false>(a, na, folded, nf);
}

std::uint64_t FoldedHash(const char* p, std::size_t n) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  std::uint64_t pending = 0;
  int filled = 0;  // bytes in `pending`
  auto mix = [&h](std::uint64_t word) {
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  };
  fold(
      p, n,
      [&](Byte b) {
        pending |= std::uint64_t(b) << (8 * filled);
        if (++filled == 8) {
          mix(pending);
          pending = 0;
          filled = 0;
        }
      },
      [&](std::uint64_t word) {
        if (filled) return false;
        mix(word);
        return true;
      });
  mix(pending ^ std::uint64_t(filled) << 61);
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

void AppendFolded(const char* p, std::size_t n, std::string* out) {
  out->reserve(out->size() + n);
  fold(
      p, n, [&](Byte b) { out->push_back(char(b)); },
      [&](std::uint64_t word) {
        out->append(reinterpret_cast<const char*>(&word), 8);
        return true;
      });
}

std::size_t FoldedHead(const char* p, std::size_t n, unsigned char* out, std::size_t max) {
  std::memset(out, 0, max);
  std::size_t length = 0;
  const Byte* q = reinterpret_cast<const Byte*>(p);
  const Byte* const end = q + n;
  while (q < end && length <= max) {
    Byte bytes[4];
    const int k = *q < 0x80 ? (bytes[0] = Byte(foldAscii(*q++)), 1)
                            : encode(FoldLetter(decode(q, end)), bytes);
    for (int i = 0; i < k && length <= max; ++i, ++length)
      if (length < max) out[length] = bytes[i];
  }
  return length;
}

std::string FoldedSuccessor(const std::string& folded) {
  std::size_t last = folded.size();
  while (last > 0 && continuation(Byte(folded[last - 1]))) --last;
  if (last == 0) return {};
  --last;
  const auto* p = reinterpret_cast<const Byte*>(folded.data()) + last;
  char32_t c = decode(p, reinterpret_cast<const Byte*>(folded.data()) + folded.size());
  if (c >= 0x10FFFF) return {};
  ++c;
  if (c == 0xD800) c = 0xE000;
  Byte bytes[4];
  std::string next = folded.substr(0, last);
  next.append(reinterpret_cast<const char*>(bytes), std::size_t(encode(c, bytes)));
  return next;
}

QString FoldedText(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (const char32_t c : text.toUcs4()) {
    const char32_t f = FoldLetter(c);
    if (QChar::requiresSurrogates(f)) {
      out += QChar(QChar::highSurrogate(f));
      out += QChar(QChar::lowSurrogate(f));
    } else {
      out += QChar(char16_t(f));
    }
  }
  return out;
}

bool Caseless(QStringView text) {
  for (const char32_t c : text.toUcs4())
    if (FoldLetter(c) != c || (c < 0x20000 && foldTargets().test(c))) return false;
  return true;
}

bool RegisterLetterCase(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  return sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, collate, nullptr) ==
             SQLITE_OK &&
         sqlite3_create_function(db, "like", 2, flags, nullptr, like, nullptr, nullptr) ==
             SQLITE_OK &&
         sqlite3_create_function(db, "like", 3, flags, nullptr, like, nullptr, nullptr) ==
             SQLITE_OK;
}

}  // namespace jet
