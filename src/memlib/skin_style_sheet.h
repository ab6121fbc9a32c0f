// The program's own skin: a style sheet carried in its data.
#pragma once

#include <QString>

namespace memlib {

const QString& SkinStyleSheet();

}  // namespace memlib
