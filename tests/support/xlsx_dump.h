// Reads an .xlsx file with an independent reader (openpyxl under Debian's
// python) and returns what it found as JSON, so tests check our files
// against someone else's idea of the format.
#pragma once

#include <QJsonObject>
#include <QString>

namespace testsupport {

// {"active": index, "sheets": [{"name", "state", "cells": {"A1": {"v", "t",
// "font": [name, size, bold], "fmt", "h", "vert", "border": [l, r, t, b]}}, "merges": ["A1:I1"],
// "widths": {"A": 4.71}, "heights": {"1": 33.75}, "colstyle": {"A": {...}},
// "page": {...}}]}; cells hidden under a merge carry only "border", print
// titles read "1:5", "state" is visible, hidden or veryHidden. An object
// with "error" when the file cannot be read.
QJsonObject DumpXlsx(const QString& path);

}  // namespace testsupport
