/*
 * Checks the way from the raw bytes of a document to UTF-8 text. The first tests cover the parts:
 * the validity check, the Windows-1252 table and the search for a declared charset. The last one
 * covers DecodeToUtf8, which chooses between them by declaration or hint, and by content when
 * neither settles it.
 */
#include "core/text_codec.h"

#include <string>

#include <gtest/gtest.h>

namespace tevra {
namespace {

using namespace std::string_literals;

// U+FFFD, the replacement character, in UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

// Valid means strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no sequence
// cut short. \xF4\x8F\xBF\xBF is the last code point allowed and \xF4\x90\x80\x80 the first beyond
// it. An embedded NUL is valid, and the s suffix keeps it in the string.
TEST(TextCodecTest, Utf8Validity) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain\0ascii"s, true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", true},
      {"caf\xE9", false},           // Latin-1 e acute
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE2\x82", false},          // cut short
      {"\x80", false},
      {"\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextCodecTest, Windows1252Table) {
  // From \xA0 up a byte equals its code point, so \xE9 becomes U+00E9, or C3 A9. Between \x80 and
  // \x9F the table decides: \x80 becomes U+20AC, the euro sign.
  EXPECT_EQ(Windows1252ToUtf8("a\x80\x92\x9F\xA0\xE9\xFF"),
            "a\xE2\x82\xAC\xE2\x80\x99\xC5\xB8\xC2\xA0\xC3\xA9\xC3\xBF");
  // Unassigned bytes keep their control code point instead of vanishing.
  EXPECT_EQ(Windows1252ToUtf8("\x81\x9D"), "\xC2\x81\xC2\x9D");
  EXPECT_EQ(Windows1252ToUtf8("x\0y"s), "x\0y"s);
}

// The name comes back in lower case, and empty when none is found. It counts only inside a meta
// tag, so neither <metadata> nor plain text will do. The search covers the start of the file:
// after 4070 spaces the 20-byte tag ends at 4090 and is found, after 4096 it is not.
TEST(TextCodecTest, DeclaredCharsetInTheFirstBlock) {
  struct Case {
    std::string html;
    std::string charset;
  } cases[] = {
      {"<html><head><meta charset=\"UTF-8\"></head>", "utf-8"},
      {"<META CHARSET=windows-1252>", "windows-1252"},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">",
       "iso-8859-1"},
      {"<meta content='text/html;charset = latin1' http-equiv='Content-Type'/>", "latin1"},
      {"<meta name=\"author\" content=\"me\"><meta charset=utf-8>", "utf-8"},
      {"<metadata charset=utf-8>", ""},
      {"<p>charset=utf-8</p>", ""},
      {"<meta charset=", ""},
      {"<html>no declaration</html>", ""},
      {std::string(4096, ' ') + "<meta charset=utf-8>", ""},
      {std::string(4070, ' ') + "<meta charset=utf-8>", "utf-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(DeclaredCharset(c.html), c.charset) << c.html;
}

// A declared charset wins even over bytes that happen to be valid UTF-8: under Latin-1, C3 A9 is
// two characters and becomes C3 83 C2 A9. Latin-1 and us-ascii are read by the Windows-1252 table.
// With no charset, or one that is unknown, valid UTF-8 stays as it is.
TEST(TextCodecTest, DecodesByDeclarationElseByContent) {
  // The declaration is part of the decoded bytes and stays in the result, so the expected texts
  // repeat it.
  const std::string utf8_meta = "<meta charset=utf-8>";
  const std::string latin_meta = "<meta charset=iso-8859-1>";
  struct Case {
    const char* name;
    std::string bytes;
    // Names the charset for a piece of a document that carries no declaration of its own; its case
    // does not matter.
    std::string hint;
    std::string text;
  } cases[] = {
      {"valid utf-8, none declared", "caf\xC3\xA9", "", "caf\xC3\xA9"},
      {"latin-1 bytes, none declared", "caf\xE9", "", "caf\xC3\xA9"},
      {"declared latin-1 wins over valid utf-8", latin_meta + "\xC3\xA9", "",
       latin_meta + "\xC3\x83\xC2\xA9"},
      {"declared utf-8 with a bad byte", utf8_meta + "a\xE9z", "",
       utf8_meta + "a" + kReplacement + "z"},
      {"one replacement per broken sequence", utf8_meta + "\xE2\x82z\xF0\x9F", "",
       utf8_meta + kReplacement + "z" + kReplacement},
      {"unknown charset, valid utf-8", "<meta charset=koi8-r>\xC3\xA9", "",
       "<meta charset=koi8-r>\xC3\xA9"},
      {"us-ascii reads as windows-1252", "<meta charset=us-ascii>\x93x\x94", "",
       "<meta charset=us-ascii>\xE2\x80\x9Cx\xE2\x80\x9D"},
      {"hint for a piece", "\xE9t\xE9", "Windows-1252", "\xC3\xA9t\xC3\xA9"},
      {"utf-8 hint for a piece", "\xE9", "UTF-8", kReplacement},
      {"empty", "", "", ""},
  };
  // A broken sequence gives one replacement however many bytes it has: E2 82 before "z" becomes a
  // single one, and the "z" is kept.
  for (const auto& c : cases) EXPECT_EQ(DecodeToUtf8(c.bytes, c.hint), c.text) << c.name;
}

}  // namespace
}  // namespace tevra
