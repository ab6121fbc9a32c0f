// Reads an Excel 97-2003 (.xls) workbook: the BIFF8 stream inside its OLE2
// compound file. Older BIFF streams give their cell values. Every length and
// sector chain is checked, so damaged files give an error, not a crash.
#pragma once

#include <QByteArray>

#include "workbook/read_workbook.h"

namespace workbook {

ReadResult ReadXls(const QByteArray& bytes);

}  // namespace workbook
