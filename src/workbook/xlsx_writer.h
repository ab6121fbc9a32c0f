// Writes a Workbook as an .xlsx file. The file is built whole beside the
// target and renamed over it, so a failure never leaves half a workbook under
// the target's name.
#pragma once

#include <QString>

#include "workbook/workbook.h"

namespace workbook {

// False with a message for the user when the file could not be written.
bool WriteXlsx(const Workbook& book, const QString& path, QString* error = nullptr);

}  // namespace workbook
