/*
 * Checks the conversion between a colour number and its text in both directions. One table runs
 * each colour to text and back, so it holds the exact spellings that are written; the other goes
 * through the reader alone, with looser spellings it accepts and texts it must answer with
 * nullopt. The two tests share no state.
 */
#include "core/color_text.h"

#include <string>

#include <gtest/gtest.h>

namespace tevra {
namespace {

TEST(ColorTextTest, WritesTheFirstNameElseEightHexDigits) {
  struct Case {
    TColor color;
    const char* text;
  } cases[] = {
      {0x0000FF, "clRed"},
      {0x000000, "clBlack"},
      {0xC0C0C0, "clSilver"},
      {0xFFFFFF, "clWhite"},
      {kClBtnFace, "clBtnFace"},
      {kClBtnText, "clBtnText"},
      {kClWindow, "clWindow"},
      {kSystemColorBase + 0, "clScrollBar"},
      {kSystemColorBase + 24, "clInfoBk"},
      {kSystemColorBase + 21, "cl3DDkShadow"},
      {kColorNone, "clNone"},
      // red 32, green 64, blue 128: digits read blue, green, red
      {32 + 256 * 64 + 65536 * 128, "$00804020"},
      {kSystemColorBase + 25, "$80000019"},
      {0x01000000, "$01000000"},
  };
  for (const auto& c : cases) {
    // Base + 24 still has a name, but base + 25 has none and falls back to hex: 25 is 0x19, hence
    // $80000019.
    EXPECT_EQ(ColorToText(c.color), c.text) << std::hex << c.color;
    EXPECT_EQ(TextToColor(c.text), c.color) << c.text;
  }
}

TEST(ColorTextTest, ReadsNamesNumbersAndHex) {
  struct Case {
    const char* text;
    std::optional<TColor> color;
  } cases[] = {
      {"CLRED", 0x0000FF},
      {"clred", 0x0000FF},
      {"CLBTNFACE", kClBtnFace},
      {"255", 0x0000FF},
      {"$000000FF", 0x0000FF},
      {"$ff", 0x0000FF},
      {"0", 0x000000},
      {"-1", 0xFFFFFFFF},
      {"-2147483648", 0x80000000},
      {"4294967295", 0xFFFFFFFF},
      {"$1FFFFFFF", kColorNone},
      {"+255", 0x0000FF},
      {"", std::nullopt},
      {"$", std::nullopt},
      {"red", std::nullopt},
      {"clRed ", std::nullopt},
      {"12x", std::nullopt},
      {"$FG", std::nullopt},
      {"$-1", std::nullopt},
      {"+-1", std::nullopt},
      {"-", std::nullopt},
      {"$100000000", std::nullopt},
      {"4294967296", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    // Negative and large numbers meet in 32 bits: -1 and 4294967295 both give 0xFFFFFFFF, while
    // 4294967296 needs a 33rd bit and is refused.
    EXPECT_EQ(TextToColor(c.text), c.color) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace tevra
