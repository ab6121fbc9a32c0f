/*
 * Turns a formula's token bytes back into formula text by running them on a stack of texts.
 * Literals, references and names push text; operators pop one or two entries and push the joined
 * result; function tokens pop their arguments. Tokens reads little-endian values with a cursor but
 * does not check bounds, so each case checks has() first. The context supplies the cell position
 * for shared-formula offsets and callbacks for sheet and defined names. An unknown or truncated
 * token, or a stack that does not end with exactly one entry, gives nullopt.
 */
#include "workbook/biff_formula.h"

#include <QLocale>
#include <QtEndian>
#include <cstring>
#include <vector>

#include "workbook/workbook.h"

namespace workbook {
namespace {

// One entry of the function table: the id that function tokens carry, the name written into the
// text, and the argument count used by the fixed-count token.
struct Function {
  int id;
  const char* name;
  int args;  // -1: variable, the count comes with the token
};

// The worksheet functions of the format's built-in table.
constexpr Function Functions[] = {{0, "COUNT", -1},
                                  {1, "IF", -1},
                                  {2, "ISNA", 1},
                                  {3, "ISERROR", 1},
                                  {4, "SUM", -1},
                                  {5, "AVERAGE", -1},
                                  {6, "MIN", -1},
                                  {7, "MAX", -1},
                                  {8, "ROW", -1},
                                  {9, "COLUMN", -1},
                                  {10, "NA", 0},
                                  {11, "NPV", -1},
                                  {12, "STDEV", -1},
                                  {13, "DOLLAR", -1},
                                  {14, "FIXED", -1},
                                  {15, "SIN", 1},
                                  {16, "COS", 1},
                                  {17, "TAN", 1},
                                  {18, "ATAN", 1},
                                  {19, "PI", 0},
                                  {20, "SQRT", 1},
                                  {21, "EXP", 1},
                                  {22, "LN", 1},
                                  {23, "LOG10", 1},
                                  {24, "ABS", 1},
                                  {25, "INT", 1},
                                  {26, "SIGN", 1},
                                  {27, "ROUND", 2},
                                  {28, "LOOKUP", -1},
                                  {29, "INDEX", -1},
                                  {30, "REPT", 2},
                                  {31, "MID", 3},
                                  {32, "LEN", 1},
                                  {33, "VALUE", 1},
                                  {34, "TRUE", 0},
                                  {35, "FALSE", 0},
                                  {36, "AND", -1},
                                  {37, "OR", -1},
                                  {38, "NOT", 1},
                                  {39, "MOD", 2},
                                  {40, "DCOUNT", 3},
                                  {41, "DSUM", 3},
                                  {42, "DAVERAGE", 3},
                                  {43, "DMIN", 3},
                                  {44, "DMAX", 3},
                                  {45, "DSTDEV", 3},
                                  {46, "VAR", -1},
                                  {47, "DVAR", 3},
                                  {48, "TEXT", 2},
                                  {49, "LINEST", -1},
                                  {50, "TREND", -1},
                                  {51, "LOGEST", -1},
                                  {52, "GROWTH", -1},
                                  {56, "PV", -1},
                                  {57, "FV", -1},
                                  {58, "NPER", -1},
                                  {59, "PMT", -1},
                                  {60, "RATE", -1},
                                  {61, "MIRR", 3},
                                  {62, "IRR", -1},
                                  {63, "RAND", 0},
                                  {64, "MATCH", -1},
                                  {65, "DATE", 3},
                                  {66, "TIME", 3},
                                  {67, "DAY", 1},
                                  {68, "MONTH", 1},
                                  {69, "YEAR", 1},
                                  {70, "WEEKDAY", -1},
                                  {71, "HOUR", 1},
                                  {72, "MINUTE", 1},
                                  {73, "SECOND", 1},
                                  {74, "NOW", 0},
                                  {75, "AREAS", 1},
                                  {76, "ROWS", 1},
                                  {77, "COLUMNS", 1},
                                  {78, "OFFSET", -1},
                                  {82, "SEARCH", -1},
                                  {83, "TRANSPOSE", 1},
                                  {86, "TYPE", 1},
                                  {97, "ATAN2", 2},
                                  {98, "ASIN", 1},
                                  {99, "ACOS", 1},
                                  {100, "CHOOSE", -1},
                                  {101, "HLOOKUP", -1},
                                  {102, "VLOOKUP", -1},
                                  {105, "ISREF", 1},
                                  {109, "LOG", -1},
                                  {111, "CHAR", 1},
                                  {112, "LOWER", 1},
                                  {113, "UPPER", 1},
                                  {114, "PROPER", 1},
                                  {115, "LEFT", -1},
                                  {116, "RIGHT", -1},
                                  {117, "EXACT", 2},
                                  {118, "TRIM", 1},
                                  {119, "REPLACE", 4},
                                  {120, "SUBSTITUTE", -1},
                                  {121, "CODE", 1},
                                  {124, "FIND", -1},
                                  {125, "CELL", -1},
                                  {126, "ISERR", 1},
                                  {127, "ISTEXT", 1},
                                  {128, "ISNUMBER", 1},
                                  {129, "ISBLANK", 1},
                                  {130, "T", 1},
                                  {131, "N", 1},
                                  {140, "DATEVALUE", 1},
                                  {141, "TIMEVALUE", 1},
                                  {142, "SLN", 3},
                                  {143, "SYD", 4},
                                  {144, "DDB", -1},
                                  {148, "INDIRECT", -1},
                                  {162, "CLEAN", 1},
                                  {163, "MDETERM", 1},
                                  {164, "MINVERSE", 1},
                                  {165, "MMULT", 2},
                                  {167, "IPMT", -1},
                                  {168, "PPMT", -1},
                                  {169, "COUNTA", -1},
                                  {183, "PRODUCT", -1},
                                  {184, "FACT", 1},
                                  {189, "DPRODUCT", 3},
                                  {190, "ISNONTEXT", 1},
                                  {193, "STDEVP", -1},
                                  {194, "VARP", -1},
                                  {195, "DSTDEVP", 3},
                                  {196, "DVARP", 3},
                                  {197, "TRUNC", -1},
                                  {198, "ISLOGICAL", 1},
                                  {199, "DCOUNTA", 3},
                                  {204, "USDOLLAR", -1},
                                  {205, "FINDB", -1},
                                  {206, "SEARCHB", -1},
                                  {207, "REPLACEB", 4},
                                  {208, "LEFTB", -1},
                                  {209, "RIGHTB", -1},
                                  {210, "MIDB", 3},
                                  {211, "LENB", 1},
                                  {212, "ROUNDUP", 2},
                                  {213, "ROUNDDOWN", 2},
                                  {214, "ASC", 1},
                                  {215, "DBCS", 1},
                                  {216, "RANK", -1},
                                  {219, "ADDRESS", -1},
                                  {220, "DAYS360", -1},
                                  {221, "TODAY", 0},
                                  {222, "VDB", -1},
                                  {227, "MEDIAN", -1},
                                  {228, "SUMPRODUCT", -1},
                                  {229, "SINH", 1},
                                  {230, "COSH", 1},
                                  {231, "TANH", 1},
                                  {232, "ASINH", 1},
                                  {233, "ACOSH", 1},
                                  {234, "ATANH", 1},
                                  {235, "DGET", 3},
                                  {244, "INFO", 1},
                                  {247, "DB", -1},
                                  {252, "FREQUENCY", 2},
                                  {261, "ERROR.TYPE", 1},
                                  {269, "AVEDEV", -1},
                                  {270, "BETADIST", -1},
                                  {271, "GAMMALN", 1},
                                  {272, "BETAINV", -1},
                                  {273, "BINOMDIST", 4},
                                  {274, "CHIDIST", 2},
                                  {275, "CHIINV", 2},
                                  {276, "COMBIN", 2},
                                  {277, "CONFIDENCE", 3},
                                  {278, "CRITBINOM", 3},
                                  {279, "EVEN", 1},
                                  {280, "EXPONDIST", 3},
                                  {281, "FDIST", 3},
                                  {282, "FINV", 3},
                                  {283, "FISHER", 1},
                                  {284, "FISHERINV", 1},
                                  {285, "FLOOR", 2},
                                  {286, "GAMMADIST", 4},
                                  {287, "GAMMAINV", 3},
                                  {288, "CEILING", 2},
                                  {289, "HYPGEOMDIST", 4},
                                  {290, "LOGNORMDIST", 3},
                                  {291, "LOGINV", 3},
                                  {292, "NEGBINOMDIST", 3},
                                  {293, "NORMDIST", 4},
                                  {294, "NORMSDIST", 1},
                                  {295, "NORMINV", 3},
                                  {296, "NORMSINV", 1},
                                  {297, "STANDARDIZE", 3},
                                  {298, "ODD", 1},
                                  {299, "PERMUT", 2},
                                  {300, "POISSON", 3},
                                  {301, "TDIST", 3},
                                  {302, "WEIBULL", 4},
                                  {303, "SUMXMY2", 2},
                                  {304, "SUMX2MY2", 2},
                                  {305, "SUMX2PY2", 2},
                                  {306, "CHITEST", 2},
                                  {307, "CORREL", 2},
                                  {308, "COVAR", 2},
                                  {309, "FORECAST", 3},
                                  {310, "FTEST", 2},
                                  {311, "INTERCEPT", 2},
                                  {312, "PEARSON", 2},
                                  {313, "RSQ", 2},
                                  {314, "STEYX", 2},
                                  {315, "SLOPE", 2},
                                  {316, "TTEST", 4},
                                  {317, "PROB", -1},
                                  {318, "DEVSQ", -1},
                                  {319, "GEOMEAN", -1},
                                  {320, "HARMEAN", -1},
                                  {321, "SUMSQ", -1},
                                  {322, "KURT", -1},
                                  {323, "SKEW", -1},
                                  {324, "ZTEST", -1},
                                  {325, "LARGE", 2},
                                  {326, "SMALL", 2},
                                  {327, "QUARTILE", 2},
                                  {328, "PERCENTILE", 2},
                                  {329, "PERCENTRANK", -1},
                                  {330, "MODE", -1},
                                  {331, "TRIMMEAN", 2},
                                  {332, "TINV", 2},
                                  {336, "CONCATENATE", -1},
                                  {337, "POWER", 2},
                                  {342, "RADIANS", 1},
                                  {343, "DEGREES", 1},
                                  {344, "SUBTOTAL", -1},
                                  {345, "SUMIF", -1},
                                  {346, "COUNTIF", 2},
                                  {347, "COUNTBLANK", 1},
                                  {350, "ISPMT", 4},
                                  {354, "ROMAN", -1},
                                  {358, "GETPIVOTDATA", -1},
                                  {359, "HYPERLINK", -1},
                                  {360, "PHONETIC", 1},
                                  {361, "AVERAGEA", -1},
                                  {362, "MAXA", -1},
                                  {363, "MINA", -1},
                                  {364, "STDEVPA", -1},
                                  {365, "VARPA", -1},
                                  {366, "STDEVA", -1},
                                  {367, "VARA", -1}};

// Linear search of the table by id. The ids have gaps (53 to 55 are absent, for instance), so an
// unlisted id returns nullptr and the caller gives up on the formula.
const Function* FindFunction(int id) {
  for (const Function& f : Functions)
    if (f.id == id) return &f;
  return nullptr;
}


// A read cursor over the token bytes. Only has() and atEnd() look at the size; u8, u16, f64, skip
// and bytes advance without checking, so every caller checks has(n) for the full count it is about
// to read.
class Tokens {
 public:
  explicit Tokens(QByteArrayView b) : b_(b) {}
  // True when n more bytes remain: with 5 bytes and pos_ at 3, has(2) holds and has(3) does not.
  bool has(qsizetype n) const { return pos_ + n <= b_.size(); }
  bool atEnd() const { return pos_ >= b_.size(); }
  quint8 u8() { return quint8(b_[pos_++]); }
  quint16 u16() {
    const quint16 v = qFromLittleEndian<quint16>(b_.data() + pos_);
    pos_ += 2;
    return v;
  }
  // The double is copied out byte by byte because the position need not be aligned for a double;
  // qFromLittleEndian then swaps only on a big-endian host.
  double f64() {
    double v;
    std::memcpy(&v, b_.data() + pos_, 8);
    pos_ += 8;
    return qFromLittleEndian(v);
  }
  void skip(qsizetype n) { pos_ += n; }
  // Returns a view into the same bytes, not a copy, valid only as long as the caller's buffer is.
  QByteArrayView bytes(qsizetype n) {
    const QByteArrayView v = b_.sliced(pos_, n);
    pos_ += n;
    return v;
  }

