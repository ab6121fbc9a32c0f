// The formula evaluator: a recursive-descent parser into a small tree, and an
// evaluator with a spreadsheet's value rules (empty cells read as 0 or "",
// text in ranges is skipped by the aggregates, errors travel upwards). Sums
// and differences that cancel to within rounding noise give exactly 0, as
// spreadsheet programs make them, so a balanced total shows 0.00, not 1E-12.
#include "workbook/formula_eval.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace workbook {

// Walks the nested containers sheet by sheet, then row by row, then column by column, and flattens
// them into (sheet, row, column) tuples. The order of the result is the containers' own iteration
// order. Recalculate uses this list as the start of its worklist of places to follow.
std::vector<std::tuple<int, int, int>> ChangedCells::list() const {
  std::vector<std::tuple<int, int, int>> out;
  for (const auto& [sheet, rows] : cells_)
    for (const auto& [row, columns] : rows)
      for (int column : columns) out.emplace_back(sheet, row, column);
  return out;
}

namespace {

// HalfAwayFromZero serves ROUND, AwayFromZero serves ROUNDUP, and TowardZero serves ROUNDDOWN and
// TRUNC.
enum class Rounding { HalfAwayFromZero, AwayFromZero, TowardZero };

// Rounds at a decimal place on the 15 significant digits the number shows.
double RoundAt(double number, int digits, Rounding mode) {
  // Zero, infinities and NaN have no digits to cut, so they come back unchanged.
  if (!std::isfinite(number) || number == 0) return number;
  char buffer[64];
  // "%.14e" prints one digit before the point and fourteen after, which is fifteen significant
  // digits. The sign is taken off here and put back at the end, so each mode works on a magnitude
  // only.
  std::snprintf(buffer, sizeof buffer, "%.14e", std::abs(number));
  // buffer: d.dddddddddddddde±XX, 15 significant digits
  std::string mantissa;
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') mantissa += *p;
  // atoi reads the exponent's sign and digits that follow the 'e'.
  const int exponent = std::atoi(p + 1);
  // For 2.345 rounded to 2 places, the exponent is 0, so keep = 0+1+2 = 3, kept is "234" and rest
  // is "500000000000". For 1234.5 at -2 places, the exponent is 3, so keep = 2 and kept is "12",
  // which stands for 1200.
  const int keep = exponent + 1 + digits;  // digits of the mantissa that stay
  // With fifteen or more digits kept, nothing is dropped, and the number is returned exactly as
  // given.
  if (keep >= int(mantissa.size())) return number;
  // A negative keep means every shown digit lies below the rounding place: kept stays empty and
  // the whole mantissa becomes rest. For 0.0006 at 2 places, keep is -1.
  std::string kept = mantissa.substr(0, std::size_t(std::max(keep, 0)));
  const std::string rest = mantissa.substr(kept.size());
  bool up = false;
  switch (mode) {
    case Rounding::HalfAwayFromZero:
      // Half-up needs the first dropped digit to sit right at the rounding place; with keep < 0 it
      // lies further down, so ROUND(0.0006, 2) gives 0, not 0.01.
      up = keep >= 0 && rest[0] >= '5';
      break;
    case Rounding::AwayFromZero:
      // Any non-zero digit dropped rounds the magnitude up. ROUNDUP(0.0006, 2) therefore gives
      // 0.01, through the carry below.
      up = rest.find_first_not_of('0') != std::string::npos;
      break;
    case Rounding::TowardZero:
      break;
  }
  if (up) {
    int i = int(kept.size()) - 1;
    // The carry turns trailing 9s into 0s. For 9.996 at 2 places, "999" becomes "000" and then
    // "1000", which reads as 10.00. An empty kept becomes "1" the same way.
    for (; i >= 0 && kept[std::size_t(i)] == '9'; --i) kept[std::size_t(i)] = '0';
    if (i >= 0)
      ++kept[std::size_t(i)];
    else
      kept.insert(kept.begin(), '1');
  }
  // kept is empty only when nothing rounded up and no digit was kept, so the result is 0. It is
  // returned without the number's sign.
  if (kept.empty()) return 0;
  // kept holds the digits of number × 10^digits (one more when it carried over).
  const std::string text = kept + "e" + std::to_string(-digits);
  // Reading the decimal text with strtod gives the double nearest to, for example, "235e-2".
  // Multiplying or dividing by a power of ten would add a rounding step of its own.
  const double rounded = std::strtod(text.c_str(), nullptr);
  return number < 0 ? -rounded : rounded;
}

}  // namespace

// Half-away rounding on the shown digits: RoundDecimal(2.345, 2) is 2.35 and RoundDecimal(-2.5, 0)
// is -3.
double RoundDecimal(double number, int digits) {
  return RoundAt(number, digits, Rounding::HalfAwayFromZero);
}

namespace {

// The parser turns whole-column and whole-row references into ranges up to these limits, and it
// rejects any reference past them.
constexpr int MaxColumns = 16384;
constexpr int MaxRows = 1048576;
// Nesting limits keep a crafted formula or chain of formulas from exhausting
// the stack; real report formulas stay far below them.
constexpr int MaxNesting = 200;
// Bounds the chain of evaluate calls and formula cells counted by Deeper, so a long chain of
// formulas that read formulas fails instead of recursing without end.
constexpr int MaxDepth = 1000;

// ---- values ----

struct Value {
  // type decides which field counts. number holds a Number, or a Boolean as 1 or 0. text holds a
  // Text, or an Error's code such as "#DIV/0!".
  ValueType type = ValueType::Empty;
  double number = 0;
  QString text;
  static Value Num(double n) { return {ValueType::Number, n, {}}; }
  static Value Str(QString s) { return {ValueType::Text, 0, std::move(s)}; }
  static Value Bool(bool b) { return {ValueType::Boolean, b ? 1.0 : 0.0, {}}; }
  static Value Err(const char* code) { return {ValueType::Error, 0, QString::fromLatin1(code)}; }
  bool isError() const { return type == ValueType::Error; }
};

// sheet is -1 when the parser could not find the named sheet. Such areas are left out of the
// reads, and evaluating them fails.
struct Area {
  int sheet = 0;
  Range range;
};

// A result: a value or a reference to an area.
struct Operand {
  // A reference stays an area while aggregates walk its cells. Operators and scalar arguments
  // bring it down to one value through scalar().
  bool isArea = false;
  Area area;
  Value value;
};

// The tolerance is 2^-48 times |a| (16777216 is 2^24). 0.1+0.2 and 0.3 differ by about 5.6e-17,
// which is below 0.3 × 3.6e-15, so they count as equal. The tolerance is scaled by a only, not by
// b.
bool ApproxEqual(double a, double b) {
  if (a == b) return true;
  return std::abs(a - b) < std::abs(a) * (1.0 / (16777216.0 * 16777216.0));
}
double ApproxAdd(double a, double b) {
  // Only terms of opposite sign can cancel. (0.1+0.2) + -0.3 gives exactly 0 instead of 5.55e-17.
  if (((a < 0 && b > 0) || (b < 0 && a > 0)) && ApproxEqual(a, -b)) return 0;
  return a + b;
}
double ApproxSub(double a, double b) {
  // A difference can cancel only between terms of the same sign; 0.3 - (0.1+0.2) is exactly 0.
  if (((a < 0 && b < 0) || (a > 0 && b > 0)) && ApproxEqual(a, b)) return 0;
  return a - b;
}

// Compensated summation, so a long column of amounts adds up to the cent; a
// total that cancels to rounding noise of its largest term is 0.
class Sum {
 public:
  // This is Neumaier's compensated sum. c_ gathers the low-order bits that each addition to sum_
  // loses, and largest_ scales the noise threshold in value().
  void add(double x) {
    largest_ = std::max(largest_, std::abs(x));
    const double t = sum_ + x;
    // The smaller of the two terms is the one whose low bits are lost, so its part of the error is
    // recovered.
    if (std::abs(sum_) >= std::abs(x))
      c_ += (sum_ - t) + x;
    else
      c_ += (x - t) + sum_;
    sum_ = t;
  }
  // A total below 2^-48 of the largest single term is taken as noise. For example, 100.10 + 200.20
  // - 300.30 gives 0.
  double value() const {
    const double total = sum_ + c_;
    // An empty Sum has largest_ 0, so value() returns 0 with no special case.
    return std::abs(total) < largest_ * (1.0 / (16777216.0 * 16777216.0)) ? 0 : total;
  }

