/*
 * Checks the lookups that turn text into a command. The word parser wants the exact upper-case
 * text, while the location lookup ignores letter case but accepts the two search places and not a
 * command word such as HOME. Text that fits nothing gives nullopt in both.
 */
#include "core/command_words.h"

#include <gtest/gtest.h>

namespace tevra {
namespace {

TEST(CommandWordsTest, EachWordParsesExactlyAndNothingElseDoes) {
  struct TCase {
    const char* word;
    std::optional<TCommandWord> command;
  };
  const TCase cases[] = {
      {"EXIT", TCommandWord::Exit},
      {"BACK", TCommandWord::Back},
      {"NEXT", TCommandWord::Next},
      {"PRINT", TCommandWord::Print},
      {"HOME", TCommandWord::Home},
      {"OPEN", TCommandWord::Open},
      {"REFRESH", TCommandWord::Refresh},
      {"TEVRA", TCommandWord::SearchPage},
      {"TEVRA RESULTS", TCommandWord::SearchResults},
      // Callers upper-case; the comparison itself is exact.
      {"exit", std::nullopt},
      {"", std::nullopt},
      {"HOME ", std::nullopt},
      {" HOME", std::nullopt},
      {"GO HOME", std::nullopt},
      {"TEVRARESULTS", std::nullopt},
      {"TEVRA  RESULTS", std::nullopt},
      {"SHOWMESSAGE", std::nullopt},
      {"EXIT NOW", std::nullopt},
  };
  // Blanks count as part of the word: one before or after HOME, or a second one inside TEVRA
  // RESULTS, is enough for nullopt.
  for (const TCase& c : cases) EXPECT_EQ(ParseCommandWord(c.word), c.command) << c.word;
}

TEST(CommandWordsTest, SpecialLocationsMatchInAnyLetterCase) {
  struct TCase {
    const char* location;
    std::optional<TCommandWord> command;
  };
  const TCase cases[] = {
      {"TEVRA", TCommandWord::SearchPage},
      {"tevra", TCommandWord::SearchPage},
      {"TEVRA Results", TCommandWord::SearchResults},
      {"tevra results", TCommandWord::SearchResults},
      {"TEVRA Results ", std::nullopt},
      {"HOME", std::nullopt},  // a command word, but not a location
      {"/docs/TEVRA", std::nullopt},
      {"", std::nullopt},
  };
  for (const TCase& c : cases) EXPECT_EQ(SpecialLocation(c.location), c.command) << c.location;
  // Both texts are special locations, so this helper has to tell the results apart from the search
  // page.
  EXPECT_TRUE(IsResultsLocation("TEVRA Results"));
  EXPECT_FALSE(IsResultsLocation("TEVRA"));
}

}  // namespace
}  // namespace tevra
