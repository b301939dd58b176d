#include "browser/link_rules.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "browser/view_paths.h"
#include "search/results_page.h"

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

// Every byte of a found file's name survives the results page's link and the link rules: the
// address opens exactly that file, and no name reads as a program, a message or a web link.
// A page author who writes a program or message link on purpose still gets one.
class ResultLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tevra_links_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The link address as the view reads it from the page: the attribute's entities undone.
  static std::string AsWritten(const std::string& href) {
    std::string out;
    for (size_t i = 0; i < href.size(); ++i) {
      bool replaced = false;
      for (const auto& [entity, c] : {std::pair<std::string, char>{"&amp;", '&'},
                                      {"&lt;", '<'},
                                      {"&gt;", '>'},
                                      {"&quot;", '"'}}) {
        if (href.compare(i, entity.size(), entity) == 0) {
          out += c;
          i += entity.size() - 1;
          replaced = true;
          break;
        }
      }
      if (!replaced) out += href[i];
    }
    return out;
  }
  std::string Expand(const std::string& address) const {
    const std::string wanted = LinkFilePath(SplitAnchor(address).file, dir_);
    const std::string found = FindExistingFile(wanted);
    return found.empty() ? DecodePercent(wanted) : found;
  }

  std::string dir_;
};

TEST_F(ResultLinkTest, EveryNameOpensItsOwnFileAndNothingElse) {
  const std::string names[] = {
      "caf\xE9.htm",             // Latin-1
      "bad\xC3(\xFF\xFE.htm",    // not UTF-8
      "caf\xC3\xA9 ok.htm",      // UTF-8 and a blank
      "tool.exe readme.htm",     // would start tool.exe
      "tool.exe?x.htm",          // the same with a question mark
      "SHOWMESSAGE notice.htm",  // would show a message
      "SHOWMESSAGE?notice.htm",
      "a#b.htm",                 // an anchor
      "100%.htm",                // a bare percent sign
      "a b.htm",                 // the file that escape names: each opens its own
      "a%20b.htm",               // an escape written in the name
      "back\\slash.htm",         // a backslash is no separator here
      "quote\"&<i>.htm",         // markup
      "tab\tand\x01.htm",        // control bytes
      "  lead and trail  .htm",  // blanks at the ends
  };
  for (const std::string& name : names) std::ofstream(dir_ + "/" + name) << name;
  for (const std::string& name : names) {
    const std::string path = dir_ + "/" + name;
    const std::string address = AsWritten(HrefForPath(path));
    SCOPED_TRACE(address);
    EXPECT_FALSE(IsWebLink(address));
    const TProgramLink program = SplitProgramLink(address);
    EXPECT_NE(LinkExtension(Expand(program.target)), ".exe");
    EXPECT_FALSE(IsMessageLink(Expand(SplitMessageLink(address).target)));
    EXPECT_EQ(program.target, address) << "split";
    EXPECT_EQ(SplitAnchor(address).file, address) << "anchor";
    EXPECT_EQ(Expand(address), path);
  }

  // Written on purpose by a page author, the same shapes keep their meaning.
  EXPECT_EQ(SplitProgramLink("tool.exe readme.htm").target, "tool.exe");
  EXPECT_EQ(SplitProgramLink("tool.exe?x").argument, "x");
  EXPECT_TRUE(IsMessageLink(Expand(SplitMessageLink("SHOWMESSAGE?Hello there").target)));
  EXPECT_EQ(Expand("a%20b.htm"), dir_ + "/a b.htm");
}

}  // namespace
}  // namespace tevra
