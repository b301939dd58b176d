// Colours of the settings file (explicit, system or none) as Qt colours: the system colours
// follow the matching roles of the application palette.
#pragma once

#include <QColor>

#include "core/color_text.h"

namespace tevra {

// An invalid QColor for "no colour".
QColor QColorFromTColor(TColor color);
// Explicit colour of a Qt colour (an invalid colour gives "no colour").
TColor TColorFromQColor(const QColor& color);

}  // namespace tevra
