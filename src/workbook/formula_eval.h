// Recalculation of the formulas a fill makes stale. A report template totals
// its lines with formulas; once the program writes the lines, the totals are
// evaluated again here so that the screen, the printout and the saved cached
// values agree with what a spreadsheet program computes on opening the file.
//
// The evaluator knows the operators (arithmetic, comparison, "&", "%"),
// references and ranges on any sheet of the workbook, and the functions
// SUM, SUMIF, SUMIFS, COUNT, COUNTA, COUNTIF, COUNTIFS, SUBTOTAL, AVERAGE,
// MAX, MIN, ROUND, ROUNDUP, ROUNDDOWN, INT, TRUNC, MOD, ABS, IF, IFERROR,
// IFNA, ISERROR, ISNA, ISNUMBER, ISTEXT, ISBLANK, AND, OR, VLOOKUP, HLOOKUP,
// MATCH and INDEX. A formula it cannot evaluate (another function, a defined
// name, a reference to another file, a circular chain) keeps its cached value
// while nothing it reads was written; once it is stale it shows #N/A rather
// than a value the writes made wrong, and so does every formula that reads
// it. A spreadsheet program recalculates it when it opens the saved file.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "workbook/workbook.h"

namespace workbook {

// Cells written since the last recalculation, by sheet, row and column.
class ChangedCells {
 public:
  void add(int sheet, int column, int row) { cells_[sheet][row].insert(column); }
  void clear() { cells_.clear(); }
  bool empty() const { return cells_.empty(); }
  std::vector<std::tuple<int, int, int>> list() const;  // (sheet, row, column), in order

 private:
  std::map<int, std::map<int, std::set<int>>> cells_;
};

// A stale formula that could not be evaluated.
struct FormulaPlace {
  int sheet = 0, column = 0, row = 0;
  QString formula;
};

struct Recalculation {
  int evaluated = 0;
  // Stale formulas left unevaluated (now #N/A), in sheet, row and column order.
  std::vector<FormulaPlace> unevaluated;
};

// Evaluates every formula that reads a changed cell, directly or through other
// formulas, and those an earlier run left unevaluated (`stillStale`), and
// stores each value as the formula's cached value.
Recalculation Recalculate(Workbook& book, const ChangedCells& changed,
                          const std::vector<FormulaPlace>& stillStale = {});

// The value of a formula (text without "=") placed at (column, row) of a sheet,
// with the workbook's values as they stand; empty when it cannot be evaluated.
std::optional<Cell> EvaluateFormula(const Workbook& book, int sheet, int column, int row,
                                    const QString& formula);

// Rounds half away from zero at the given decimal place, reading the number as
// the 15 significant digits it shows (ROUND(2.675, 2) is 2.68).
double RoundDecimal(double number, int digits);

}  // namespace workbook
