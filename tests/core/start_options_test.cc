/*
 * Checks the reading of the command line and the text form in which a search is handed over.
 * ParseStartOptions turns arguments into an action with an optional location or search.
 * EncodeSearchHandoff packs a search into one string, and DecodeSearchHandoff must give it back
 * while refusing strings that are plain locations, since both can arrive as the same kind of text.
 */
#include "core/start_options.h"

#include <gtest/gtest.h>

namespace tevra {
namespace {

using A = TStartOptions::TAction;

// The first plain argument is the location and later ones are ignored; "--" makes a following
// "-dash.htm" a plain one, and a lone "-" is plain too. The search number is 0 by default, 1 for
// --all and 2 for --phrase, and those two exclude each other. Search modifiers without --search,
// or a location beside a search, are errors, whatever the order.
TEST(StartOptionsTest, CommandLinesAndWhatTheyAskFor) {
  struct Case {
    std::vector<std::string> args;
    A action;
    std::optional<std::string> location;
    std::optional<TStartSearch> search;
  } cases[] = {
      {{}, A::Run, std::nullopt, std::nullopt},
      {{"index.htm"}, A::Run, "index.htm", std::nullopt},
      {{"TEVRA RESULTS"}, A::Run, "TEVRA RESULTS", std::nullopt},
      {{"a.htm", "ignored.htm"}, A::Run, "a.htm", std::nullopt},
      {{"--", "-dash.htm"}, A::Run, "-dash.htm", std::nullopt},
      {{"-"}, A::Run, "-", std::nullopt},
      {{"--help"}, A::Help, std::nullopt, std::nullopt},
      {{"-h", "a.htm"}, A::Help, std::nullopt, std::nullopt},
      {{"a.htm", "--version"}, A::Version, "a.htm", std::nullopt},
      {{"--search", "moon"}, A::Run, std::nullopt, TStartSearch{"moon", "", 0, false, false}},
      {{"--search", "floppy disk", "--phrase", "--dir", "/d", "--case", "--whole-word"},
       A::Run,
       std::nullopt,
       TStartSearch{"floppy disk", "/d", 2, true, true}},
      {{"--all", "--search", "queen swarm"},
       A::Run,
       std::nullopt,
       TStartSearch{"queen swarm", "", 1, false, false}},
      {{"--bogus"}, A::Error, std::nullopt, std::nullopt},
      {{"--search"}, A::Error, std::nullopt, std::nullopt},
      {{"--dir", "/d"}, A::Error, std::nullopt, std::nullopt},
      {{"--case", "a.htm"}, A::Error, std::nullopt, std::nullopt},
      {{"--search", "x", "--all", "--phrase"}, A::Error, std::nullopt, std::nullopt},
      {{"--search", "x", "a.htm"}, A::Error, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const TStartOptions o = ParseStartOptions(c.args);
    std::string line;
    // Brackets show where each argument ends, so [floppy disk] can be told from two arguments.
    for (const auto& a : c.args) line += "[" + a + "]";
    EXPECT_EQ(o.action, c.action) << line;
    // After an error just the message counts; location and search are left unchecked because the
    // case says nothing about them.
    if (c.action == A::Error) {
      EXPECT_FALSE(o.error.empty()) << line;
      continue;
    }
    EXPECT_EQ(o.location, c.location) << line;
    EXPECT_EQ(o.search, c.search) << line;
  }
}

TEST(StartOptionsTest, ASearchSurvivesTheHandOffAndNoLocationPassesForOne) {
  const TStartSearch searches[] = {
      {"moon", "", 0, false, false},
      {"crème+brûlée", "/docs with blanks/", 1, true, false},
      {"a\x1f"
       "b",
       "/d", 2, false, true},  // the separator inside a field becomes a blank
  };
  for (const TStartSearch& s : searches) {
    const auto back = DecodeSearchHandoff(EncodeSearchHandoff(s));
    ASSERT_TRUE(back) << s.keywords;
    TStartSearch expected = s;
    // Only the keywords are adjusted, as no folder in the list holds the separator. "a\x1fb"
    // therefore comes back as "a b".
    for (char& c : expected.keywords)
      if (c == '\x1f') c = ' ';
    EXPECT_EQ(*back, expected);
  }
  // The refused texts include the bare prefix and a full record with 9 in the third field, where
  // valid searches hold 0 to 2. The literal is split because "\x1f9" would be read as one longer
  // hexadecimal escape.
  for (const char* location : {"index.htm", "/x/search", "TEVRA", "", "\x01search",
                               "\x01search\x1fmoon\x1f\x1f"
                               "9\x1f"
                               "0\x1f"
                               "0\x1f"})
    EXPECT_FALSE(DecodeSearchHandoff(location)) << location;
}

}  // namespace
}  // namespace tevra
