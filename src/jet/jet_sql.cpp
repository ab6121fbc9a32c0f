// The dialect: a tokenizer that accepts what Jet accepts (names glued to
// operators, "0and", "like'%"), then a rewriter that walks the tokens once,
// knowing the statement's tables so that literals meet their columns' types.
#include "jet/jet_sql.h"

#include <QLocale>
#include <QSet>
#include <cmath>

#include "jet/day_number.h"
#include "jet/jet_store.h"
#include "jet/letter_case.h"

namespace jet {
namespace {

enum class Tok { Word, Name, String, Number, Date, Op, End };

struct Token {
  Tok kind = Tok::End;
  QString text;  // words as written; strings and names without their quotes
};

bool isNameChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

std::optional<std::vector<Token>> tokenize(const QString& s, QString* error) {
  std::vector<Token> out;
  qsizetype i = 0;
  const qsizetype n = s.size();
  auto fail = [&](const QString& message) {
    *error = message;
    return std::nullopt;
  };
  while (i < n) {
    const QChar c = s[i];
    if (c.isSpace()) {
      ++i;
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      QString text;
      qsizetype j = i + 1;
      for (;; ++j) {
        if (j >= n) return fail(QStringLiteral("字符串没有结束: ") + s.mid(i));
        if (s[j] == c) {
          if (j + 1 < n && s[j + 1] == c) {
            text += c;
            ++j;
            continue;
          }
          break;
        }
        text += s[j];
      }
      out.push_back({Tok::String, text});
      i = j + 1;
    } else if (c == QLatin1Char('[')) {
      const qsizetype j = s.indexOf(QLatin1Char(']'), i + 1);
      if (j < 0) return fail(QStringLiteral("名称没有结束: ") + s.mid(i));
      out.push_back({Tok::Name, s.mid(i + 1, j - i - 1)});
      i = j + 1;
    } else if (c == QLatin1Char('#')) {
      const qsizetype j = s.indexOf(QLatin1Char('#'), i + 1);
      if (j < 0) return fail(QStringLiteral("日期没有结束: ") + s.mid(i));
      out.push_back({Tok::Date, s.mid(i + 1, j - i - 1)});
      i = j + 1;
    } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
      qsizetype j = i;
      while (j < n && s[j].isDigit()) ++j;
      if (j < n && s[j] == QLatin1Char('.')) {
        ++j;
        while (j < n && s[j].isDigit()) ++j;
      }
      if (j + 1 < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E')) &&
          (s[j + 1].isDigit() || ((s[j + 1] == QLatin1Char('+') || s[j + 1] == QLatin1Char('-')) &&
                                  j + 2 < n && s[j + 2].isDigit()))) {
        j += 2;
        while (j < n && s[j].isDigit()) ++j;
      }
      out.push_back({Tok::Number, s.mid(i, j - i)});
      i = j;
    } else if (isNameChar(c)) {
      qsizetype j = i;
      while (j < n && isNameChar(s[j])) ++j;
      out.push_back({Tok::Word, s.mid(i, j - i)});
      i = j;
    } else {
      static const QStringList twoChar = {"<=", ">=", "<>", "!="};
      const QString two = s.mid(i, 2);
      if (twoChar.contains(two)) {
        out.push_back({Tok::Op, two});
        i += 2;
      } else if (QStringLiteral("=<>+-*/&(),.;").contains(c)) {
        out.push_back({Tok::Op, QString(c)});
        ++i;
      } else {
        return fail(QStringLiteral("无法识别的字符 '%1'").arg(c));
      }
    }
  }
  while (!out.empty() && out.back().kind == Tok::Op && out.back().text == QLatin1String(";"))
    out.pop_back();
  out.push_back({Tok::End, {}});
  return out;
}

const QSet<QString>& keywords() {
  static const QSet<QString> words = {
      "select",  "distinct", "from",   "where", "and",    "or",     "not",   "like",
      "between", "is",       "null",   "order", "by",     "asc",    "desc",  "group",
      "having",  "as",       "insert", "into",  "values", "update", "set",   "delete",
      "in",      "true",     "false",  "mod",   "inner",  "left",   "right", "outer",
      "join",    "on",       "exists", "all",   "union"};
  return words;
}

const QSet<QString>& functions() {
  static const QSet<QString> names = {"sum", "count", "avg", "min", "max", "abs"};
  return names;
}

QString quoteName(const QString& name) {
  QString out = name;
  out.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + out + QLatin1Char('"');
}

QString quoteText(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString numberText(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
    return QString::number(static_cast<qint64>(v));
  return QString::number(v, 'g', 17);
}

// A text as Jet converts it to a number: blanks around it and thousands
// separators are allowed; anything else is a type mismatch.
std::optional<double> jetNumber(const QString& text) {
  QString t = text.trimmed();
  t.remove(QLatin1Char(','));
  bool ok = false;
  const double v = QLocale::c().toDouble(t, &ok);
  if (!ok) return std::nullopt;
  return v;
}

class Translator {
 public:
  Translator(std::vector<Token> tokens, JetStore& store, QString* error, bool parameters)
      : t_(std::move(tokens)), store_(store), error_(*error), parameters_(parameters) {}

  std::optional<Translation> run();

 private:
  const Token& peek(int ahead = 0) const {
    const std::size_t k = std::min(pos_ + ahead, t_.size() - 1);
    return t_[k];
  }
  bool isWord(const Token& tok, const char* word) const {
    return tok.kind == Tok::Word && tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
  bool isOp(const Token& tok, const char* op) const {
    return tok.kind == Tok::Op && tok.text == QLatin1String(op);
  }
  bool fail(const QString& message) {
    if (error_.isEmpty()) error_ = message;
    return false;
  }
  bool expectWord(const char* word) {
    if (!isWord(peek(), word)) return fail(QStringLiteral("缺少 %1").arg(QLatin1String(word)));
    ++pos_;
    return true;
  }
  StoredTable* tableNamed(const Token& tok);
  bool translateExpressionUntilEnd(QString* out);
  bool translateToken(QString* out);
  std::optional<QString> literalFor(const StoredColumn& column, std::size_t* at);
  enum class FilterKind { Equal, Prefix, Range };
  void noteFilter(const QString& column, FilterKind kind);
  void appendPiece(QString* out, const QString& piece);

  std::optional<Translation> select();
  void makeIndexes(StoredTable& table);
  std::optional<Translation> insert();
  std::optional<Translation> update();
  std::optional<Translation> remove();

  std::vector<Token> t_;
  std::size_t pos_ = 0;
  JetStore& store_;
  QString& error_;
  std::vector<StoredTable*> tables_;                     // tables of the statement, for indexes
  struct Filter {
    QString column;
    FilterKind kind;
    bool topLevel;  // a term of the where clause's and, outside any brackets
  };
  std::vector<Filter> filters_;
  int depth_ = 0;                 // open brackets
  bool everyColumn_ = false;      // select *
  std::vector<QString> columns_;  // every column the statement names
  bool topLevelOr_ = false;       // the where clause is an or of terms
  std::vector<QString> orderColumns_;
  bool inOrderBy_ = false;
  bool afterAs_ = false;
  bool parameters_ = false;  // texts of a select become ? (see JetSql::selectShape)
  std::optional<std::pair<QString, QString>> prefixRange(const Token& name,
                                                         const Token& pattern) const;
  static QString rangeText(const QString& name, const std::pair<QString, QString>& range);
  bool prefixGroup(QString* out);
  static void ownColumnRows(StoredTable& table, Translation* result);
};

void Translator::appendPiece(QString* out, const QString& piece) {
  if (!out->isEmpty() && !out->endsWith(QLatin1Char('.')) && piece != QLatin1String("."))
    *out += QLatin1Char(' ');
  *out += piece;
}

StoredTable* Translator::tableNamed(const Token& tok) {
  if (tok.kind != Tok::Word && tok.kind != Tok::Name) {
    fail(QStringLiteral("缺少表名"));
    return nullptr;
  }
  QString message;
  StoredTable* table = store_.table(tok.text, &message);
  if (!table) fail(message);
  return table;
}

void Translator::noteFilter(const QString& column, FilterKind kind) {
  filters_.push_back({column, kind, depth_ == 0});
}

// "column like 'abc%'" on a text held by column matches exactly the texts
// from "abc" up to "abd" as the column compares them (letters folded): a
// plain prefix ending in an ASCII character whose successor no letter folds
// to. The prefix and its successor, when that holds.
std::optional<std::pair<QString, QString>> Translator::prefixRange(const Token& name,
                                                                   const Token& pattern) const {
  if (name.kind != Tok::Word || pattern.kind != Tok::String) return std::nullopt;
  const StoredColumn* column = nullptr;
  bool byColumn = false;
  int found = 0;
  for (StoredTable* table : tables_)
    if (const StoredColumn* c = table->column(name.text)) {
      column = c;
      byColumn = table->columnData != nullptr;
      ++found;
    }
  if (found != 1 || !byColumn ||
      (column->type != ColumnType::Text && column->type != ColumnType::Memo))
    return std::nullopt;
  bool escaped = false;
  const auto like = JetSql::likePattern(pattern.text, &escaped);
  if (!like || escaped || like->size() < 2 || !like->endsWith(QLatin1Char('%')))
    return std::nullopt;
  const QString prefix = like->left(like->size() - 1);
  const QChar last = prefix.back();
  const char16_t folded = last >= u'A' && last <= u'Z' ? last.unicode() + 32 : last.unicode();
  if (prefix.contains(QLatin1Char('%')) || prefix.contains(QLatin1Char('_')) ||
      prefix.contains(QChar(0)) || folded >= 0x7F || (folded + 1 >= 'A' && folded + 1 <= 'Z'))
    return std::nullopt;
  return std::make_pair(prefix, prefix.left(prefix.size() - 1) + QChar(char16_t(folded + 1)));
}

QString Translator::rangeText(const QString& name, const std::pair<QString, QString>& range) {
  const QString column = quoteName(name);
  return QStringLiteral("(") + column + QStringLiteral(" >= ") + quoteText(range.first) +
         QStringLiteral(" AND ") + column + QStringLiteral(" < ") + quoteText(range.second) +
         QStringLiteral(")");
}

// "(code like '101%' or code like '102%' ...)": each prefix becomes its
// range, and the whole is also bounded by the span from the least prefix to
// the greatest successor, which the column table walks; the rows in it are
// then matched range by range. Only for prefixes all of ASCII, whose folded
// texts order as the column orders them.
bool Translator::prefixGroup(QString* out) {
  std::vector<std::pair<QString, QString>> ranges;
  QString name;
  std::size_t at = pos_ + 1;
  for (;;) {
    if (at + 2 >= t_.size() || t_[at].kind != Tok::Word || !isWord(t_[at + 1], "like")) return false;
    if (!name.isEmpty() && t_[at].text.compare(name, Qt::CaseInsensitive) != 0) return false;
    name = t_[at].text;
    const auto range = prefixRange(t_[at], t_[at + 2]);
    if (!range) return false;
    for (const QString& text : {range->first, range->second})
      for (QChar ch : text)
        if (ch.unicode() >= 0x80) return false;
    ranges.push_back(*range);
    at += 3;
    if (at < t_.size() && isWord(t_[at], "or")) {
      ++at;
      continue;
    }
    if (at < t_.size() && isOp(t_[at], ")")) break;
    return false;
  }
  if (ranges.size() < 2) return false;
  // Folded, as the column compares them.
  QString low = ranges.front().first.toLower(), high = ranges.front().second.toLower();
  QString alternatives;
  for (const auto& range : ranges) {
    low = std::min(low, range.first.toLower());
    high = std::max(high, range.second.toLower());
    alternatives += (alternatives.isEmpty() ? QString() : QStringLiteral(" OR ")) +
                    rangeText(name, range);
  }
  appendPiece(out, QStringLiteral("(") + rangeText(name, {low, high}) + QStringLiteral(" AND (") +
                       alternatives + QStringLiteral("))"));
  columns_.push_back(name);
  pos_ = at + 1;
  return true;
}

// One token (or a like/date construct) of an expression, select list or
// clause, appended to `out`.
bool Translator::translateToken(QString* out) {
  const Token tok = peek();
  switch (tok.kind) {
    case Tok::End:
      return fail(QStringLiteral("语句不完整"));
    case Tok::String:
      ++pos_;
      appendPiece(out, parameters_ ? QStringLiteral("?") : quoteText(tok.text));
      return true;
    case Tok::Number:
      ++pos_;
      appendPiece(out, tok.text);
      return true;
    case Tok::Date: {
      ++pos_;
      const auto day = ParseJetDate(tok.text);
      if (!day) return fail(QStringLiteral("日期不正确: #%1#").arg(tok.text));
      appendPiece(out, numberText(*day));
      return true;
    }
    case Tok::Op: {
      if (tok.text == QLatin1String("(") && !inOrderBy_ && prefixGroup(out)) return true;
      ++pos_;
      if (tok.text == QLatin1String("(")) ++depth_;
      if (tok.text == QLatin1String(")")) --depth_;
      if (tok.text == QLatin1String("*") && pos_ >= 2 &&
          (isWord(t_[pos_ - 2], "select") || isWord(t_[pos_ - 2], "distinct") ||
           isOp(t_[pos_ - 2], ",")))
        everyColumn_ = true;
      if (tok.text == QLatin1String("!=")) return fail(QStringLiteral("不支持的运算符 !="));
      if (tok.text == QLatin1String("&"))
        appendPiece(out, QStringLiteral("||"));
      else if (tok.text != QLatin1String(";"))
        appendPiece(out, tok.text);
      else
        return fail(QStringLiteral("只能执行一条语句"));
      return true;
    }
    case Tok::Name:
    case Tok::Word:
      break;
  }

  const QString lower = tok.text.toLower();
  if (tok.kind == Tok::Word && afterAs_) {  // an alias: any name, Chinese included
    afterAs_ = false;
    ++pos_;
    appendPiece(out, quoteName(tok.text));
    return true;
  }
  if (tok.kind == Tok::Word && keywords().contains(lower)) {
    ++pos_;
    if (lower == QLatin1String("true")) {
      appendPiece(out, QStringLiteral("-1"));
    } else if (lower == QLatin1String("false")) {
      appendPiece(out, QStringLiteral("0"));
    } else if (lower == QLatin1String("mod")) {
      appendPiece(out, QStringLiteral("%"));
    } else if (lower == QLatin1String("as")) {
      appendPiece(out, QStringLiteral("AS"));
      afterAs_ = true;
    } else if (lower == QLatin1String("like")) {
      const Token pattern = peek();
      if (pattern.kind != Tok::String) return fail(QStringLiteral("like 后面须是带引号的模式"));
      ++pos_;
      bool escaped = false;
      const auto translated = JetSql::likePattern(pattern.text, &escaped);
      if (!translated) return fail(QStringLiteral("不支持的 like 模式: '%1'").arg(pattern.text));
      appendPiece(out, QStringLiteral("LIKE ") + quoteText(*translated));
      if (escaped) appendPiece(out, QStringLiteral("ESCAPE '\\'"));
    } else if (lower == QLatin1String("from") || lower == QLatin1String("join")) {
      appendPiece(out, lower.toUpper());
      // A table list: names, aliases and commas up to the next clause.
      for (;;) {
        StoredTable* table = tableNamed(peek());
        if (!table) return false;
        ++pos_;
        tables_.push_back(table);
        appendPiece(out, quoteName(table->name));
        if (isWord(peek(), "as")) {
          ++pos_;
          appendPiece(out, QStringLiteral("AS"));
        }
        if ((peek().kind == Tok::Word && !keywords().contains(peek().text.toLower())) ||
            peek().kind == Tok::Name) {
          appendPiece(out, quoteName(peek().text));
          ++pos_;
        }
        if (!isOp(peek(), ",")) break;
        ++pos_;
        appendPiece(out, QStringLiteral(","));
      }
    } else {
      if (lower == QLatin1String("or") && depth_ == 0) topLevelOr_ = true;
      if (lower == QLatin1String("order")) inOrderBy_ = true;
      if (lower == QLatin1String("where") || lower == QLatin1String("group") ||
          lower == QLatin1String("having"))
        inOrderBy_ = false;
      appendPiece(out, lower.toUpper());
    }
    return true;
  }
  if (tok.kind == Tok::Word && isOp(peek(1), "(")) {
    if (!functions().contains(lower)) return fail(QStringLiteral("不支持的函数: %1").arg(tok.text));
    ++pos_;
    appendPiece(out, lower);
    return true;
  }

  // "column like '%text%'" over a text without letter case (see Caseless)
  // is a plain substring test; a like is several times slower at it.
  if (isWord(peek(1), "like") && peek(2).kind == Tok::String && !inOrderBy_) {
    const QString& pattern = peek(2).text;
    if (pattern.size() > 2 && pattern.startsWith(QLatin1Char('%')) &&
        pattern.endsWith(QLatin1Char('%'))) {
      bool escaped = false;
      const auto inner = JetSql::likePattern(pattern.mid(1, pattern.size() - 2), &escaped);
      if (inner && !escaped && !inner->contains(QLatin1Char('%')) &&
          !inner->contains(QLatin1Char('_')) && Caseless(*inner)) {
        appendPiece(out, QStringLiteral("instr(") + quoteName(tok.text) + QStringLiteral(", ") +
                             quoteText(*inner) + QStringLiteral(") > 0"));
        pos_ += 3;
        return true;
      }
    }
  }

  // "column like 'abc%'" over a text held by column is the range of texts
  // from "abc" up to "abd" (see prefixRange): the column table walks that
  // range in its order, and each row costs two comparisons, not a like.
  if (isWord(peek(1), "like") && peek(2).kind == Tok::String && !inOrderBy_ &&
      !out->endsWith(QLatin1Char('.'))) {
    if (const auto range = prefixRange(tok, peek(2))) {
      appendPiece(out, rangeText(tok.text, *range));
      columns_.push_back(tok.text);
      pos_ += 3;
      return true;
    }
  }

  // A column name: note it for an index when it is filtered or ordered by.
  ++pos_;
  appendPiece(out, quoteName(tok.text));
  if (isOp(peek(), ".")) return true;  // a table qualifier; the column follows
  columns_.push_back(tok.text);
  if (inOrderBy_) {
    orderColumns_.push_back(tok.text);
    return true;
  }
  const Token& next = peek();
  // Equality and prefix matches narrow a big table and may lead an index; a
  // range (a month of dates) rides along in it, checked before a row is read.
  if (isOp(next, "=")) {
    noteFilter(tok.text, FilterKind::Equal);
  } else if (isWord(next, "like") && peek(1).kind == Tok::String &&
             !peek(1).text.startsWith(QLatin1Char('%')) &&
             !peek(1).text.startsWith(QLatin1Char('_'))) {
    noteFilter(tok.text, FilterKind::Prefix);
  } else if (isWord(next, "between")) {
    noteFilter(tok.text, FilterKind::Range);
  }
  return true;
}

bool Translator::translateExpressionUntilEnd(QString* out) {
  while (peek().kind != Tok::End)
    if (!translateToken(out)) return false;
  return true;
}

// The SQLite literal for a literal of the statement stored into `column`,
// converted as Jet converts it. Reads a leading sign too.
std::optional<QString> Translator::literalFor(const StoredColumn& column, std::size_t* at) {
  bool negative = false;
  if (t_[*at].kind == Tok::Op && (t_[*at].text == "-" || t_[*at].text == "+")) {
    negative = t_[*at].text == "-";
    ++*at;
  }
  const Token& tok = t_[*at];
  ++*at;
  auto mismatch = [&]() -> std::optional<QString> {
    fail(QStringLiteral("数据类型不匹配: 列 %1 的值 '%2'").arg(column.name, tok.text));
    return std::nullopt;
  };
  if (tok.kind == Tok::Word && tok.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("NULL");

  // The value as Jet sees it before storing: a number, a text or a date.
  std::optional<double> number;
  std::optional<QString> text;
  std::optional<double> date;
  if (tok.kind == Tok::Number) {
    number = QLocale::c().toDouble(tok.text);
  } else if (tok.kind == Tok::String) {
    text = tok.text;
  } else if (tok.kind == Tok::Date) {
    date = ParseJetDate(tok.text);
    if (!date) {
      fail(QStringLiteral("日期不正确: #%1#").arg(tok.text));
      return std::nullopt;
    }
  } else if (tok.kind == Tok::Word && (tok.text.compare("true", Qt::CaseInsensitive) == 0 ||
                                       tok.text.compare("false", Qt::CaseInsensitive) == 0)) {
    number = tok.text.compare("true", Qt::CaseInsensitive) == 0 ? -1 : 0;
  } else {
    fail(QStringLiteral("只能写入常量: %1").arg(tok.text));
    return std::nullopt;
  }
  if (negative) {
    if (!number) return mismatch();
    number = -*number;
  }

  switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo: {
      const QString value = text ? *text : date ? DayNumberText(*date) : numberText(*number);
      if (column.type == ColumnType::Text && value.size() > column.size) {
        fail(QStringLiteral("列 %1 最多 %2 个字符: '%3'")
                 .arg(column.name)
                 .arg(column.size)
                 .arg(value));
        return std::nullopt;
      }
      return quoteText(value);
    }
    case ColumnType::DateTime:
      if (text) {
        if (text->trimmed().isEmpty()) return QStringLiteral("NULL");
        date = ParseJetDate(*text);
        if (!date) return mismatch();
      }
      return numberText(date ? *date : *number);
    case ColumnType::YesNo: {
      if (text) {
        const QString t = text->trimmed().toLower();
        if (t == "true" || t == "yes" || t == "on") return QStringLiteral("-1");
        if (t == "false" || t == "no" || t == "off") return QStringLiteral("0");
        number = jetNumber(t);
        if (!number) return mismatch();
      }
      if (date) number = date;
      return QString::fromLatin1(*number != 0 ? "-1" : "0");
    }
    default:
      break;
  }
  // Number columns: a text is read as a number; an empty one stores nothing.
  if (text) {
    if (text->trimmed().isEmpty()) return QStringLiteral("NULL");
    number = jetNumber(*text);
    if (!number) return mismatch();
  }
  double v = date ? *date : *number;
  if (column.type == ColumnType::Byte || column.type == ColumnType::Integer ||
      column.type == ColumnType::Long) {
    v = std::nearbyint(v);  // Jet rounds half to even
    const double low = column.type == ColumnType::Byte      ? 0
                       : column.type == ColumnType::Integer ? -32768
                                                            : -2147483648.0;
    const double high = column.type == ColumnType::Byte      ? 255
                        : column.type == ColumnType::Integer ? 32767
                                                             : 2147483647.0;
    if (v < low || v > high) {
      fail(QStringLiteral("数值超出列 %1 的范围: %2").arg(column.name, tok.text));
      return std::nullopt;
    }
    return numberText(v);
  }
  if (column.type == ColumnType::Currency) v = std::round(v * 10000.0) / 10000.0;
  return QString::number(v, 'g', 17);
}

// One narrow index per statement, on the columns its where clause filters:
// equalities first, then prefix matches, then ranges, so that an equality
// and the range after it both bound the walk and the rest is checked in the
// index before a row is read. Terms inside brackets or of an or cannot key
// it. When no term of the where clause's and can, each column compared in
// its or gets an index of its own, which the or walks term by term; none
// when one of them is a long text, which no index serves cheaply.
void Translator::makeIndexes(StoredTable& table) {
  std::vector<QString> kinds[3];
  if (!topLevelOr_)
    for (const Filter& f : filters_)
      if (f.topLevel) kinds[static_cast<int>(f.kind)].push_back(f.column);
  if (!kinds[0].empty() || !kinds[1].empty()) {
    store_.ensureIndex(table, kinds[0], kinds[1], kinds[2]);
    return;
  }
  for (const Filter& f : filters_) {
    const StoredColumn* column = table.column(f.column);
    if (f.kind != FilterKind::Range && column && column->isLongText()) return;
  }
  // A sum over the accounts of an or reads many rows: when the statement
  // names only short columns, they ride in the index and no row is read.
  bool cover = !everyColumn_;
  for (const QString& name : columns_)
    if (const StoredColumn* column = table.column(name); column && column->isLongText())
      cover = false;
  for (const Filter& f : filters_) {
    if (f.kind == FilterKind::Equal) store_.ensureIndex(table, {f.column}, {}, {}, cover);
    if (f.kind == FilterKind::Prefix) store_.ensureIndex(table, {}, {f.column}, {}, cover);
  }
}

std::optional<Translation> Translator::select() {
  Translation result;
  result.kind = Translation::Kind::Select;
  if (!translateExpressionUntilEnd(&result.sql)) return std::nullopt;
  if (tables_.empty()) {
    fail(QStringLiteral("缺少 from"));
    return std::nullopt;
  }
  // Indexes help a single table's filters and order; joins are not used.
  if (tables_.size() == 1) {
    makeIndexes(*tables_[0]);
    // Without an equality or prefix to narrow it, a statement walks its
    // order's index; ranges are checked on the way.
    const bool narrowed = std::any_of(filters_.begin(), filters_.end(),
                                      [](const Filter& f) { return f.kind != FilterKind::Range; });
    // The whole order is keyed, so the listing needs no sort of its rows.
    if (!orderColumns_.empty() && !narrowed)
      store_.ensureIndex(*tables_[0], {}, {orderColumns_.front()}, orderColumns_);
    if (tables_[0]->columnData) ownColumnRows(*tables_[0], &result);
  }
  return result;
}

// "select * from t [where ...] [order by ...] [limit ...]", or the same
// naming columns of t, on one table held by column gives a row of the
// result per row of the table: its row ids say it all. Anything that could
// make rows of several or of none (grouping, a second select), and any
// select list but "*" or plain names, keeps the plain form.
void Translator::ownColumnRows(StoredTable& table, Translation* result) {
  const QString& sql = result->sql;
  const QString from = QStringLiteral(" FROM ") + quoteName(table.name);
  if (!sql.startsWith(QLatin1String("SELECT "))) return;
  qsizetype at = 7;
  if (QStringView(sql).mid(at).startsWith(u'*')) {
    ++at;
  } else {
    // Names as the translation writes them: "a" , "b" (a quote doubled inside).
    for (;;) {
      if (at >= sql.size() || sql[at] != u'"') return;
      for (++at;; ++at) {
        if (at >= sql.size()) return;
        if (sql[at] != u'"') continue;
        if (at + 1 < sql.size() && sql[at + 1] == u'"') {
          ++at;
          continue;
        }
        break;
      }
      ++at;
      if (!QStringView(sql).mid(at).startsWith(u" , ")) break;
      at += 3;
    }
  }
  if (!QStringView(sql).mid(at).startsWith(from)) return;
  const QStringView rest = QStringView(sql).mid(at + from.size());
  if (!rest.isEmpty() && !rest.startsWith(u" WHERE ") && !rest.startsWith(u" ORDER ") &&
      !rest.startsWith(u" LIMIT "))
    return;
  // Keywords come out upper-case; names and texts are quoted.
  QChar quote;
  QString word;
  for (qsizetype i = 0; i <= rest.size(); ++i) {
    const QChar c = i < rest.size() ? rest[i] : QChar(u' ');
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();  // a doubled quote reopens at once
      continue;
    }
    if (c == u'\'' || c == u'"') {
      quote = c;
      word.clear();
      continue;
    }
    if (c.isLetter() || c == u'_') {
      word += c;
      continue;
    }
    for (const char* k : {"SELECT", "GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT", "WINDOW",
                          "DISTINCT"})
      if (word == QLatin1String(k)) return;
    word.clear();
  }
  QString id;
  for (const char* name : {"rowid", "_rowid_", "oid"})
    if (!table.column(QLatin1String(name))) {
      id = QLatin1String(name);
      break;
    }
  if (id.isEmpty()) return;
  result->rowidSql = QStringLiteral("SELECT ") + id + QStringLiteral(" FROM ") +
                     quoteName(table.name) + rest.toString();
  result->columnsOf = &table;
  result->everyRow = rest.isEmpty();
}

std::optional<Translation> Translator::insert() {
  ++pos_;
  if (!expectWord("into")) return std::nullopt;
  StoredTable* table = tableNamed(peek());
  if (!table) return std::nullopt;
  ++pos_;

  std::vector<const StoredColumn*> columns;
  if (isOp(peek(), "(")) {
    ++pos_;
    for (;;) {
      const Token& name = peek();
      const StoredColumn* column =
          (name.kind == Tok::Word || name.kind == Tok::Name) ? table->column(name.text) : nullptr;
      if (!column) {
        fail(QStringLiteral("表 %1 没有列 %2").arg(table->name, name.text));
        return std::nullopt;
      }
      columns.push_back(column);
      ++pos_;
      if (isOp(peek(), ")")) break;
      if (!isOp(peek(), ",")) {
        fail(QStringLiteral("列名列表不正确"));
        return std::nullopt;
      }
      ++pos_;
    }
    ++pos_;
  } else {
    for (const StoredColumn& c : table->columns) columns.push_back(&c);
  }
  if (!expectWord("values") || !isOp(peek(), "(")) {
    fail(QStringLiteral("只支持 INSERT INTO ... VALUES (...)"));
    return std::nullopt;
  }
  ++pos_;
  std::vector<QString> values;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i && !isOp(peek(), ",")) break;
    if (i) ++pos_;
    auto value = literalFor(*columns[i], &pos_);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  if (values.size() != columns.size() || !isOp(peek(), ")") || peek(1).kind != Tok::End) {
    fail(QStringLiteral("值的个数与列的个数不同"));
    return std::nullopt;
  }

  // Autonumbers the statement leaves out are numbered as Jet numbers them.
  for (const StoredColumn& c : table->columns) {
    if (!c.autoNumber) continue;
    auto listed = std::find(columns.begin(), columns.end(), &c);
    if (listed == columns.end()) {
      columns.push_back(&c);
      values.push_back(QString::number(table->nextAutoNumber++));
    } else {
      const QString& v = values[listed - columns.begin()];
      if (v != QLatin1String("NULL"))
        table->nextAutoNumber = std::max(table->nextAutoNumber, v.toLongLong() + 1);
      else
        values[listed - columns.begin()] = QString::number(table->nextAutoNumber++);
    }
  }

  Translation result;
  result.kind = Translation::Kind::Insert;
  result.table = table;
  result.sql = QStringLiteral("INSERT INTO ") + quoteName(table->name) + QStringLiteral(" (");
  for (std::size_t i = 0; i < columns.size(); ++i)
    result.sql += (i ? QStringLiteral(",") : QString()) + quoteName(columns[i]->name);
  result.sql += QStringLiteral(") VALUES (") + values.front();
  for (std::size_t i = 1; i < values.size(); ++i) result.sql += QLatin1Char(',') + values[i];
  result.sql += QLatin1Char(')');
  return result;
}

std::optional<Translation> Translator::update() {
  ++pos_;
  StoredTable* table = tableNamed(peek());
  if (!table) return std::nullopt;
  ++pos_;
  tables_.push_back(table);
  if (!expectWord("set")) return std::nullopt;

  Translation result;
  result.kind = Translation::Kind::Update;
  result.table = table;
  result.sql = QStringLiteral("UPDATE ") + quoteName(table->name) + QStringLiteral(" SET");
  for (;;) {
    const Token& name = peek();
    const StoredColumn* column =
        (name.kind == Tok::Word || name.kind == Tok::Name) ? table->column(name.text) : nullptr;
    if (!column || !isOp(peek(1), "=")) {
      fail(QStringLiteral("表 %1 没有列 %2").arg(table->name, name.text));
      return std::nullopt;
    }
    pos_ += 2;
    appendPiece(&result.sql, quoteName(column->name) + QStringLiteral(" ="));
    // A lone literal is converted to the column's type; an expression is left to SQLite.
    std::size_t at = pos_;
    if (at < t_.size() && t_[at].kind == Tok::Op && (t_[at].text == "-" || t_[at].text == "+"))
      ++at;
    const Token& v = t_[std::min(at, t_.size() - 1)];
    const bool literal = v.kind == Tok::String || v.kind == Tok::Number || v.kind == Tok::Date ||
                         isWord(v, "null") || isWord(v, "true") || isWord(v, "false");
    const bool lone =
        literal && at + 1 < t_.size() &&
        (t_[at + 1].kind == Tok::End || isOp(t_[at + 1], ",") || isWord(t_[at + 1], "where"));
    if (lone) {
      auto value = literalFor(*column, &pos_);
      if (!value) return std::nullopt;
      appendPiece(&result.sql, *value);
    } else {
      while (peek().kind != Tok::End && !isOp(peek(), ",") && !isWord(peek(), "where"))
        if (!translateToken(&result.sql)) return std::nullopt;
    }
    if (!isOp(peek(), ",")) break;
    ++pos_;
    result.sql += QLatin1Char(',');
  }
  if (peek().kind != Tok::End) {
    if (!isWord(peek(), "where")) {
      fail(QStringLiteral("语句不正确: %1").arg(peek().text));
      return std::nullopt;
    }
    if (!translateExpressionUntilEnd(&result.sql)) return std::nullopt;
    makeIndexes(*table);
  }
  return result;
}

std::optional<Translation> Translator::remove() {
  ++pos_;
  if (isOp(peek(), "*")) ++pos_;  // "delete * from", the Access form
  if (!expectWord("from")) return std::nullopt;
  StoredTable* table = tableNamed(peek());
  if (!table) return std::nullopt;
  ++pos_;
  tables_.push_back(table);
  Translation result;
  result.kind = Translation::Kind::Delete;
  result.table = table;
  if (peek().kind != Tok::End) {
    if (!expectWord("where")) return std::nullopt;
    if (!translateExpressionUntilEnd(&result.where)) return std::nullopt;
    makeIndexes(*table);
  }
  result.sql = QStringLiteral("DELETE FROM ") + quoteName(table->name);
  if (!result.where.isEmpty()) result.sql += QStringLiteral(" WHERE ") + result.where;
  return result;
}

std::optional<Translation> Translator::run() {
  const Token& first = peek();
  if (isWord(first, "select")) return select();
  if (isWord(first, "insert")) return insert();
  if (isWord(first, "update")) return update();
  if (isWord(first, "delete")) return remove();
  fail(QStringLiteral("不支持的语句: %1").arg(first.text));
  return std::nullopt;
}

}  // namespace