 private:
  double sum_ = 0, c_ = 0, largest_ = 0;
};

std::optional<double> NumberFromText(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  double scale = 1;
  if (t.endsWith(u'%')) {
    scale = 0.01;
    t.chop(1);
  }
  static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
  if (grouped.match(t).hasMatch()) t.remove(u',');
  bool ok = false;
  const double n = t.toDouble(&ok);
  if (!ok) return std::nullopt;
  return n * scale;
}

// The text a number gives in "&": up to 15 significant digits, no trailing zeros.
QString NumberText(double n) {
  // Both 0 and -0 give "0".
  if (n == 0) return QStringLiteral("0");
  // 'g' with 15 digits drops trailing zeros and shows 0.1+0.2 as "0.3".
  QString s = QString::number(n, 'g', 15);
  const int e = int(s.indexOf(u'e'));
  if (e < 0) return s;
  QString mantissa = s.left(e);
  QString exponent = s.mid(e + 1);
  // 'g' output always has a sign after the 'e', so the first exponent character is taken as '+' or
  // '-'.
  const QChar sign = exponent[0];
  exponent = exponent.mid(1);
  while (exponent.size() > 2 && exponent.startsWith(u'0')) exponent.remove(0, 1);
  if (exponent.size() < 2) exponent.prepend(u'0');
  return mantissa + u'E' + sign + exponent;
}

// A number argument as a whole number, cut toward zero and held within
// ±limit, so that any number a file holds converts safely.
qint64 Whole(double x, qint64 limit) {
  // NaN has no whole value and gives 0.
  if (std::isnan(x)) return 0;
  // The value is clamped before the cast, so that an infinity or 1e300 becomes ±limit. Whole(-2.7,
  // 400) is -2 and Whole(1e300, 400) is 400.
  return qint64(std::clamp(std::trunc(x), -double(limit), double(limit)));
}

// Scalar conversions; an error value comes back as the error.
Value ToNumber(const Value& v) {
  // An empty value is 0 and a Boolean is 1 or 0. Text must read as a number ("12%" gives 0.12), or
  // the result is #VALUE!.
  switch (v.type) {
    case ValueType::Empty:
      return Value::Num(0);
    case ValueType::Number:
    case ValueType::Boolean:
      return Value::Num(v.number);
    case ValueType::Text:
      if (auto n = NumberFromText(v.text)) return Value::Num(*n);
      return Value::Err("#VALUE!");
    case ValueType::Error:
      return v;
  }
  return v;
}

// Numbers use NumberText, so 1/3 joins as "0.333333333333333". Texts and errors come back
// unchanged.
Value ToText(const Value& v) {
  switch (v.type) {
    case ValueType::Empty:
      return Value::Str({});
    case ValueType::Number:
      return Value::Str(NumberText(v.number));
    case ValueType::Boolean:
      return Value::Str(v.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    default:
      return v;
  }
}

// Only the texts TRUE and FALSE, in any case, convert. IF("yes", ...) gives #VALUE!.
Value ToBool(const Value& v) {
  switch (v.type) {
    case ValueType::Empty:
      return Value::Bool(false);
    case ValueType::Number:
    case ValueType::Boolean:
      return Value::Bool(v.number != 0);
    case ValueType::Text:
      if (v.text.compare(u"TRUE", Qt::CaseInsensitive) == 0) return Value::Bool(true);
      if (v.text.compare(u"FALSE", Qt::CaseInsensitive) == 0) return Value::Bool(false);
      return Value::Err("#VALUE!");
    case ValueType::Error:
      return v;
  }
  return v;
}

// -1, 0 or 1 in the spreadsheet's order: numbers, then texts, then logicals.
int Compare(Value a, Value b) {
  // Anything that is neither Number nor Text ranks with the logicals.
  auto rank = [](ValueType t) { return t == ValueType::Number ? 0 : t == ValueType::Text ? 1 : 2; };
  if (a.type == ValueType::Empty && b.type == ValueType::Empty) return 0;
  // An empty side takes the empty value of the other side's kind: "" against text, FALSE against a
  // logical, 0 otherwise. So an empty cell equals "", FALSE and 0 alike.
  if (a.type == ValueType::Empty)
    a = b.type == ValueType::Text      ? Value::Str({})
        : b.type == ValueType::Boolean ? Value::Bool(false)
                                       : Value::Num(0);
  if (b.type == ValueType::Empty)
    b = a.type == ValueType::Text      ? Value::Str({})
        : a.type == ValueType::Boolean ? Value::Bool(false)
                                       : Value::Num(0);
  // Different kinds order by rank, so 5 < "a" and "z" < FALSE.
  if (rank(a.type) != rank(b.type)) return rank(a.type) < rank(b.type) ? -1 : 1;
  if (a.type == ValueType::Text) {
    // Texts compare without regard to case: "abc" = "ABC".
    const int c = a.text.compare(b.text, Qt::CaseInsensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  // Numbers within ApproxEqual's tolerance compare as equal, so 0.1+0.2 = 0.3 is TRUE.
  if (ApproxEqual(a.number, b.number)) return 0;
  return a.number < b.number ? -1 : 1;
}

// ---- parsing ----

struct Node {
  // Missing stands for an empty argument slot, as in IF(A1,,2). Unknown stands for a defined name,
  // which evaluation refuses. Percent is the postfix %.
  enum Kind { Literal, Reference, Function, Unary, Binary, Percent, Missing, Unknown } kind;
  Value value;  // Literal
  Area area;    // Reference
  // Set on a reference whose sheet name was not found; evaluating such a reference fails.
  bool badSheet = false;
  QString name;  // Function name (upper case) or operator
  std::vector<std::unique_ptr<Node>> args;
};
using NodePtr = std::unique_ptr<Node>;

NodePtr Make(Node::Kind kind) {
  auto n = std::make_unique<Node>();
  n->kind = kind;
  return n;
}

// Precedence runs by descending levels, from lowest to highest: comparison, then &, then + and -,
// then * and /, then ^, then the signs and %. Each binary level is left-associative. The sign sits
// below ^, so -2^2 is (-2)^2 = 4, and 2^3^2 is (2^3)^2 = 64. Every method returns null on failure,
// and the failure spreads upwards.
class Parser {
 public:
  Parser(const Workbook& book, int sheet, const QString& text)
      : book_(book), sheet_(sheet), s_(text) {}

  // The whole text must be used up. "1+2)" parses "1+2" and then fails on the leftover ")".
  NodePtr parse() {
    NodePtr n = comparison();
    skipSpace();
    if (!n || pos_ != s_.size()) return nullptr;
    return n;
  }

 private:
  // Only spaces, line feeds and carriage returns are skipped; a tab ends the formula with a parse
  // failure.
  void skipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == u' ' || s_[pos_] == u'\n' || s_[pos_] == u'\r')) ++pos_;
  }
  // Matches a literal operator after spaces. Callers list two-character operators before their
  // one-character prefixes.
  bool take(const char* op) {
    skipSpace();
    const QString o = QString::fromLatin1(op);
    if (s_.mid(pos_, o.size()) != o) return false;
    pos_ += o.size();
    return true;
  }
  // Returns a null QChar at the end of the text, which no branch of the callers accepts.
  QChar peek() {
    skipSpace();
    return pos_ < s_.size() ? s_[pos_] : QChar();
  }

  NodePtr binary(NodePtr left, const QString& op, NodePtr right) {
    // A child that failed to parse makes the operator fail too.
    if (!left || !right) return nullptr;
    NodePtr n = Make(Node::Binary);
    n->name = op;
    n->args.push_back(std::move(left));
    n->args.push_back(std::move(right));
    return n;
  }

  NodePtr comparison() {
    NodePtr left = concat();
    while (left) {
      // "<>", "<=" and ">=" come first. With "<" tried first, "A1<=B1" would take "<" and then
      // fail on "=B1".
      const char* ops[] = {"<>", "<=", ">=", "=", "<", ">"};
      const char* found = nullptr;
      for (const char* op : ops)
        if (take(op)) {
          found = op;
          break;
        }
      if (!found) break;
      left = binary(std::move(left), QString::fromLatin1(found), concat());
    }
    return left;
  }
  NodePtr concat() {
    NodePtr left = additive();
    while (left && take("&")) left = binary(std::move(left), QStringLiteral("&"), additive());
    return left;
  }
  NodePtr additive() {
    NodePtr left = multiplicative();
    while (left) {
      const QChar c = peek();
      if (c != u'+' && c != u'-') break;
      // peek has already skipped spaces, so pos_ is at the operator character itself.
      ++pos_;
      left = binary(std::move(left), QString(c), multiplicative());
    }
    return left;
  }
  NodePtr multiplicative() {
    NodePtr left = power();
    while (left) {
      const QChar c = peek();
      if (c != u'*' && c != u'/') break;
      ++pos_;
      left = binary(std::move(left), QString(c), power());
    }
    return left;
  }
  NodePtr power() {
    NodePtr left = unary();
    while (left && take("^")) left = binary(std::move(left), QStringLiteral("^"), unary());
    return left;
  }
  NodePtr unary() {
    // Each parenthesis, function argument and sign passes through unary, so this counter bounds
    // the recursion of the whole parser. Deeper than 200 levels, the parse fails and the formula
    // is not evaluated.
    if (nesting_ >= MaxNesting) return nullptr;
    ++nesting_;
    NodePtr n = unaryBody();
    --nesting_;
    return n;
  }
  NodePtr unaryBody() {
    const QChar c = peek();
    if (c == u'-' || c == u'+') {
      ++pos_;
      NodePtr operand = unary();
      if (!operand) return nullptr;
      NodePtr n = Make(Node::Unary);
      n->name = QString(c);
      n->args.push_back(std::move(operand));
      return n;
    }
    NodePtr n = primary();
    // % can repeat: 50%% reads as 50/100/100 = 0.005.
    while (n && take("%")) {
      NodePtr p = Make(Node::Percent);
      p->args.push_back(std::move(n));
      n = std::move(p);
    }
    return n;
  }

  static bool nameChar(QChar c) {
    // '.' and '$' count as name characters, so "_xlfn.IFNA" and "$A$1" are read as one word.
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$';
  }

  NodePtr primary() {
    const QChar c = peek();
    if (c.isNull()) return nullptr;
    if (c == u'(') {
      ++pos_;
      NodePtr inner = comparison();
      if (!inner || !take(")")) return nullptr;
      return inner;
    }
    if (c == u'"') return string();
    // Digits are tried as a reference first. "3:5" is a row range, while a lone "3" gives a row
    // without a column, which reference() rejects, so number() reads it. "1.5" fails as a
    // reference because '.' follows the row digits.
    if (c.isDigit() || c == u'.') {
      // A row range such as 3:5 also starts with a digit.
      if (NodePtr ref = reference(sheet_)) return ref;
      return number();
    }
    if (c == u'#') return error();
    if (c == u'\'') {
      // Reads a quoted sheet name such as 'Q1 Sales'!A1. A name without a closing quote and a "!"
      // fails the parse.
      const auto sheet = sheetPrefix();
      if (!sheet) return nullptr;
      return reference(*sheet);
    }
    // A name: a function, TRUE or FALSE, a sheet prefix, a reference or a defined name.
    const qsizetype start = pos_;
    while (pos_ < s_.size() && nameChar(s_[pos_])) ++pos_;
    if (pos_ == start) return nullptr;
    const QString word = s_.mid(start, pos_ - start);
    // "Sheet2!A1": a name not in the book gives sheet -1. The reference is still built and marked
    // badSheet, so the parse succeeds and only the evaluation fails.
    if (pos_ < s_.size() && s_[pos_] == u'!') {
      ++pos_;
      const int sheet = book_.sheetIndex(word);
      NodePtr ref = reference(sheet);
      if (ref && sheet < 0) ref->badSheet = true;
      return ref;
    }
    // A word directly followed by "(" is a function call. Its name is upper-cased, so sum( and
    // SUM( are the same function.
    if (pos_ < s_.size() && s_[pos_] == u'(') {
      ++pos_;
      // Functions newer than the file format carry a prefix in the file.
      QString name = word.toUpper();
      // "_XLFN.IFNA" becomes "IFNA".
      if (name.startsWith(QLatin1String("_XLFN."))) name = name.mid(6);
      return function(name);
    }
    // The word is read again as a reference, so that "A1:B5" can cross the colon, which is not a
    // name character.
    pos_ = start;
    if (NodePtr ref = reference(sheet_)) return ref;
    // "TRUE" is not taken as a column, because reference() rejects four letters, so it reaches
    // this literal test.
    pos_ = start + word.size();
    if (word.compare(u"TRUE", Qt::CaseInsensitive) == 0) {
      NodePtr n = Make(Node::Literal);
      n->value = Value::Bool(true);
      return n;
    }
    if (word.compare(u"FALSE", Qt::CaseInsensitive) == 0) {
      NodePtr n = Make(Node::Literal);
      n->value = Value::Bool(false);
      return n;
    }
    // Any other word becomes Unknown, which evaluation refuses.
    return Make(Node::Unknown);  // a defined name
  }

  // A doubled quote inside the name stands for one quote: 'It''s'!A1 names the sheet It's.
  std::optional<int> sheetPrefix() {
    ++pos_;  // the opening quote
    QString name;
    while (pos_ < s_.size()) {
      if (s_[pos_] == u'\'') {
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == u'\'') {
          name += u'\'';
          pos_ += 2;
          continue;
        }
        break;
      }
      name += s_[pos_++];
    }
    // The quote that ends the name must be followed at once by "!". Otherwise, or when the text
    // ends first, the parse fails.
    if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != u'!') return std::nullopt;
    pos_ += 2;
    // Any name not found gives -1, which evaluation refuses.
    return book_.sheetIndex(name);  // -1 for a sheet of another file or one that is gone
  }

  // "$A$1", "A1:B5", "A:C" or "3:5" at pos_; nullptr (pos_ unchanged) when none is there.
  NodePtr reference(int sheet) {
    // Each call of part reads an optional $, up to three ASCII letters for the column, an optional
    // $, and up to eight digits for the row. It sets to -1 whichever of the two is absent. On
    // success it moves pos_; on failure it leaves pos_ where it was.
    const qsizetype start = pos_;
    auto part = [&](int& column, int& row) {
      column = -1;
      row = -1;
      qsizetype i = pos_;
      if (i < s_.size() && s_[i] == u'$') ++i;
      int letters = 0, c = 0;
      // Letters count in base 26, so "C" gives 3 and "AA" gives 27. At most four letters are read,
      // so a longer word is seen and refused, not cut.
      while (i < s_.size() && s_[i].unicode() < 128 && s_[i].isLetter() && letters < 4) {
        c = c * 26 + (s_[i].toUpper().unicode() - 'A' + 1);
        ++i, ++letters;
      }
      if (letters > 3) return false;
      // The letters count from 1 and columns from 0: "AA" is column 26.
      if (letters > 0) column = c - 1;
      qsizetype j = i;
      if (j < s_.size() && s_[j] == u'$') ++j;
      int digits = 0;
      long r = 0;
      // A ninth digit stops the loop and is then refused as a following name character, so
      // "A123456789" is no reference.
      while (j < s_.size() && s_[j].isDigit() && digits < 8)
        r = r * 10 + s_[j++].digitValue(), ++digits;
      if (digits > 0) {
        // Rows count from 1 in the text and from 0 here, so "A0" gives row -1, which is refused
        // further down.
        row = int(r) - 1;
        i = j;
      } else if (letters == 0) {
        return false;
      }
      // A following name character or "(" means the text was a longer word ("A1B", "A1.") or a
      // call ("LOG10("), not a reference.
      if (i < s_.size() && (nameChar(s_[i]) || s_[i] == u'(')) return false;
      pos_ = i;
      return true;
    };
    int c1, r1, c2, r2;
    if (!part(c1, r1)) {
      pos_ = start;
      return nullptr;
    }
    // A lone part names one cell. A column or row by itself ("A", "3") has a -1 left and is
    // refused further down unless a range follows.
    Range range{c1, r1, c1, r1};
    if (pos_ < s_.size() && s_[pos_] == u':') {
      const qsizetype colon = pos_++;
      if (!part(c2, r2)) {
        // "A1:" with no second part keeps A1 and leaves the colon to the caller. A lone column or
        // row before it fails.
        pos_ = colon;
        if (c1 < 0 || r1 < 0) {
          pos_ = start;
          return nullptr;
        }
      } else {
        // Whole columns (A:C) or whole rows (3:5).
        if ((c1 < 0) != (c2 < 0) || (r1 < 0) != (r2 < 0)) {
          pos_ = start;
          return nullptr;
        }
        // The corners are put in order, so "B5:A1" gives A1:B5.
        range = {std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)};
        // Whole columns take every row of a sheet, and whole rows take every column.
        if (c1 < 0) range.firstColumn = 0, range.lastColumn = MaxColumns - 1;
        if (r1 < 0) range.firstRow = 0, range.lastRow = MaxRows - 1;
      }
    }
    // Anything off the grid is refused. "XFE1" gives column 16384, one past the last, and "A0"
    // gives row -1.
    if (range.firstColumn < 0 || range.firstRow < 0 || range.lastColumn >= MaxColumns ||
        range.lastRow >= MaxRows) {
      pos_ = start;
      return nullptr;
    }
    NodePtr n = Make(Node::Reference);
    n->area = {sheet, range};
    return n;
  }

  NodePtr function(const QString& name) {
    NodePtr n = Make(Node::Function);
    n->name = name;
    // A call with no arguments, such as TRUE(), has an empty argument list.
    if (take(")")) return n;
    for (;;) {
      const QChar c = peek();
      // An empty slot becomes Missing, so "IF(A1,,2)" has three arguments and "F(,)" has two.
      if (c == u',' || c == u')')
        n->args.push_back(Make(Node::Missing));
      else if (NodePtr arg = comparison())
        n->args.push_back(std::move(arg));
      else
        return nullptr;
      if (take(",")) continue;
      // After each argument comes "," or ")"; anything else fails the call.
      if (take(")")) return n;
      return nullptr;
    }
  }

  NodePtr string() {
    ++pos_;
    QString text;
    while (pos_ < s_.size()) {
      if (s_[pos_] == u'"') {
        // A doubled quote stands for one quote in the text: """a""" gives "a" with its quotes.
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == u'"') {
          text += u'"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        NodePtr n = Make(Node::Literal);
        n->value = Value::Str(text);
        return n;
      }
      text += s_[pos_++];
    }
    // A string with no closing quote fails the parse.
    return nullptr;
  }

  NodePtr number() {
    const qsizetype start = pos_;
    while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == u'.')) ++pos_;
    if (pos_ < s_.size() && (s_[pos_] == u'e' || s_[pos_] == u'E')) {
      qsizetype j = pos_ + 1;
      if (j < s_.size() && (s_[j] == u'+' || s_[j] == u'-')) ++j;
      // The exponent is taken only when a digit follows. In "2E" the number is 2, and the leftover
      // "E" fails the parse.
      if (j < s_.size() && s_[j].isDigit()) {
        pos_ = j;
        while (pos_ < s_.size() && s_[pos_].isDigit()) ++pos_;
      }
    }
    bool ok = false;
    const double v = s_.mid(start, pos_ - start).toDouble(&ok);
    if (!ok) return nullptr;
    NodePtr n = Make(Node::Literal);
    n->value = Value::Num(v);
    return n;
  }

  NodePtr error() {
    static const char* const codes[] = {"#DIV/0!", "#VALUE!", "#REF!", "#NAME?",
                                        "#NUM!",   "#N/A",    "#NULL!"};
    // Error literals match without regard to case. The stored code comes from this table, so
    // "#n/a" is kept as "#N/A".
    for (const char* code : codes)
      if (s_.mid(pos_, qsizetype(std::strlen(code)))
              .compare(QLatin1String(code), Qt::CaseInsensitive) == 0) {
        pos_ += qsizetype(std::strlen(code));
        NodePtr n = Make(Node::Literal);
        n->value = Value::Err(code);
        return n;
      }
    return nullptr;
  }

  const Workbook& book_;
  // Unprefixed references belong to the sheet of the formula being parsed.
  int sheet_;
  QString s_;
  qsizetype pos_ = 0;
  int nesting_ = 0;
};

