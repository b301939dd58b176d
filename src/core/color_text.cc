/*
 * Turns 32-bit colours into settings text and back, with one name table serving both directions.
 * Writing looks for the value in the table and falls back to hexadecimal digits. Reading tries the
 * names first, then chooses the number base by a leading "$". Text that fits none of these gives
 * an empty optional, so the caller decides what a bad setting means.
 */
#include "core/color_text.h"

#include <charconv>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "core/routines.h"

namespace tevra {

namespace {

struct NamedColor {
  const char* name;
  TColor value;
};

// Searched in this order when writing, so the first name of a value wins.
constexpr NamedColor kNamedColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clScrollBar", kSystemColorBase + 0},
    {"clBackground", kSystemColorBase + 1},
    {"clActiveCaption", kSystemColorBase + 2},
    {"clInactiveCaption", kSystemColorBase + 3},
    {"clMenu", kSystemColorBase + 4},
    {"clWindow", kSystemColorBase + 5},
    {"clWindowFrame", kSystemColorBase + 6},
    {"clMenuText", kSystemColorBase + 7},
    {"clWindowText", kSystemColorBase + 8},
    {"clCaptionText", kSystemColorBase + 9},
    {"clActiveBorder", kSystemColorBase + 10},
    {"clInactiveBorder", kSystemColorBase + 11},
    {"clAppWorkSpace", kSystemColorBase + 12},
    {"clHighlight", kSystemColorBase + 13},
    {"clHighlightText", kSystemColorBase + 14},
    {"clBtnFace", kSystemColorBase + 15},
    {"clBtnShadow", kSystemColorBase + 16},
    {"clGrayText", kSystemColorBase + 17},
    {"clBtnText", kSystemColorBase + 18},
    {"clInactiveCaptionText", kSystemColorBase + 19},
    {"clBtnHighlight", kSystemColorBase + 20},
    {"cl3DDkShadow", kSystemColorBase + 21},
    {"cl3DLight", kSystemColorBase + 22},
    {"clInfoText", kSystemColorBase + 23},
    {"clInfoBk", kSystemColorBase + 24},
    {"clNone", kColorNone},
};
// 16 explicit colours, 25 system colours and clNone make 42; an entry added or lost stops the
// build here.
static_assert(std::size(kNamedColors) == 42);

}  // namespace

std::string ColorToText(TColor color) {
  for (const auto& named : kNamedColors) {
    if (named.value == color) return named.name;
  }
  // Room for "$", eight digits and the terminating NUL. A colour without a name, such as
  // 0x00123456, becomes "$00123456".
  char text[10];
  std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(color));
  return text;
}

std::optional<TColor> TextToColor(const std::string& text) {
  for (const auto& named : kNamedColors) {
    if (SameTextNoCase(text, named.name)) return named.value;
  }
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (!text.empty() && text[0] == '$') {
    unsigned long long value = 0;
    const auto [stop, ec] = std::from_chars(begin + 1, end, value, 16);
    // Parsing into 64 bits lets "$100000000" be read and then refused by the range test instead of
    // being cut to 32 bits. Requiring `stop` at the end refuses trailing characters, and a lone
    // "$" fails too. Fewer than eight digits are fine: "$FF" is 0x000000FF.
    if (text.size() < 2 || ec != std::errc() || stop != end || value > 0xFFFFFFFFull) {
      return std::nullopt;
    }
    return static_cast<TColor>(value);
  }
  // Decimal as a 32-bit number: negative values stand for their two's complement.
  long long value = 0;
  // from_chars takes no plus sign, so one is skipped here. In "+-5" it stays, which makes the
  // parse fail instead of yielding -5.
  if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
  const auto [stop, ec] = std::from_chars(begin, end, value, 10);
  if (begin == end || ec != std::errc() || stop != end || value < -2147483648LL ||
      value > 0xFFFFFFFFLL) {
    return std::nullopt;
  }
  // The accepted range covers the signed and the unsigned spelling of a value: -2147483633 and
  // 2147483663 both give 0x8000000F, which is clBtnFace.
  return static_cast<TColor>(static_cast<std::uint32_t>(value));
}

}  // namespace tevra