std::optional<QString> JetSql::likePattern(const QString& access, bool* escaped) {
  QString out;
  *escaped = false;
  auto literal = [&](QChar c) {
    if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\')) {
      out += QLatin1Char('\\');
      *escaped = true;
    }
    out += c;
  };
  for (qsizetype i = 0; i < access.size(); ++i) {
    const QChar c = access[i];
    if (c == QLatin1Char('[')) {
      // Only one-character classes ([%], [_], [[]) are used: they quote a wildcard.
      if (i + 2 < access.size() && access[i + 2] == QLatin1Char(']') &&
          access[i + 1] != QLatin1Char('!')) {
        literal(access[i + 1]);
        i += 2;
        continue;
      }
      return std::nullopt;
    }
    if (c == QLatin1Char('%') || c == QLatin1Char('_'))
      out += c;
    else
      literal(c);
  }
  return out;
}

bool JetSql::selectShape(const QString& statement, QString* key, std::vector<QString>* texts) {
  QString ignored;
  const auto tokens = tokenize(statement, &ignored);
  if (!tokens || tokens->empty() || (*tokens)[0].kind != Tok::Word ||
      (*tokens)[0].text.compare(QLatin1String("select"), Qt::CaseInsensitive) != 0)
    return false;
  key->clear();
  texts->clear();
  bool afterLike = false;
  for (const Token& tok : *tokens) {
    *key += QChar(u'\x01' + static_cast<int>(tok.kind));
    // Like patterns stay in the shape: their translation depends on them.
    if (tok.kind == Tok::String && !afterLike)
      texts->push_back(tok.text);
    else
      *key += tok.text;
    afterLike =
        tok.kind == Tok::Word && tok.text.compare(QLatin1String("like"), Qt::CaseInsensitive) == 0;
  }
  return true;
}

std::optional<Translation> JetSql::translate(const QString& statement, JetStore& store,
                                             QString* error, bool textParameters) {
  QString message;
  auto tokens = tokenize(statement, &message);
  std::optional<Translation> result;
  if (tokens) {
    const bool select =
        !tokens->empty() && (*tokens)[0].kind == Tok::Word &&
        (*tokens)[0].text.compare(QLatin1String("select"), Qt::CaseInsensitive) == 0;
    result = Translator(std::move(*tokens), store, &message, textParameters && select).run();
  }
  if (!result && error) *error = message.isEmpty() ? QStringLiteral("无法翻译语句") : message;
  return result;
}

}  // namespace jet