void CollectAreas(const Node& n, std::vector<Area>& out) {
  // Every reference in the tree is collected, including lookup tables and INDEX areas. References
  // to sheets not found are left out.
  if (n.kind == Node::Reference && n.area.sheet >= 0) out.push_back(n.area);
  for (const auto& a : n.args) CollectAreas(*a, out);
}

// ---- evaluation ----

struct FormulaCell {
  // row and column give the cell's place, and formulas are looked up by (sheet, row, column), with
  // the row before the column.
  int sheet, column, row;
  // A formula that does not parse has no tree and fails each time it is evaluated.
  NodePtr tree;  // null when the text does not parse
  std::vector<Area> reads;
  // Set when Recalculate finds that the formula reads a changed cell or a stale formula. Its
  // cached value then cannot be used.
  bool dirty = false;
  // Busy marks a formula whose evaluation is still under way further up the stack. Meeting it
  // again means a circular reference.
  enum State { Pending, Busy, Done, Failed } state = Pending;
};

// Thrown through the evaluation when a formula cannot be evaluated.
struct CannotEvaluate {};

// The Evaluator reads the book through book_. When it is given formulas_, it evaluates a formula
// cell before reading it, and through writable_ it stores each result back as the cell's cached
// value. Without them, formula cells read as their cached values.
class Evaluator {
 public:
  // book may be changed (cached values stored) only through store().
  Evaluator(const Workbook& book, std::map<std::tuple<int, int, int>, FormulaCell*>* formulas,
            Workbook* writable)
      : book_(book), formulas_(formulas), writable_(writable) {}