 private:
  QByteArrayView b_;
  qsizetype pos_ = 0;
};

// A cell reference from its row word and column word (flags in the column's
// two top bits). Relative parts of shared-formula references are offsets.
QString Reference(quint16 rowWord, quint16 columnWord, bool offsets,
                  const BiffFormulaContext& ctx) {
  // Both flags sit in the column word whichever part they describe: bit 15 marks the row relative
  // and bit 14 the column. Only the low eight bits give the column number.
  const bool rowRelative = columnWord & 0x8000;
  const bool columnRelative = columnWord & 0x4000;
  int column = columnWord & 0xFF;
  int row = rowWord;
  if (offsets) {
    // For a shared formula the relative column is a signed offset from ctx.column, wrapped to
    // 0..255: column byte 0xFE reads as -2, so at ctx.column 5 it gives 3.
    if (columnRelative) column = (ctx.column + qint8(column)) & 0xFF;
    // Likewise the row word is a signed 16-bit offset from ctx.row, wrapped to 0..65535: at
    // ctx.row 10 the word 0xFFFF reads as -1 and gives row 9, written as 10.
    if (rowRelative) row = (ctx.row + qint16(rowWord)) & 0xFFFF;
  }
  // Absolute parts take a leading $; rows are stored from zero and written from one.
  return (columnRelative ? QString() : QStringLiteral("$")) + ColumnLetters(column) +
         (rowRelative ? QString() : QStringLiteral("$")) + QString::number(row + 1);
}

QString SheetPrefix(const QString& name) {
  // A name counts as plain only when it is not empty, does not begin with a digit and holds
  // nothing but letters, digits, _ and dots.
  bool plain = !name.isEmpty() && !name[0].isDigit();
  for (QChar c : name)
    if (!c.isLetterOrNumber() && c != u'_' && c != u'.') plain = false;
  if (plain) return name + u'!';
  // Any other name is quoted, with its own single quotes doubled: my sheet gives 'my sheet'! and
  // a'b gives 'a''b'!.
  return u'\'' + QString(name).replace(u'\'', QStringLiteral("''")) + QStringLiteral("'!");
}

}  // namespace

// Returns the formula text without a leading =, or nullopt when the bytes cannot be read in full.
std::optional<QString> DecompileBiffFormula(QByteArrayView bytes, const BiffFormulaContext& ctx) {
  Tokens t(bytes);
  // Each entry is the finished text of one operand; operators and functions consume entries from
  // the back.
  std::vector<QString> stack;
  // Moves the top entry into out. It returns false on an empty stack, which each caller turns into
  // nullopt, so malformed bytes never read past the stack.
  auto pop = [&](QString& out) {
    if (stack.empty()) return false;
    out = std::move(stack.back());
    stack.pop_back();
    return true;
  };
  // Indexed by token minus 3, in token order 0x03 to 0x11; the last three are the space, comma and
  // colon reference operators.
  static const char* const binary[] = {
      "+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};
  while (!t.atEnd()) {
    const quint8 token = t.u8();
    // For a binary operator the right operand is on top, so it is popped first: tokens pushing 1
    // and 2 followed by 0x03 leave 1+2. No parentheses are added here; they come only from token
    // 0x15.
    if (token >= 0x03 && token <= 0x11) {
      QString a, b;
      if (!pop(b) || !pop(a)) return std::nullopt;
      stack.push_back(a + QString::fromLatin1(binary[token - 0x03]) + b);
      continue;
    }
    QString a;
    switch (token) {
      // Unary plus and minus prefix their operand and 0x14 appends a percent sign; none of them
      // adds parentheses.
      case 0x12:
        if (!pop(a)) return std::nullopt;
        stack.push_back(u'+' + a);
        continue;
      case 0x13:
        if (!pop(a)) return std::nullopt;
        stack.push_back(u'-' + a);
        continue;
      case 0x14:
        if (!pop(a)) return std::nullopt;
        stack.push_back(a + u'%');
        continue;
      // Wraps the top entry in parentheses, keeping the grouping the bytes record.
      case 0x15:
        if (!pop(a)) return std::nullopt;
        stack.push_back(u'(' + a + u')');
        continue;
      // Pushes an empty entry, so an omitted argument shows as nothing between commas, as in
      // IF(A1,,2).
      case 0x16:
        stack.emplace_back();
        continue;
      // A string literal: a length byte, then a flag byte whose low bit selects two bytes per
      // character, then the characters.
      case 0x17: {
        if (!t.has(2)) return std::nullopt;
        const int count = t.u8();
        const bool wide = t.u8() & 1;
        // The byte count of the characters: 5 characters take 10 bytes when wide and 5 otherwise.
        const qsizetype size = wide ? count * 2 : count;
        if (!t.has(size)) return std::nullopt;
        const QByteArrayView chars = t.bytes(size);
        QString text;
        // Wide characters are little-endian 16-bit units; narrow bytes are taken as code points 0
        // to 255.
        for (int i = 0; i < count; ++i)
          text += wide ? QChar(qFromLittleEndian<quint16>(chars.data() + 2 * i))
                       : QChar(uchar(chars[i]));
        // Inner double quotes are doubled so the result reads as one literal: a"b becomes "a""b".
        stack.push_back(u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"');
        continue;
      }
      // A kind byte and a 16-bit word follow. Most kinds leave the stack untouched; only their
      // bytes are passed over.
      case 0x19: {
        if (!t.has(3)) return std::nullopt;
        const quint8 kind = t.u8();
        const quint16 data = t.u16();
        if (kind & 0x04) {  // jump table of CHOOSE
          // The table holds data + 1 16-bit words, so data 3 skips 8 more bytes.
          if (!t.has(2 * (qsizetype(data) + 1))) return std::nullopt;
          t.skip(2 * (qsizetype(data) + 1));
        }
        if (kind & 0x10) {  // SUM of a single argument
          if (!pop(a)) return std::nullopt;
          // Wraps the top entry, so A1:A9 becomes SUM(A1:A9).
          stack.push_back(QStringLiteral("SUM(") + a + u')');
        }
        continue;
      }
      // An error literal, written through BiffErrorText.
      case 0x1C:
        if (!t.has(1)) return std::nullopt;
        stack.push_back(BiffErrorText(t.u8()));
        continue;
      // Any nonzero byte reads as TRUE.
      case 0x1D:
        if (!t.has(1)) return std::nullopt;
        stack.push_back(t.u8() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        continue;
      // A whole number stored as an unsigned 16-bit word, 0 to 65535.
      case 0x1E:
        if (!t.has(2)) return std::nullopt;
        stack.push_back(QString::number(t.u16()));
        continue;
      case 0x1F:
        if (!t.has(8)) return std::nullopt;
        // An 8-byte double, written in the shortest form that reads back to the same value, so 0.1
        // stays 0.1 instead of seventeen digits.
        stack.push_back(QString::number(t.f64(), 'g', QLocale::FloatingPointShortest));
        continue;
      default:
        break;
    }
    // Tokens from 0x20 to 0x7F form three runs of 32 that differ only in the bits 0x60; anything
    // outside that range that was not matched above gives nullopt.
    if (token < 0x20 || token > 0x7F) return std::nullopt;  // tables, array constants, ...
    // Folds the three runs onto the first: 0x41 and 0x61 both become 0x21, and 0x44 becomes 0x24.
    // The reference cases below still test token itself for bit 0x08.
    switch ((token & 0x1F) | 0x20) {
      // A function with a fixed argument count. The id must be in the table with a count of zero
      // or more, and the stack must hold that many entries; a variable-count function under this
      // token gives nullopt.
      case 0x21: {
        if (!t.has(2)) return std::nullopt;
        const Function* f = FindFunction(t.u16());
        if (!f || f->args < 0 || int(stack.size()) < f->args) return std::nullopt;
        QStringList args;
        // Popping from the back and prepending keeps the written order: with A1 then 2 on top of
        // the stack, ROUND (id 27) yields ROUND(A1,2).
        for (int i = 0; i < f->args; ++i) args.prepend(stack.back()), stack.pop_back();
        stack.push_back(QString::fromLatin1(f->name) + u'(' + args.join(u',') + u')');
        break;
      }
      case 0x22: {
        if (!t.has(3)) return std::nullopt;
        // The argument count travels in the token's first byte, of which only the low seven bits
        // count. The table's own count is not consulted, so fixed-count functions are accepted
        // here too.
        const int count = t.u8() & 0x7F;
        const quint16 id = t.u16();
        // An id with bit 15 set is never looked up and gives nullopt.
        const Function* f = (id & 0x8000) ? nullptr : FindFunction(id);
        if (!f || int(stack.size()) < count) return std::nullopt;
        QStringList args;
        for (int i = 0; i < count; ++i) args.prepend(stack.back()), stack.pop_back();
        stack.push_back(QString::fromLatin1(f->name) + u'(' + args.join(u',') + u')');
        break;
      }
      case 0x23: {
        if (!t.has(4)) return std::nullopt;
        // A 16-bit name index, read through ctx.definedName; the two bytes after it are skipped.
        // No callback, or an empty name, gives nullopt.
        const QString name = ctx.definedName ? ctx.definedName(t.u16()) : QString();
        t.skip(2);
        if (name.isEmpty()) return std::nullopt;
        stack.push_back(name);
        break;
      }
      case 0x24:
      case 0x2C: {
        if (!t.has(4)) return std::nullopt;
        const quint16 row = t.u16();
        // The row word comes first, then the column word. When token bit 0x08 is set, as in 0x2C,
        // the relative parts are offsets from ctx.
        stack.push_back(Reference(row, t.u16(), token & 0x08, ctx));
        break;
      }
      case 0x25:
      case 0x2D: {
        if (!t.has(8)) return std::nullopt;
        const quint16 r1 = t.u16(), r2 = t.u16(), c1 = t.u16(), c2 = t.u16();
        const bool offsets = token & 0x08;
        // An area holds two row words then two column words, and is written first:last with both
        // corners read the same way.
        stack.push_back(Reference(r1, c1, offsets, ctx) + u':' + Reference(r2, c2, offsets, ctx));
        break;
      }
      // Nothing is pushed for these tokens, so the stack balance comes from the tokens that
      // follow.
      case 0x26:
      case 0x27:
      case 0x28:
        if (!t.has(6)) return std::nullopt;
        t.skip(6);  // the sub-expression follows as ordinary tokens
        break;
      // Two bytes are passed over and nothing is pushed.
      case 0x29:
        if (!t.has(2)) return std::nullopt;
        t.skip(2);
        break;
      case 0x2A:
      case 0x2B: {
        // When token & 0x1F is 0x0A, 4 bytes are passed over, otherwise 8; either way #REF! is
        // pushed.
        const qsizetype n = (token & 0x1F) == 0x0A ? 4 : 8;
        if (!t.has(n)) return std::nullopt;
        t.skip(n);
        stack.push_back(QStringLiteral("#REF!"));
        break;
      }
      case 0x3A:
      case 0x3B: {
        // A reference into another sheet: a 16-bit sheet index, then the row and column words as
        // above, 6 bytes for one cell and 10 for an area. Relative flags only drop the $ and never
        // apply offsets.
        const bool area = (token & 0x1F) == 0x1B;
        if (!t.has(area ? 10 : 6)) return std::nullopt;
        // The index is named through ctx.sheetName; no callback, or an empty name, gives nullopt.
        const QString sheet = ctx.sheetName ? ctx.sheetName(t.u16()) : QString();
        if (sheet.isEmpty()) return std::nullopt;
        QString ref;
        if (area) {
          const quint16 r1 = t.u16(), r2 = t.u16(), c1 = t.u16(), c2 = t.u16();
          ref = Reference(r1, c1, false, ctx) + u':' + Reference(r2, c2, false, ctx);
        } else {
          const quint16 row = t.u16();
          ref = Reference(row, t.u16(), false, ctx);
        }
        // The sheet prefix is quoted only when needed, giving Data! or 'my data'! before the
        // reference.
        stack.push_back(SheetPrefix(sheet) + ref);
        break;
      }
      case 0x3C:
      case 0x3D: {
        // As for 0x2A and 0x2B but with the sheet index included: 6 bytes for one cell, 10 for an
        // area, and #REF! is pushed.
        const qsizetype n = (token & 0x1F) == 0x1C ? 6 : 10;
        if (!t.has(n)) return std::nullopt;
        t.skip(n);
        stack.push_back(QStringLiteral("#REF!"));
        break;
      }
      default:
        return std::nullopt;
    }
  }
  // A complete formula leaves exactly one entry. Empty bytes, or operands left over such as two
  // literals with no operator between them, give nullopt.
  if (stack.size() != 1) return std::nullopt;
  return stack.back();
}

// Maps error codes to their sheet texts; any code not listed is also written as #N/A.
QString BiffErrorText(int code) {
  switch (code) {
    case 0x00:
      return QStringLiteral("#NULL!");
    case 0x07:
      return QStringLiteral("#DIV/0!");
    case 0x0F:
      return QStringLiteral("#VALUE!");
    case 0x17:
      return QStringLiteral("#REF!");
    case 0x1D:
      return QStringLiteral("#NAME?");
    case 0x24:
      return QStringLiteral("#NUM!");
    case 0x2A:
      return QStringLiteral("#N/A");
  }
  return QStringLiteral("#N/A");
}

}  // namespace workbook
