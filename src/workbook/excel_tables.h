// Tables both file formats share: the built-in number formats that files
// refer to by number only, and the default colour palette.
#pragma once

#include <QString>

#include "workbook/workbook.h"

namespace workbook {

// The format text of a built-in number format; "General" for unknown numbers.
QString BuiltinNumberFormat(int id);
// Colour of a palette index in the default palette (0-63); AutoColour for the
// system colours (64 and up) and anything unknown.
Rgb DefaultPaletteColour(int index);

// Column widths: files store the width of the cell including its padding, the
// model holds the width in characters that a user sets (7-pixel digits).
double CharactersFromStoredWidth(double stored);

}  // namespace workbook