  // Evaluates one formula cell (and the formulas it reads first).
  bool evaluateCell(FormulaCell& f) {
    // A result is computed once per run; later reads reuse the stored value.
    if (f.state == FormulaCell::Done) return true;
    // A Busy formula met again is a cycle, so both the cycle and the formulas reading it fail.
    if (f.state == FormulaCell::Failed || f.state == FormulaCell::Busy) return false;
    if (!f.tree || depth_ > MaxDepth) {
      f.state = FormulaCell::Failed;
      return false;
    }
    f.state = FormulaCell::Busy;
    std::optional<Value> result;
    try {
      Deeper guard(depth_);
      // The Deeper guard may throw as well; it is inside the try, so its throw is caught here too.
      // scalar lets a formula such as =A1:A10 take the cell in its own row.
      result = scalar(evaluate(*f.tree, f.sheet, f.column, f.row), f.column, f.row);
    } catch (const CannotEvaluate&) {
    }
    if (!result) {
      f.state = FormulaCell::Failed;
      return false;
    }
    // "=A1" with A1 empty gives 0, not an empty cell.
    if (result->type == ValueType::Empty) *result = Value::Num(0);
    // Storing comes before Done, so cellValue, which looks the cell up again, reads this result.
    if (writable_) store(f, *result);
    f.state = FormulaCell::Done;
    return true;
  }

  Value evaluateText(const Node& tree, int sheet, int column, int row) {
    // Nothing is caught here; EvaluateFormula turns a CannotEvaluate into no result.
    Value v = scalar(evaluate(tree, sheet, column, row), column, row);
    return v.type == ValueType::Empty ? Value::Num(0) : v;
  }

 private:
  void store(const FormulaCell& f, const Value& v) {
    Cell cached;
    cached.type = v.type;
    // Numbers and logicals go into number, and texts and error codes into text. The formula text
    // of the old cell is kept.
    cached.number = v.type == ValueType::Number || v.type == ValueType::Boolean ? v.number : 0;
    cached.text = v.type == ValueType::Text || v.type == ValueType::Error ? v.text : QString();
    Sheet& sheet = writable_->sheet(f.sheet);
    const Cell* old = sheet.cell(f.column, f.row);
    sheet.setFormula(f.column, f.row, old ? old->formula : QString(), cached);
  }

  // The value of a cell, evaluating it first when it is a formula of this run.
  Value cellValue(int sheet, int column, int row) {
    // Sheet indices from the parser or from functions are checked here, and a bad one fails the
    // formula.
    if (sheet < 0 || sheet >= book_.sheetCount()) throw CannotEvaluate{};
    const Cell* c = book_.sheet(sheet).cell(column, row);
    // A place that holds no cell reads as an empty value.
    if (!c) return {};
    if (c->isFormula() && formulas_) {
      auto it = formulas_->find({sheet, row, column});
      if (it != formulas_->end()) {
        FormulaCell& f = *it->second;
        // A formula the fill made stale must be evaluated; another one may
        // fall back on its cached value.
        if (!evaluateCell(f) && (f.dirty || f.state == FormulaCell::Busy)) throw CannotEvaluate{};
        c = book_.sheet(sheet).cell(column, row);
      }
    }
    Value v;
    v.type = c->type;
    v.number = c->number;
    v.text = c->text;
    // A constant cell with empty text reads as empty. A formula that returns "" stays text, so
    // ISBLANK on it is FALSE.
    if (v.type == ValueType::Text && v.text.isEmpty() && !c->isFormula()) v.type = ValueType::Empty;
    return v;
  }

  // The cells of an area that hold something, clipped to the sheet's extent.
  template <typename F>
  void forEachCell(const Area& a, F f) {
    // The area is walked row by row, and each row only as far as its stored cells reach. "A:A"
    // thus costs as many steps as the rows the sheet has, not 1048576. The callback gets each
    // position as offsets from the area's top-left corner.
    if (a.sheet < 0 || a.sheet >= book_.sheetCount()) throw CannotEvaluate{};
    const Sheet& s = book_.sheet(a.sheet);
    const int lastRow = std::min(a.range.lastRow, s.rowCount() - 1);
    for (int row = a.range.firstRow; row <= lastRow; ++row) {
      const int lastColumn = std::min(a.range.lastColumn, int(s.rowCells(row).size()) - 1);
      for (int column = a.range.firstColumn; column <= lastColumn; ++column)
        f(cellValue(a.sheet, column, row), column - a.range.firstColumn, row - a.range.firstRow);
    }
  }

  // An area used where one value is wanted: its single cell, or the cell in
  // the formula's own row or column (implicit intersection).
  Value scalar(const Operand& o, int column, int row) {
    // A formula in C5 that reads A1:A10 gets A5. A formula in row 12 gets #VALUE!, and so does one
    // that reads a block more than one cell wide and high. The formula's own row and column are
    // used even when the area lies on another sheet.
    if (!o.isArea) return o.value;
    const Range& r = o.area.range;
    if (r.firstColumn == r.lastColumn && r.firstRow == r.lastRow)
      return cellValue(o.area.sheet, r.firstColumn, r.firstRow);
    if (r.firstColumn == r.lastColumn && row >= r.firstRow && row <= r.lastRow)
      return cellValue(o.area.sheet, r.firstColumn, row);
    if (r.firstRow == r.lastRow && column >= r.firstColumn && column <= r.lastColumn)
      return cellValue(o.area.sheet, column, r.firstRow);
    return Value::Err("#VALUE!");
  }

  Operand value(Value v) {
    Operand o;
    o.value = std::move(v);
    return o;
  }

  // Counts the evaluation's nesting, through formulas that read formulas.
  struct Deeper {
    // The count is undone before throwing, because the destructor does not run when a constructor
    // throws.
    explicit Deeper(int& depth) : depth_(depth) {
      if (++depth_ > MaxDepth) {
        --depth_;
        throw CannotEvaluate{};
      }
    }
    ~Deeper() { --depth_; }
    int& depth_;
  };

  Operand evaluate(const Node& n, int sheet, int column, int row) {
    // Every node adds one level, for as long as its evaluation lasts.
    Deeper guard(depth_);
    switch (n.kind) {
      case Node::Literal:
        return value(n.value);
      case Node::Missing:
        return value({});
      case Node::Unknown:
        throw CannotEvaluate{};
      case Node::Reference: {
        // A reference becomes an area without reading its cells. Its consumer decides whether to
        // walk it or to take one value.
        if (n.badSheet || n.area.sheet < 0) throw CannotEvaluate{};
        Operand o;
        o.isArea = true;
        o.area = n.area;
        return o;
      }
      case Node::Unary: {
        // Both signs convert to a number, so +"12" gives 12 and -"abc" gives #VALUE!.
        Value v = ToNumber(scalar(evaluate(*n.args[0], sheet, column, row), column, row));
        if (v.isError()) return value(v);
        return value(Value::Num(n.name == u"-" ? -v.number : v.number));
      }
      case Node::Percent: {
        Value v = ToNumber(scalar(evaluate(*n.args[0], sheet, column, row), column, row));
        if (v.isError()) return value(v);
        return value(Value::Num(v.number / 100));
      }
      case Node::Binary:
        return value(binary(n, sheet, column, row));
      case Node::Function:
        return function(n, sheet, column, row);
    }
    throw CannotEvaluate{};
  }

  Value binary(const Node& n, int sheet, int column, int row) {
    // Both operands are evaluated before the operator is chosen, even for comparisons.
    const Value a = scalar(evaluate(*n.args[0], sheet, column, row), column, row);
    const Value b = scalar(evaluate(*n.args[1], sheet, column, row), column, row);
    const QString& op = n.name;
    if (op == u"&") {
      // Numbers join through NumberText and logicals as TRUE or FALSE: 1&2 gives "12", and
      // TRUE&"x" gives "TRUEx".
      const Value x = ToText(a), y = ToText(b);
      if (x.isError()) return x;
      if (y.isError()) return y;
      return Value::Str(x.text + y.text);
    }
    if (op == u"=" || op == u"<>" || op == u"<" || op == u">" || op == u"<=" || op == u">=") {
      // The left operand's error comes first, so #DIV/0!=#N/A gives #DIV/0!.
      if (a.isError()) return a;
      if (b.isError()) return b;
      const int c = Compare(a, b);
      if (op == u"=") return Value::Bool(c == 0);
      if (op == u"<>") return Value::Bool(c != 0);
      if (op == u"<") return Value::Bool(c < 0);
      if (op == u">") return Value::Bool(c > 0);
      if (op == u"<=") return Value::Bool(c <= 0);
      return Value::Bool(c >= 0);
    }
    const Value x = ToNumber(a), y = ToNumber(b);
    if (x.isError()) return x;
    if (y.isError()) return y;
    double r = 0;
    switch (op[0].unicode()) {
      case '+':
        // Sums and differences that cancel within rounding noise give exactly 0.
        r = ApproxAdd(x.number, y.number);
        break;
      case '-':
        r = ApproxSub(x.number, y.number);
        break;
      case '*':
        r = x.number * y.number;
        break;
      case '/':
        // An empty cell reads as 0, so dividing by it also gives #DIV/0!.
        if (y.number == 0) return Value::Err("#DIV/0!");
        r = x.number / y.number;
        break;
      case '^':
        // pow returns infinity for 0^-1 and NaN for (-8)^(1/3), and both become #NUM! below.
        r = std::pow(x.number, y.number);
        break;
      default:
        throw CannotEvaluate{};
    }
    // Overflow such as 1E308*10 becomes #NUM! instead of an infinite number.
    if (!std::isfinite(r)) return Value::Err("#NUM!");
    return Value::Num(r);
  }

