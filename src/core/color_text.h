// The text form of a colour in the settings file: one of 42 names, or "$" and eight upper-case
// hexadecimal digits. A colour is 32 bits: 0x00BBGGRR for explicit colours, 0x80000000 + index
// for the 25 system colours, 0x1FFFFFFF for no colour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tevra {

using TColor = std::uint32_t;

constexpr TColor kColorNone = 0x1FFFFFFF;
constexpr TColor kSystemColorBase = 0x80000000;
// System colour indexes used by the program.
constexpr TColor kClBtnFace = kSystemColorBase + 15;
constexpr TColor kClBtnText = kSystemColorBase + 18;
constexpr TColor kClWindow = kSystemColorBase + 5;
constexpr TColor kClWindowText = kSystemColorBase + 8;

std::string ColorToText(TColor color);
// A name (ASCII case ignored), a decimal number (negative ones give their 32-bit two's
// complement) or "$" and hexadecimal digits; nullopt otherwise and for values beyond 32 bits.
std::optional<TColor> TextToColor(const std::string& text);

}  // namespace tevra
