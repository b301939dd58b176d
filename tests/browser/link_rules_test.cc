#include "browser/link_rules.h"

#include <string>

#include <gtest/gtest.h>

namespace tevra {
namespace {

TEST(LinkRulesTest, WebLinkBeginsWithHttpInAnyCase) {
  struct Case {
    std::string url;
    bool web;
  } cases[] = {
      {"HTTP://example.org/", true},
      {"https://example.org/", true},
      {"Httpfoo.htm", true},
      {"ftp://example.org/", false},
      {"http", true},
      {"htt", false},
      {" http://x", false},
      {"", false},
      {"page.htm?http", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWebLink(c.url), c.web) << c.url;
}

TEST(LinkRulesTest, ExtensionIsTheLastDottedPartOfTheName) {
  struct Case {
    std::string url;
    std::string extension;
  } cases[] = {
      {"page.htm", ".htm"},
      {"docs/PAGE.HTML", ".html"},
      {"page.htm#part", ".htm#part"},
      {"song.WAV", ".wav"},
      {"setup.exe -q", ".exe -q"},
      {"tool.exe?x", ".exe?x"},
      {"../up/file.pdf", ".pdf"},
      {"dir.d/file", ""},
      {"dir.d\\file", ""},
      {"c.d:file", ""},
      {"noextension", ""},
      {"trailing.", "."},
      {"", ""},
      {"a.verylongextension", ".verylonge"},
      {"a.abcdefgh\xc3\xa9", ".abcdefgh"},  // the cut does not split a UTF-8 character
      {"%2e%2E.%41", ".%41"},
      {"a.\"q\"", ".\"q\""},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkExtension(c.url), c.extension) << c.url;
  EXPECT_EQ(LinkExtension("a." + std::string(10000, 'b')), "." + std::string(9, 'b'));
  EXPECT_EQ(LinkExtension(std::string(10000, '?')), "");
  EXPECT_LE(LinkExtension("x.\xff\xfe\xc3").size(), 10u);
}

TEST(LinkRulesTest, ProgramLinkSplitsAtFirstBlankElseFirstQuestionMark) {
  struct Case {
    std::string url;
    std::string target;
    std::string argument;
  } cases[] = {
      {"setup.exe -q", "setup.exe", "-q"},
      {"tool.exe?x", "tool.exe", "x"},
      {"tool.exe", "tool.exe", ""},
      {"a b?c d", "a", "b?c d"},
      {"a?b c", "a?b", "c"},
      {"a?b?c", "a", "b?c"},
      {" x", "", "x"},
      {"x ", "x", ""},
      {"???", "", "??"},
      {"", "", ""},
      {"SHOWMESSAGE?Hello%20world", "SHOWMESSAGE", "Hello%20world"},
  };
  for (const Case& c : cases) {
    const TProgramLink link = SplitProgramLink(c.url);
    EXPECT_EQ(link.target, c.target) << c.url;
    EXPECT_EQ(link.argument, c.argument) << c.url;
  }
  // Only the first 255 bytes count: a blank further on does not split.
  const TProgramLink long_link = SplitProgramLink(std::string(300, 'a') + " arg");
  EXPECT_EQ(long_link.target, std::string(255, 'a'));
  EXPECT_EQ(long_link.argument, "");
  EXPECT_EQ(SplitProgramLink(std::string(250, 'a') + ".exe?xyz").argument, "");
}

TEST(LinkRulesTest, MessageLinkSplitsAtAQuestionMarkBeforeTheFirstBlank) {
  struct Case {
    std::string url;
    std::string target;
    std::string argument;
  } cases[] = {
      {"SHOWMESSAGE?Hello from TEVRA. Bye?", "SHOWMESSAGE", "Hello from TEVRA. Bye?"},
      {"SHOWMESSAGE?Hello!", "SHOWMESSAGE", "Hello!"},
      {"SHOWMESSAGE Hello? Yes", "SHOWMESSAGE", "Hello? Yes"},
      {"SHOWMESSAGE", "SHOWMESSAGE", ""},
      {"?", "", ""},
  };
  for (const Case& c : cases) {
    const TProgramLink link = SplitMessageLink(c.url);
    EXPECT_EQ(link.target, c.target) << c.url;
    EXPECT_EQ(link.argument, c.argument) << c.url;
  }
  EXPECT_EQ(SplitMessageLink("SHOWMESSAGE?" + std::string(300, 'x')).argument.size(), 243u);
}

TEST(LinkRulesTest, MessageLinkIsNamedShowMessage) {
  struct Case {
    std::string target;
    bool message;
  } cases[] = {
      {"/docs/SHOWMESSAGE", true},
      {"/docs/ShowMessage", true},
      {"SHOWMESSAGE", true},
      {"c:showmessage", true},
      {"/docs/SHOWMESSAGE.htm", false},
      {"/SHOWMESSAGE/x", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsMessageLink(c.target), c.message) << c.target;
}

TEST(LinkRulesTest, PercentEscapesAreDecoded) {
  struct Case {
    std::string text;
    std::string decoded;
  } cases[] = {
      {"Hello%20world", "Hello world"},
      {"%41%62", "Ab"},
      {"%e2%82%AC", "\xe2\x82\xac"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%", "%zz%"},
      {"%%41", "%A"},
      {"a+b", "a+b"},
      {"", ""},
      {"%3Cb%3E", "<b>"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodePercentEscapes(c.text), c.decoded) << c.text;
}

}  // namespace
}  // namespace tevra