  // The numbers of an aggregate's arguments: from areas only numbers count;
  // a value given directly counts when it reads as a number.
  // Returns an error value when an argument is an error or unreadable text.
  template <typename F>
  std::optional<Value> numbers(const Node& n, int sheet, int column, int row, F take,
                               bool textIsError = true) {
    // In areas only number cells count, while texts, logicals and empty cells are passed over. A
    // value given directly counts when ToNumber accepts it, so TRUE counts as 1 and "4" as 4. With
    // A1:A3 holding 1, "x" and 2, SUM(A1:A3,"4",TRUE) gives 8. The return is empty on success and
    // holds the error otherwise.
    for (const auto& arg : n.args) {
      const Operand o = evaluate(*arg, sheet, column, row);
      if (o.isArea) {
        std::optional<Value> error;
        forEachCell(o.area, [&](const Value& v, int, int) {
          // After the first error, the rest of the area is still walked, but nothing more is
          // taken.
          if (error) return;
          if (v.isError())
            error = v;
          else if (v.type == ValueType::Number)
            take(v.number);
        });
        if (error) return error;
        continue;
      }
      // An empty argument slot adds nothing.
      if (arg->kind == Node::Missing) continue;
      const Value v = o.value;
      if (v.isError()) return v;
      const Value num = ToNumber(v);
      if (num.isError()) {
        if (textIsError) return num;
        continue;
      }
      take(num.number);
    }
    return std::nullopt;
  }

  // Functions are looked up by their upper-case name. A name not listed, or a wrong number of
  // arguments, makes the whole formula not evaluable rather than giving an error value.
  Operand function(const Node& n, int sheet, int column, int row) {
    const QString& name = n.name;
    const auto argc = n.args.size();
    auto arg = [&](std::size_t i) {
      // Each argument is evaluated and then taken down to one value, so ABS(A1:A10) reads the cell
      // in the formula's own row.
      return scalar(evaluate(*n.args[i], sheet, column, row), column, row);
    };
    if (name == u"SUM") {
      Sum sum;
      if (auto e = numbers(n, sheet, column, row, [&](double x) { sum.add(x); })) return value(*e);
      return value(Value::Num(sum.value()));
    }
    if (name == u"AVERAGE") {
      Sum sum;
      int count = 0;
      if (auto e = numbers(n, sheet, column, row, [&](double x) { sum.add(x), ++count; }))
        return value(*e);
      // AVERAGE over no numbers has nothing to divide by.
      if (count == 0) return value(Value::Err("#DIV/0!"));
      return value(Value::Num(sum.value() / count));
    }
    if (name == u"MAX" || name == u"MIN") {
      const bool max = name == u"MAX";
      std::optional<double> best;
      if (auto e = numbers(n, sheet, column, row, [&](double x) {
            if (!best || (max ? x > *best : x < *best)) best = x;
          }))
        return value(*e);
      // MAX and MIN over no numbers give 0.
      return value(Value::Num(best.value_or(0)));
    }
    // COUNT never returns an error. Errors in areas are not counted, and a direct argument is
    // counted when it reads as a number: "5" and TRUE count, "x" does not.
    if (name == u"COUNT") {
      int count = 0;
      for (const auto& a : n.args) {
        const Operand o = evaluate(*a, sheet, column, row);
        if (o.isArea) {
          forEachCell(o.area, [&](const Value& v, int, int) {
            if (v.type == ValueType::Number) ++count;
          });
        } else if (a->kind != Node::Missing && !ToNumber(o.value).isError()) {
          ++count;
        }
      }
      return value(Value::Num(count));
    }
    if (name == u"ABS") {
      if (argc != 1) throw CannotEvaluate{};
      const Value v = ToNumber(arg(0));
      return value(v.isError() ? v : Value::Num(std::abs(v.number)));
    }
    if (name == u"ROUND" || name == u"ROUNDUP" || name == u"ROUNDDOWN") {
      if (argc != 2) throw CannotEvaluate{};
      const Value x = ToNumber(arg(0));
      if (x.isError()) return value(x);
      const Value d = ToNumber(arg(1));
      if (d.isError()) return value(d);
      const Rounding mode = name == u"ROUND"     ? Rounding::HalfAwayFromZero
                            : name == u"ROUNDUP" ? Rounding::AwayFromZero
                                                 : Rounding::TowardZero;
      // The digit count is cut toward zero and held within ±400, so ROUND(2.345, 2.9) rounds to 2
      // places. ROUNDDOWN(2.99, 1) gives 2.9, and ROUNDUP(-2.01, 0) gives -3.
      const double rounded = RoundAt(x.number, int(Whole(d.number, 400)), mode);
      // Rounding up near the top of the range can pass the largest double, which gives #NUM!.
      return value(std::isfinite(rounded) ? Value::Num(rounded) : Value::Err("#NUM!"));
    }
    if (name == u"INT" || name == u"TRUNC") {
      if (argc != 1 && !(name == u"TRUNC" && argc == 2)) throw CannotEvaluate{};
      const Value x = ToNumber(arg(0));
      if (x.isError()) return value(x);
      // INT floors and TRUNC cuts: INT(-2.5) is -3, while TRUNC(-2.5) is -2.
      if (name == u"INT") return value(Value::Num(std::floor(x.number)));
      int digits = 0;
      if (argc == 2) {
        const Value d = ToNumber(arg(1));
        if (d.isError()) return value(d);
        digits = int(Whole(d.number, 400));
      }
      return value(Value::Num(RoundAt(x.number, digits, Rounding::TowardZero)));
    }
    if (name == u"MOD") {
      if (argc != 2) throw CannotEvaluate{};
      const Value x = ToNumber(arg(0));
      if (x.isError()) return value(x);
      const Value d = ToNumber(arg(1));
      if (d.isError()) return value(d);
      // MOD by 0 gives #DIV/0! before any division happens.
      if (d.number == 0) return value(Value::Err("#DIV/0!"));
      // The sign of the divisor, as spreadsheets have it.
      return value(Value::Num(ApproxSub(x.number, d.number * std::floor(x.number / d.number))));
    }
    if (name == u"IFERROR" || name == u"IFNA") {
      if (argc != 2) throw CannotEvaluate{};
      const Value v = arg(0);
      // IFERROR catches every error, and IFNA only #N/A.
      const bool caught = name == u"IFERROR" ? v.isError() : IsNotAvailable(v);
      // A value that is not caught is returned as one value, never as an area.
      if (!caught) return value(v);
      if (n.args[1]->kind == Node::Missing) return value(Value::Num(0));
      // The fallback is evaluated only when needed and may be a reference. An empty fallback gives
      // 0.
      return evaluate(*n.args[1], sheet, column, row);
    }
    if (name == u"ISERROR" || name == u"ISNA" || name == u"ISNUMBER" || name == u"ISTEXT" ||
        name == u"ISBLANK") {
      if (argc != 1) throw CannotEvaluate{};
      const Value v = arg(0);
      if (name == u"ISERROR") return value(Value::Bool(v.isError()));
      if (name == u"ISNA") return value(Value::Bool(IsNotAvailable(v)));
      if (name == u"ISNUMBER") return value(Value::Bool(v.type == ValueType::Number));
      if (name == u"ISTEXT") return value(Value::Bool(v.type == ValueType::Text));
      // Only an empty value is blank; a cell holding "" from a formula is not.
      return value(Value::Bool(v.type == ValueType::Empty));
    }
    // Direct arguments count whatever their value, errors included. In areas, each non-empty value
    // counts, errors and "" from formulas included. Empty argument slots do not count.
    if (name == u"COUNTA") {
      double count = 0;
      for (const auto& a : n.args) {
        const Operand o = evaluate(*a, sheet, column, row);
        if (o.isArea)
          forEachCell(o.area,
                      [&](const Value& v, int, int) { count += v.type != ValueType::Empty; });
        else if (a->kind != Node::Missing)
          ++count;
      }
      return value(Value::Num(count));
    }
    if (name == u"SUBTOTAL") return value(subtotal(n, sheet, column, row));
    if (name == u"COUNTIF" || name == u"COUNTIFS" || name == u"SUMIFS")
      return value(conditional(n, sheet, column, row));
    if (name == u"VLOOKUP" || name == u"HLOOKUP") return value(lookup(n, sheet, column, row));
    if (name == u"MATCH") return value(match(n, sheet, column, row));
    // INDEX returns a reference, so SUM(INDEX(A1:C3,0,2)) adds up column B of the block.
    if (name == u"INDEX") return index(n, sheet, column, row);
    if (name == u"IF") {
      if (argc < 1 || argc > 3) throw CannotEvaluate{};
      // The condition goes through ToBool: a number is true when it is not 0, and text other than
      // TRUE or FALSE gives #VALUE!.
      const Value c = ToBool(arg(0));
      if (c.isError()) return value(c);
      if (c.number != 0) {
        // Only the branch that is chosen is evaluated. IF(TRUE,) gives 0, and IF(FALSE,1) with no
        // third argument gives FALSE.
        if (argc < 2 || n.args[1]->kind == Node::Missing) return value(Value::Num(0));
        return evaluate(*n.args[1], sheet, column, row);
      }
      if (argc < 3) return value(Value::Bool(false));
      if (n.args[2]->kind == Node::Missing) return value(Value::Num(0));
      return evaluate(*n.args[2], sheet, column, row);
    }
    if (name == u"AND" || name == u"OR") {
      const bool all = name == u"AND";
      bool result = all, any = false;
      for (const auto& a : n.args) {
        const Operand o = evaluate(*a, sheet, column, row);
        if (o.isArea) {
          std::optional<Value> error;
          forEachCell(o.area, [&](const Value& v, int, int) {
            if (v.isError() && !error) error = v;
            // In areas only numbers and logicals take part; texts and empty cells are passed over.
            if (v.type != ValueType::Number && v.type != ValueType::Boolean) return;
            any = true;
            result = all ? (result && v.number != 0) : (result || v.number != 0);
          });
          // The first error in an area is returned once the whole area has been walked.
          if (error) return value(*error);
          continue;
        }
        if (a->kind == Node::Missing) continue;
        // A direct argument must convert to a logical, so AND("x") gives #VALUE!.
        const Value b = ToBool(o.value);
        if (b.isError()) return value(b);
        any = true;
        result = all ? (result && b.number != 0) : (result || b.number != 0);
      }
      // With nothing counted, for example an area of texts only, there is no result, and the
      // answer is #VALUE!.
      if (!any) return value(Value::Err("#VALUE!"));
      return value(Value::Bool(result));
    }
    if (name == u"SUMIF") return value(sumIf(n, sheet, column, row));
    if ((name == u"TRUE" || name == u"FALSE") && argc == 0)
      return value(Value::Bool(name == u"TRUE"));
    throw CannotEvaluate{};
  }

