// The Access dialect the package's statements are written in, translated to
// SQLite over a JetStore: date literals, like patterns, "delete * from",
// texts into number columns, autonumbers. What it cannot translate it refuses.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace jet {

class JetStore;
struct StoredTable;

struct Translation {
  enum class Kind { Select, Insert, Update, Delete };
  Kind kind = Kind::Select;
  QString sql;                   // the SQLite statement
  StoredTable* table = nullptr;  // the table written (insert, update, delete)
  QString where;                 // delete only: the SQLite condition, "" for every row
  // A select of one table's own columns (every one, or some by name), held
  // by column, one row per row it keeps: the same statement giving only the
  // rows' ids, so that the values can be read where the table holds them.
  // Empty otherwise.
  QString rowidSql;
  StoredTable* columnsOf = nullptr;
  bool everyRow = false;  // and with no condition, order or limit: every row in place
};

class JetSql {
 public:
  // Translates one statement. Tables it names are loaded into `store` on the
  // way, and the columns it filters or orders by get an index.
  // With `textParameters`, a select's quoted texts (other than like
  // patterns) become ? parameters, in the order selectShape lists them.
  static std::optional<Translation> translate(const QString& statement, JetStore& store,
                                              QString* error, bool textParameters = false);

  // A select with its quoted texts taken out: statements of one shape share
  // a prepared statement. False when `statement` is no select.
  static bool selectShape(const QString& statement, QString* key, std::vector<QString>* texts);

  // The SQLite form of an Access like pattern (the text between the quotes,
  // quotes already undoubled); `escaped` tells whether it needs ESCAPE '\'.
  static std::optional<QString> likePattern(const QString& access, bool* escaped);
};

}  // namespace jet
