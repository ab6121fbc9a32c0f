/*
 * Wraps a Workbook with the state an editable view needs: where it was loaded from (origin_),
 * which cells were written since the last recalculation (changed_), and which stale formulas could
 * not be evaluated. Writes only record the changed cell and emit written. recalculate later
 * consumes changed_ and emits recalculated. readCell on a formula, save and unevaluatedFormulas
 * each force recalculate first, so no stale formula value leaves the document.
 */
#include "workbook/sheet_document.h"

#include "workbook/cell_text.h"
#include "workbook/read_workbook.h"
#include "workbook/xlsx_writer.h"

namespace workbook {

SheetDocument::SheetDocument(QObject* parent) : QObject(parent) {}

SheetDocument::~SheetDocument() = default;

bool SheetDocument::load(const QString& path) {
  ReadWithOrigin read = ReadWorkbookKeepingOrigin(path);
  if (!read.ok()) {
    error_ = read.error;
    return false;
  }
  error_.clear();
  // setWorkbook resets origin_, so the origin must be assigned after it; listeners of replaced
  // therefore still see no origin.
  setWorkbook(std::move(read.workbook));
  origin_ = std::move(read.origin);
  return true;
}

void SheetDocument::setWorkbook(Workbook book) {
  book_ = std::move(book);
  origin_.reset();
  changed_.clear();
  unevaluated_.clear();
  // An out-of-range active index becomes 0, even when there are no sheets; when every sheet is
  // hidden the clamped index stays current.
  if (book_.activeSheet < 0 || book_.activeSheet >= book_.sheetCount()) book_.activeSheet = 0;
  // A hidden sheet has no tab to show it by: the first shown sheet is current.
  if (book_.sheetCount() > 0 && book_.sheet(book_.activeSheet).hidden)
    for (int i = 0; i < book_.sheetCount(); ++i)
      if (!book_.sheet(i).hidden) {
        book_.activeSheet = i;
        break;
      }
  emit replaced();
}

void SheetDocument::setCurrentSheet(int index) {
  if (index < 0 || index >= book_.sheetCount()) return;
  book_.activeSheet = index;
  emit currentSheetChanged(index);
}

QString SheetDocument::readCell(int column, int row, int sheet) const {
  if (sheet < 0 || sheet >= book_.sheetCount()) return {};
  const Cell* cell = book_.sheet(sheet).cell(column, row);
  if (!cell) return {};
  if (cell->isFormula() && !changed_.empty()) {
    // The value read must be the one the written cells give.
    const_cast<SheetDocument*>(this)->recalculate();
    cell = book_.sheet(sheet).cell(column, row);
  }
  const QString text = CellText(*cell, book_.style(cell->style).numberFormat);
  // Padding codes such as "_ " leave blanks that are no part of a number.
  return cell->type == ValueType::Number ? text.trimmed() : text;
}

bool SheetDocument::writable(int column, int row) const {
  return column >= 0 && column < kMaxColumns && row >= 0 && row < kMaxRows && currentSheet() >= 0 &&
         currentSheet() < book_.sheetCount();
}

void SheetDocument::wrote(int column, int row) {
  changed_.add(currentSheet(), column, row);
  emit written();
}

void SheetDocument::recalculate() {
  if (changed_.empty()) return;
  // The previous unevaluated list is passed in and wholly replaced by the result.
  unevaluated_ = Recalculate(book_, changed_, unevaluated_).unevaluated;
  changed_.clear();
  emit recalculated();
}

const std::vector<FormulaPlace>& SheetDocument::unevaluatedFormulas() {
  recalculate();
  return unevaluated_;
}

void SheetDocument::writeNumber(int column, int row, double number) {
  if (!writable(column, row)) return;
  book_.sheet(currentSheet()).setNumber(column, row, number);
  wrote(column, row);
}

void SheetDocument::writeValue(int column, int row, const QString& text) {
  if (!writable(column, row)) return;
  Sheet& sheet = book_.sheet(currentSheet());
  // Empty text clears the value rather than storing an empty string.
  if (text.isEmpty())
    sheet.clearValue(column, row);
  else
    sheet.setText(column, row, text);
  wrote(column, row);
}

bool SheetDocument::save(const QString& path) {
  error_.clear();
  recalculate();
  // Without an origin the workbook is written fresh; with one, SaveWorkbook gets the loaded file's
  // origin to edit.
  return SaveWorkbook(book_, path, origin_ ? &*origin_ : nullptr, &error_);
}

int SheetDocument::rowCount() const {
  if (currentSheet() < 0 || currentSheet() >= book_.sheetCount()) return 0;
  return book_.sheet(currentSheet()).rowCount();
}

}  // namespace workbook