  static bool IsNotAvailable(const Value& v) { return v.isError() && v.text == u"#N/A"; }

  Area areaArgument(const Node& n, std::size_t i, int sheet, int column, int row) {
    const Operand o = evaluate(*n.args[i], sheet, column, row);
    // The argument must be a reference on a sheet the book has. Anything else makes the formula
    // not evaluable.
    if (!o.isArea || o.area.sheet < 0 || o.area.sheet >= book_.sheetCount()) throw CannotEvaluate{};
    return o.area;
  }

  // An area's size cut to the cells a sheet can hold: whole columns stay
  // countable without being walked.
  static qint64 Height(const Range& r) { return qint64(r.lastRow) - r.firstRow + 1; }
  // A:C is 3 wide and a whole row is 16384 wide; the cells are not walked to find this.
  static qint64 Width(const Range& r) { return qint64(r.lastColumn) - r.firstColumn + 1; }

  // SUBTOTAL(function, ref, ...): the aggregate of the references' cells,
  // leaving out cells that are subtotals themselves (so a grand total over
  // the lines and their subtotals counts each line once) and, for the
  // functions from 101, hidden rows.
  Value subtotal(const Node& n, int sheet, int column, int row) {
    if (n.args.size() < 2) throw CannotEvaluate{};
    const Value which = ToNumber(scalar(evaluate(*n.args[0], sheet, column, row), column, row));
    if (which.isError()) return which;
    // SUBTOTAL(109, ...) skips hidden rows and sums; 9 sums without skipping.
    int function = int(Whole(which.number, 1000));
    const bool skipHidden = function > 100;
    if (skipHidden) function -= 100;
    // Only 1 to 11 and 101 to 111 are functions. SUBTOTAL(0, A1:A5) gives #VALUE!.
    if (function < 1 || function > 11) return Value::Err("#VALUE!");
    std::vector<double> numbers;
    double nonEmpty = 0;
    for (std::size_t i = 1; i < n.args.size(); ++i) {
      // Every argument after the first must be a reference.
      const Area a = areaArgument(n, i, sheet, column, row);
      const Sheet& s = book_.sheet(a.sheet);
      std::optional<Value> error;
      forEachCell(a, [&](const Value& v, int dc, int dr) {
        const int r = a.range.firstRow + dr;
        if (skipHidden) {
          // A row without an entry in the sheet's row table counts as visible.
          const auto info = s.rows().find(r);
          if (info != s.rows().end() && info->second.hidden) return;
        }
        const Cell* c = s.cell(a.range.firstColumn + dc, r);
        // Any formula whose text holds "SUBTOTAL(" is left out, in any case and anywhere in the
        // text, so =SUBTOTAL(9,B2:B4)*2 is left out too.
        if (c && c->isFormula() &&
            c->formula.contains(QLatin1String("SUBTOTAL("), Qt::CaseInsensitive))
          return;
        if (v.isError() && !error) error = v;
        // Errors count as non-empty, which is why COUNTA (3) counts error cells.
        if (v.type != ValueType::Empty) ++nonEmpty;
        if (v.type == ValueType::Number) numbers.push_back(v.number);
      });
      // Only COUNT (2) and COUNTA (3) go past error cells; every other function returns the first
      // error of its argument.
      if (error && function != 2 && function != 3) return *error;
    }
    Sum sum;
    for (double x : numbers) sum.add(x);
    const double count = double(numbers.size());
    // Two passes are made: the mean, then compensated sums of squared distances from it. For 2, 4
    // and 6 the mean is 4 and the squares add up to 8. The sample variance (10) is 8/2 = 4, the
    // population variance (11) is 8/3, and function 7 is the square root of the sample variance,
    // 2.
    auto variance = [&](bool sample) -> Value {
      // The sample forms need at least two numbers and the population forms at least one.
      if (count < (sample ? 2 : 1)) return Value::Err("#DIV/0!");
      const double mean = sum.value() / count;
      Sum squares;
      for (double x : numbers) squares.add((x - mean) * (x - mean));
      return Value::Num(squares.value() / (sample ? count - 1 : count));
    };
    // The functions are: 1 average, 2 count of numbers, 3 count of non-empty cells, 4 max, 5 min,
    // 6 product, 7 and 8 sample and population standard deviation, 9 sum, and 10 and 11 sample and
    // population variance.
    switch (function) {
      case 1:
        return count ? Value::Num(sum.value() / count) : Value::Err("#DIV/0!");
      case 2:
        return Value::Num(count);
      case 3:
        return Value::Num(nonEmpty);
      case 4:
        return Value::Num(count ? *std::max_element(numbers.begin(), numbers.end()) : 0);
      case 5:
        return Value::Num(count ? *std::min_element(numbers.begin(), numbers.end()) : 0);
      case 6: {
        // A product over no numbers is 0, not 1.
        double product = count ? 1 : 0;
        for (double x : numbers) product *= x;
        return Value::Num(product);
      }
      case 7:
      case 8: {
        Value v = variance(function == 7);
        if (!v.isError()) v.number = std::sqrt(v.number);
        return v;
      }
      case 9:
        return Value::Num(sum.value());
      default:
        return variance(function == 10);
    }
  }

  // COUNTIF(range, criterion), COUNTIFS(range, criterion, ...) and
  // SUMIFS(sum range, range, criterion, ...): the positions where every
  // criterion holds in its range; all ranges are of one size.
  Value conditional(const Node& n, int sheet, int column, int row) {
    const bool sums = n.name == u"SUMIFS";
    const std::size_t first = sums ? 1 : 0;
    // COUNTIF takes exactly 2 arguments, and COUNTIFS an even number of at least 2. SUMIFS takes
    // an odd number of at least 3, as in SUMIFS(C:C, A:A, "x").
    if (n.args.size() < first + 2 || (n.args.size() - first) % 2 != 0 ||
        (n.name == u"COUNTIF" && n.args.size() != 2))
      throw CannotEvaluate{};
    std::vector<Area> ranges;
    std::vector<std::function<bool(const Value&)>> tests;
    for (std::size_t i = first; i < n.args.size(); i += 2) {
      ranges.push_back(areaArgument(n, i, sheet, column, row));
      const Value criterion = scalar(evaluate(*n.args[i + 1], sheet, column, row), column, row);
      // A criterion that is an error is returned at once, before any range is walked.
      if (criterion.isError()) return criterion;
      tests.push_back(Matcher(criterion));
    }
    std::optional<Area> sumArea;
    if (sums) sumArea = areaArgument(n, 0, sheet, column, row);
    std::vector<Area> all = ranges;
    if (sumArea) all.push_back(*sumArea);
    const Range& shape = ranges[0].range;
    // The size comes from the first criterion range. Every other range, the sum range included,
    // must match it, or the result is #VALUE!. Each range may lie on its own sheet.
    for (const Area& a : all)
      if (Height(a.range) != Height(shape) || Width(a.range) != Width(shape))
        return Value::Err("#VALUE!");

    // Beyond the cells any of the sheets holds, every position is empty: it
    // is counted at once instead of walked.
    qint64 height = 0, width = 0;
    for (const Area& a : all) {
      const Sheet& s = book_.sheet(a.sheet);
      // A range whose top-left corner is past a sheet's last row adds nothing here, and the clamps
      // below keep the walked block inside the ranges.
      height = std::max(height, qint64(s.rowCount()) - a.range.firstRow);
      width = std::max(width, qint64(s.columnCount()) - a.range.firstColumn);
    }
    height = std::clamp<qint64>(height, 0, Height(shape));
    width = std::clamp<qint64>(width, 0, Width(shape));
    double count = 0;
    Sum sum;
    for (int dr = 0; dr < height; ++dr)
      for (int dc = 0; dc < width; ++dc) {
        bool holds = true;
        // Criteria are tested in order, and testing stops at the first that fails.
        for (std::size_t k = 0; k < ranges.size() && holds; ++k)
          holds = tests[k](cellValue(ranges[k].sheet, ranges[k].range.firstColumn + dc,
                                     ranges[k].range.firstRow + dr));
        if (!holds) continue;
        ++count;
        if (!sumArea) continue;
        const Value v = cellValue(sumArea->sheet, sumArea->range.firstColumn + dc,
                                  sumArea->range.firstRow + dr);
        // An error in the sum range counts only at positions where every criterion holds. Errors
        // in criterion ranges never match.
        if (v.isError()) return v;
        if (v.type == ValueType::Number) sum.add(v.number);
      }
    // SUMIFS ignores the positions not walked, since empty cells add nothing.
    if (sums) return Value::Num(sum.value());
    bool emptyMatches = true;
    for (const auto& test : tests) emptyMatches = emptyMatches && test(Value{});
    // The positions not walked are all empty, so they are added in one step when every criterion
    // accepts an empty value. COUNTIF(A1:A10,"") on a 3-row sheet walks 3 cells and adds 7.
    if (emptyMatches) count += double(Height(shape) * Width(shape) - height * width);
    return Value::Num(count);
  }

  // Whether a lookup's cell equals the value looked for: like with like,
  // texts without regard to case and with the wildcards * ? ~; a text that
  // reads as a number also finds that number, as LibreOffice Calc has it
  // (a number does not find a text).
  static std::function<bool(const Value&)> LookupEquality(const Value& looked) {
    // A text looked for matches text cells as a wildcard pattern, so "ab*" finds "ABC". It also
    // matches number cells when it reads as a number, so "5" finds 5.
    if (looked.type == ValueType::Text)
      return [pattern = WildcardPattern(looked.text),
              number = NumberFromText(looked.text)](const Value& v) {
        if (v.type == ValueType::Number) return number && ApproxEqual(*number, v.number);
        return v.type == ValueType::Text && pattern.match(v.text).hasMatch();
      };
    // Any other value matches only a cell of its own kind. 5 does not find the text "5", and TRUE
    // does not find 1.
    return [looked](const Value& v) { return v.type == looked.type && Compare(looked, v) == 0; };
  }

