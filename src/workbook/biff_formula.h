// Turns the parsed-expression bytes of a BIFF8 formula back into formula text
// ("SUM(A1:B2)*2"). Expressions it does not know give no text, and the cell
// keeps only its cached value.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

namespace workbook {

struct BiffFormulaContext {
  int column = 0, row = 0;  // the cell; relative references of shared formulas count from it
  std::function<QString(int externSheet)> sheetName;  // "" when unknown
  std::function<QString(int nameIndex)> definedName;  // 1-based; "" when unknown
};

std::optional<QString> DecompileBiffFormula(QByteArrayView tokens, const BiffFormulaContext& ctx);

// The text Excel shows for a BIFF error code (#DIV/0!, #N/A, ...).
QString BiffErrorText(int code);

}  // namespace workbook
