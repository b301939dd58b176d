#include "platform/color_map.h"

#include <QApplication>
#include <QPalette>

namespace tevra {

namespace {

struct TSystemRole {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

// Index order of the system colours: scroll bar, background, active caption, inactive caption,
// menu, window, window frame, menu text, window text, caption text, active border, inactive
// border, application work space, highlight, highlight text, button face, button shadow, grey
// text, button text, inactive caption text, button highlight, 3D dark shadow, 3D light, info
// text, info background.
constexpr TSystemRole kSystemRoles[25] = {
    {QPalette::Active, QPalette::Button},
    {QPalette::Active, QPalette::Window},
    {QPalette::Active, QPalette::Highlight},
    {QPalette::Inactive, QPalette::Mid},
    {QPalette::Active, QPalette::Window},
    {QPalette::Active, QPalette::Base},
    {QPalette::Active, QPalette::Shadow},
    {QPalette::Active, QPalette::WindowText},
    {QPalette::Active, QPalette::Text},
    {QPalette::Active, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Window},
    {QPalette::Inactive, QPalette::Window},
    {QPalette::Active, QPalette::Dark},
    {QPalette::Active, QPalette::Highlight},
    {QPalette::Active, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Button},
    {QPalette::Active, QPalette::Dark},
    {QPalette::Disabled, QPalette::Text},
    {QPalette::Active, QPalette::ButtonText},
    {QPalette::Inactive, QPalette::ButtonText},
    {QPalette::Active, QPalette::Light},
    {QPalette::Active, QPalette::Shadow},
    {QPalette::Active, QPalette::Midlight},
    {QPalette::Active, QPalette::ToolTipText},
    {QPalette::Active, QPalette::ToolTipBase},
};

}  // namespace

QColor QColorFromTColor(TColor color) {
  if (color == kColorNone) return QColor();
  if (color >= kSystemColorBase && color < kSystemColorBase + 25) {
    const TSystemRole& r = kSystemRoles[color - kSystemColorBase];
    return QApplication::palette().color(r.group, r.role);
  }
  if ((color & 0xFF000000u) != 0) return QColor();
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

TColor TColorFromQColor(const QColor& color) {
  if (!color.isValid()) return kColorNone;
  const QColor rgb = color.toRgb();
  return static_cast<TColor>(rgb.red()) | (static_cast<TColor>(rgb.green()) << 8) |
         (static_cast<TColor>(rgb.blue()) << 16);
}

}  // namespace tevra