  // The position (from 0) of the value in a list of cells: exact (type 0),
  // the last not above it in a list sorted upwards (1), or the last not
  // below it in one sorted downwards (-1); cells of another kind are passed
  // over. Nothing when none fits.
  std::optional<int> position(const Value& looked, int type, int length,
                              const std::function<Value(int)>& at) {
    std::optional<int> found;
    // Only an exact search needs the equality test.
    const auto equal = type == 0 ? LookupEquality(looked) : nullptr;
    for (int i = 0; i < length; ++i) {
      const Value v = at(i);
      if (type == 0) {
        if (equal(v)) return i;
        continue;
      }
      if (v.type != looked.type) continue;
      const int c = Compare(v, looked);
      // In the list 10, 20, 30, looking for 25 with type 1 keeps index 0 and then index 1, and
      // stops at 30. With type -1 on 30, 20, 10, it keeps 0 and stops at 20. Both searches give
      // position 1 in the list.
      if (type > 0 ? c <= 0 : c >= 0)
        found = i;
      else
        break;  // past the place in a sorted list
    }
    return found;
  }

  // VLOOKUP(value, table, column[, sorted]) and HLOOKUP(value, table, row[, sorted]).
  Value lookup(const Node& n, int sheet, int column, int row) {
    if (n.args.size() < 3 || n.args.size() > 4) throw CannotEvaluate{};
    const bool vertical = n.name == u"VLOOKUP";
    const Value looked = scalar(evaluate(*n.args[0], sheet, column, row), column, row);
    if (looked.isError()) return looked;
    const Area table = areaArgument(n, 1, sheet, column, row);
    const Value which = ToNumber(scalar(evaluate(*n.args[2], sheet, column, row), column, row));
    if (which.isError()) return which;
    // With three arguments the table counts as sorted.
    bool sorted = true;
    if (n.args.size() == 4 && n.args[3]->kind != Node::Missing) {
      const Value b = ToBool(scalar(evaluate(*n.args[3], sheet, column, row), column, row));
      if (b.isError()) return b;
      sorted = b.number != 0;
    } else if (n.args.size() == 4) {
      sorted = false;  // an empty argument counts as FALSE
    }
    const Range& r = table.range;
    // VLOOKUP(x, A1:C10, 2) gives offset 1, which is column B. The index is cut toward zero first,
    // so 2.7 counts as 2.
    const qint64 offset = Whole(which.number, MaxRows) - 1;
    // LibreOffice Calc's error for both (Excel says #REF! beyond the table).
    if (offset < 0 || offset >= (vertical ? Width(r) : Height(r))) return Value::Err("#VALUE!");
    // An empty lookup value finds nothing. This test comes after the checks of the table and the
    // index.
    if (looked.type == ValueType::Empty) return Value::Err("#N/A");
    // Only the part of the table the sheet holds can match.
    const Sheet& s = book_.sheet(table.sheet);
    // The search stops where the sheet's stored rows or columns end. A search over A:C on a 50-row
    // sheet looks at 50 cells, and a table starting past the end looks at none.
    const int length =
        int(std::min<qint64>(vertical ? Height(r) : Width(r),
                             std::max<qint64>(0, vertical ? s.rowCount() - r.firstRow
                                                          : s.columnCount() - r.firstColumn)));
    const auto found = position(looked, sorted ? 1 : 0, length, [&](int i) {
      return vertical ? cellValue(table.sheet, r.firstColumn, r.firstRow + i)
                      : cellValue(table.sheet, r.firstColumn + i, r.firstRow);
    });
    if (!found) return Value::Err("#N/A");
    // The result is read from the row or column that was found, at the offset. A formula cell
    // there is evaluated first.
    return vertical ? cellValue(table.sheet, r.firstColumn + int(offset), r.firstRow + *found)
                    : cellValue(table.sheet, r.firstColumn + *found, r.firstRow + int(offset));
  }

  // MATCH(value, list[, type]): the position from 1 in a one-row or one-column list.
  Value match(const Node& n, int sheet, int column, int row) {
    if (n.args.size() < 2 || n.args.size() > 3) throw CannotEvaluate{};
    const Value looked = scalar(evaluate(*n.args[0], sheet, column, row), column, row);
    if (looked.isError()) return looked;
    const Area list = areaArgument(n, 1, sheet, column, row);
    int type = 1;
    if (n.args.size() == 3) {
      const Value t = ToNumber(scalar(evaluate(*n.args[2], sheet, column, row), column, row));
      if (t.isError()) return t;
      // Only the sign of the type counts, so MATCH(x, list, -0.5) searches a list sorted
      // downwards.
      type = t.number > 0 ? 1 : t.number < 0 ? -1 : 0;
    }
    const Range& r = list.range;
    // A one-cell list counts as a column. A list more than one cell wide and high gives #VALUE!.
    const bool down = Width(r) == 1;
    if (!down && Height(r) != 1) return Value::Err("#VALUE!");
    if (looked.type == ValueType::Empty) return Value::Err("#N/A");
    const Sheet& s = book_.sheet(list.sheet);
    const int length = int(std::min<qint64>(
        down ? Height(r) : Width(r),
        std::max<qint64>(0, down ? s.rowCount() - r.firstRow : s.columnCount() - r.firstColumn)));
    const auto found = position(looked, type, length, [&](int i) {
      return down ? cellValue(list.sheet, r.firstColumn, r.firstRow + i)
                  : cellValue(list.sheet, r.firstColumn + i, r.firstRow);
    });
    if (!found) return Value::Err("#N/A");
    return Value::Num(*found + 1);
  }

  // INDEX(area, row[, column]): a reference to the cell, or with 0 to the
  // whole column or row; a one-column or one-row area takes one number.
  Operand index(const Node& n, int sheet, int column, int row) {
    if (n.args.size() < 2 || n.args.size() > 3) throw CannotEvaluate{};
    const Area area = areaArgument(n, 0, sheet, column, row);
    auto number = [&](std::size_t i) {
      // An absent or empty row or column number counts as 0, which means the whole column or row.
      if (i >= n.args.size() || n.args[i]->kind == Node::Missing) return Value::Num(0);
      return ToNumber(scalar(evaluate(*n.args[i], sheet, column, row), column, row));
    };
    const Value first = number(1), second = number(2);
    if (first.isError()) return value(first);
    if (second.isError()) return value(second);
    qint64 r = Whole(first.number, MaxRows), c = Whole(second.number, MaxRows);
    const Range& a = area.range;
    // With two arguments and a one-row area, the number is a column: INDEX(A1:E1, 3) is C1. With a
    // one-column area it stays a row.
    if (n.args.size() == 2 && Height(a) == 1 && Width(a) > 1) std::swap(r, c);
    // Numbers past the area or below 0 give #VALUE!. INDEX(A1:C3, 2, 0) gives A2:C2.
    if (r < 0 || c < 0 || r > Height(a) || c > Width(a)) return value(Value::Err("#VALUE!"));
    Operand o;
    o.isArea = true;
    o.area = area;
    if (r > 0) o.area.range.firstRow = o.area.range.lastRow = a.firstRow + int(r) - 1;
    if (c > 0) o.area.range.firstColumn = o.area.range.lastColumn = a.firstColumn + int(c) - 1;
    return o;
  }

  // SUMIF(range, criterion[, sum range]): the sum range is as large as the range.
  Value sumIf(const Node& n, int sheet, int column, int row) {
    if (n.args.size() < 2 || n.args.size() > 3) throw CannotEvaluate{};
    const Operand range = evaluate(*n.args[0], sheet, column, row);
    // The first argument must be a reference; a value makes the formula not evaluable.
    if (!range.isArea) throw CannotEvaluate{};
    const Value criterion = scalar(evaluate(*n.args[1], sheet, column, row), column, row);
    if (criterion.isError()) return criterion;
    Area sumArea = range.area;
    if (n.args.size() == 3 && n.args[2]->kind != Node::Missing) {
      const Operand s = evaluate(*n.args[2], sheet, column, row);
      if (!s.isArea) throw CannotEvaluate{};
      // The sum range takes its corner from the third argument and its size from the first.
      // SUMIF(A1:A10, "x", C5) sums C5:C14, cut off at the sheet's last row and column.
      sumArea.sheet = s.area.sheet;
      sumArea.range.firstColumn = s.area.range.firstColumn;
      sumArea.range.firstRow = s.area.range.firstRow;
      sumArea.range.lastColumn =
          std::min(MaxColumns - 1, s.area.range.firstColumn + range.area.range.lastColumn -
                                       range.area.range.firstColumn);
      sumArea.range.lastRow =
          std::min(MaxRows - 1,
                   s.area.range.firstRow + range.area.range.lastRow - range.area.range.firstRow);
    }
    const auto matches = Matcher(criterion);
    Sum sum;
    std::optional<Value> error;
    auto consider = [&](const Value& v, int dc, int dr) {
      // The sum cell is read at the same offset as the matching cell. Cells that are not numbers
      // add nothing, and the first error is returned once the walk ends.
      if (!matches(v)) return;
      const Value s =
          cellValue(sumArea.sheet, sumArea.range.firstColumn + dc, sumArea.range.firstRow + dr);
      if (s.isError()) {
        if (!error) error = s;
      } else if (s.type == ValueType::Number)
        sum.add(s.number);
    };
    // An empty-matching criterion must see the empty cells too, so the range
    // is walked cell by cell only as far as it is used or the criterion needs.
    if (matches(Value{})) {
      const Range& r = range.area.range;
      const Sheet& s = book_.sheet(range.area.sheet);
      const int lastRow = std::min(r.lastRow, s.rowCount() - 1);
      // The column limit is never below one column, so a sheet that reports no columns still has
      // its first column walked.
      const int lastColumn = std::min(r.lastColumn, std::max(s.columnCount(), 1) - 1);
      for (int rr = r.firstRow; rr <= lastRow; ++rr)
        for (int cc = r.firstColumn; cc <= lastColumn; ++cc)
          consider(cellValue(range.area.sheet, cc, rr), cc - r.firstColumn, rr - r.firstRow);
    } else {
      forEachCell(range.area, consider);
    }
    if (error) return *error;
    return Value::Num(sum.value());
  }

