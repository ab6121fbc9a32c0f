// How the engine compares texts, as Jet does: letters of every script
// without regard to their case (Unicode simple case folding), everything
// else, width included, as written. SQLite's own NOCASE and LIKE fold only
// A-Z; a store's connection takes these instead, and the column store and
// the windows that match codes themselves use the same functions, so that
// every path finds the same rows.
#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <string>

struct sqlite3;

namespace jet {

// A character's folded form.
char32_t FoldLetter(char32_t c);

// UTF-8 texts compared by their folded characters (code point order, the
// shorter first): -1, 0 or 1. Bytes that are not UTF-8 read as U+FFFD.
int CompareFolded(const char* a, std::size_t na, const char* b, std::size_t nb);
// The same against a text that is folded already (a bound made from one),
// which is taken as it is.
int CompareWithFolded(const char* a, std::size_t na, const char* folded, std::size_t nf);
// Equal for texts CompareFolded finds equal.
std::uint64_t FoldedHash(const char* p, std::size_t n);
// Appends the folded text's UTF-8 bytes to `out`.
void AppendFolded(const char* p, std::size_t n, std::string* out);
// The first `max` bytes of the folded text into `out` (zeros after its
// end); the folded text's length when that is at most `max`, else max + 1.
std::size_t FoldedHead(const char* p, std::size_t n, unsigned char* out, std::size_t max);
// The least text above every text that starts with `folded` (valid UTF-8):
// its last character's successor; "" when there is none.
std::string FoldedSuccessor(const std::string& folded);

// A text's folded form: keys of codes matched as the engine matches them.
QString FoldedText(QStringView text);
// Whether the engine's comparison of `text` is a plain one: no character of
// it folds, and none is the folded form of another.
bool Caseless(QStringView text);

// Replaces SQLite's NOCASE collation and like() on `db` by these rules.
bool RegisterLetterCase(sqlite3* db);

}  // namespace jet