  // A text with the wildcards * and ? (~ takes the next character as it
  // is), matched whole and without regard to case.
  static QRegularExpression WildcardPattern(const QString& text) {
    QString rx;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar c = text[i];
      // "~*" matches a literal star. A ~ at the very end matches itself.
      if (c == u'~' && i + 1 < text.size()) {
        rx += QRegularExpression::escape(QString(text[++i]));
      } else if (c == u'*') {
        rx += QStringLiteral(".*");
      } else if (c == u'?') {
        rx += u'.';
      } else {
        rx += QRegularExpression::escape(QString(c));
      }
    }
    // The pattern must match the whole text: "10*" finds "1001" but not "2100". The dot also
    // matches line breaks, so * spans a text of several lines.
    return QRegularExpression(
        QRegularExpression::anchoredPattern(rx),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  }

  // The test of a SUMIF criterion: "<>0", ">=100", "1001*", 5, "".
  static std::function<bool(const Value&)> Matcher(const Value& criterion) {
    QString op = QStringLiteral("=");
    Value operand = criterion;
    if (criterion.type == ValueType::Text) {
      QString t = criterion.text;
      // Two-character operators are tested first, so "<=5" is not read as "<" followed by "=5".
      for (const char* o : {"<>", "<=", ">=", "=", "<", ">"})
        if (t.startsWith(QLatin1String(o))) {
          op = QString::fromLatin1(o);
          t = t.mid(qsizetype(std::strlen(o)));
          break;
        }
      // The rest of the text decides the kind of the operand: ">=100" compares with the number
      // 100, "=TRUE" with the logical TRUE, and "1001*" with a text pattern.
      if (auto number = NumberFromText(t))
        operand = Value::Num(*number);
      else if (t.compare(u"TRUE", Qt::CaseInsensitive) == 0)
        operand = Value::Bool(true);
      else if (t.compare(u"FALSE", Qt::CaseInsensitive) == 0)
        operand = Value::Bool(false);
      else
        operand = Value::Str(t);
    } else if (criterion.type == ValueType::Empty) {
      // A criterion from an empty cell means "= 0".
      operand = Value::Num(0);
    }
    const bool text = operand.type == ValueType::Text;
    // A criterion typed as text ("10101") also matches codes typed as text.
    const bool typed = criterion.type == ValueType::Text;
    const QRegularExpression pattern = text ? WildcardPattern(operand.text) : QRegularExpression();
    return [op, operand, text, typed, pattern](const Value& v) {
      if (v.isError()) return false;
      // "=" and "<>" with text match by pattern, and numbers match through their NumberText form,
      // so "1*" matches 105. The criterion "" matches empty cells and empty texts, and "<>"
      // matches everything else.
      if (text && (op == u"=" || op == u"<>")) {
        bool equal;
        if (operand.text.isEmpty())
          equal = v.type == ValueType::Empty || (v.type == ValueType::Text && v.text.isEmpty());
        else if (v.type == ValueType::Text)
          equal = pattern.match(v.text).hasMatch();
        else if (v.type == ValueType::Number)
          equal = pattern.match(NumberText(v.number)).hasMatch();
        else
          equal = false;
        return op == u"=" ? equal : !equal;
      }
      bool equal = false;
      int order = 0;
      if (v.type == operand.type) {
        order = Compare(v, operand);
        equal = order == 0;
      } else if (typed && operand.type == ValueType::Number && v.type == ValueType::Text) {
        const auto n = NumberFromText(v.text);
        equal = n && ApproxEqual(*n, operand.number);
      }
      if (op == u"=") return equal;
      // "<>5" also matches texts, logicals and empty cells; only errors never match.
      if (op == u"<>") return !equal;
      // Ordering compares like with like only.
      if (v.type != operand.type) return false;
      if (op == u"<") return order < 0;
      if (op == u">") return order > 0;
      if (op == u"<=") return order <= 0;
      return order >= 0;
    };
  }

  const Workbook& book_;
  std::map<std::tuple<int, int, int>, FormulaCell*>* formulas_;
  Workbook* writable_;
  // The count is shared by nested evaluateCell calls, so a chain of formulas reading formulas is
  // limited as a whole.
  int depth_ = 0;
};

}  // namespace

// First every formula cell of the book is parsed and its reads recorded. The formulas that depend
// on a changed or still-stale place are then marked stale, and each is evaluated, its result
// stored as its cached value. The outcome holds the number evaluated, and the formulas that could
// not be evaluated, with their formula text.
Recalculation Recalculate(Workbook& book, const ChangedCells& changed,
                          const std::vector<FormulaPlace>& stillStale) {
  Recalculation outcome;
  // With nothing changed and nothing left stale, no formula is parsed at all.
  if (changed.empty() && stillStale.empty()) return outcome;
  std::vector<std::unique_ptr<FormulaCell>> cells;
  std::map<std::tuple<int, int, int>, FormulaCell*> byPlace;
  for (int s = 0; s < book.sheetCount(); ++s) {
    const Sheet& sheet = book.sheet(s);
    for (int row = 0; row < sheet.rowCount(); ++row) {
      const auto& rowCells = sheet.rowCells(row);
      for (int column = 0; column < int(rowCells.size()); ++column) {
        const Cell& c = rowCells[std::size_t(column)];
        if (!c.isFormula()) continue;
        auto f = std::make_unique<FormulaCell>();
        f->sheet = s;
        f->column = column;
        f->row = row;
        // A formula that fails to parse keeps a null tree and no reads. If it is marked stale it
        // fails to evaluate, and it is reported.
        f->tree = Parser(book, s, c.formula).parse();
        if (f->tree) CollectAreas(*f->tree, f->reads);
        byPlace[{s, row, column}] = f.get();
        cells.push_back(std::move(f));
      }
    }
  }
  if (cells.empty()) return outcome;

  // Stale: formulas that read a changed cell or a stale formula, found from
  // the cells outwards. Single-cell reads are looked up; ranges (few, mostly
  // totals) are tested against each stale cell.
  std::map<std::tuple<int, int, int>, std::vector<FormulaCell*>> cellReaders;
  std::vector<std::pair<Area, FormulaCell*>> rangeReaders;
  for (auto& f : cells)
    for (const Area& a : f->reads) {
      const Range& r = a.range;
      // A read of one cell goes into the lookup table. A range read is kept in a list that is
      // tested against each place taken from the worklist.
      if (r.firstColumn == r.lastColumn && r.firstRow == r.lastRow)
        cellReaders[{a.sheet, r.firstRow, r.firstColumn}].push_back(f.get());
      else
        rangeReaders.push_back({a, f.get()});
    }
  // This is a worklist that grows as formulas are marked. With A1 changed, B1 =A1*2 and C1
  // =SUM(B1:B3), A1 marks B1, and taking B1 off the list marks C1.
  std::vector<std::tuple<int, int, int>> pending = changed.list();  // (sheet, row, column)
  std::vector<FormulaCell*> stale;  // in the order found, precedents mostly first
  auto mark = [&](FormulaCell* f) {
    // Each formula is marked only once, so circular references end the walk.
    if (f->dirty) return;
    f->dirty = true;
    stale.push_back(f);
    pending.emplace_back(f->sheet, f->row, f->column);
  };
  // Formulas an earlier run left stale stay so until they are evaluated.
  for (const FormulaPlace& p : stillStale)
    if (auto it = byPlace.find({p.sheet, p.row, p.column}); it != byPlace.end()) mark(it->second);
  // An index is used, not iterators, because mark appends to pending while the loop runs.
  for (std::size_t next = 0; next < pending.size(); ++next) {
    const auto [sheet, row, column] = pending[next];
    if (auto it = cellReaders.find({sheet, row, column}); it != cellReaders.end())
      for (FormulaCell* f : it->second) mark(f);
    for (const auto& [area, f] : rangeReaders)
      if (area.sheet == sheet && area.range.contains(column, row)) mark(f);
  }

  Evaluator evaluator(book, &byPlace, &book);
  // evaluateCell evaluates the formulas a cell reads before the cell itself, so the order of stale
  // does not decide the results. Formulas already done this way return true at once and are
  // counted when reached.
  for (FormulaCell* f : stale)
    if (evaluator.evaluateCell(*f)) ++outcome.evaluated;
  // Their cached values belong to cells since written: not a result to show.
  Cell notAvailable;
  notAvailable.type = ValueType::Error;
  notAvailable.text = QStringLiteral("#N/A");
  // A stale formula that could not be evaluated gets #N/A as its cached value, in place of a value
  // computed from older inputs, and is reported with its formula text.
  for (const auto& [place, f] : byPlace) {
    if (!f->dirty || f->state == FormulaCell::Done) continue;
    Sheet& sheet = book.sheet(f->sheet);
    // The cell exists, because byPlace holds only places where a formula cell was found.
    const QString formula = sheet.cell(f->column, f->row)->formula;
    sheet.setFormula(f->column, f->row, formula, notAvailable);
    outcome.unevaluated.push_back({f->sheet, f->column, f->row, formula});
  }
  return outcome;
}

// The formula text is evaluated at the given place without changing the book. Formula cells it
// reads give their cached values. A parse failure or a formula that cannot be evaluated gives no
// result; an error value such as #DIV/0! comes back as an error cell.
std::optional<Cell> EvaluateFormula(const Workbook& book, int sheet, int column, int row,
                                    const QString& formula) {
  const NodePtr tree = Parser(book, sheet, formula).parse();
  if (!tree) return std::nullopt;
  Evaluator evaluator(book, nullptr, nullptr);
  try {
    // An empty result comes back as the number 0.
    const Value v = evaluator.evaluateText(*tree, sheet, column, row);
    Cell c;
    c.type = v.type;
    c.number = v.number;
    c.text = v.text;
    return c;
  } catch (const CannotEvaluate&) {
    return std::nullopt;
  }
}

}  // namespace workbook
