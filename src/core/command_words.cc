/*
 * Recognises command words by exact comparison with upper-case text. Links and buttons are checked
 * against the whole table, while a location is upper-cased first and checked against the two
 * search words alone, so a location called "exit" is no command.
 */
#include "core/command_words.h"

#include <utility>

#include "core/routines.h"

namespace tevra {

namespace {

constexpr std::pair<std::string_view, TCommandWord> kWords[] = {
    {"EXIT", TCommandWord::Exit},
    {"BACK", TCommandWord::Back},
    {"NEXT", TCommandWord::Next},
    {"PRINT", TCommandWord::Print},
    {"HOME", TCommandWord::Home},
    {"OPEN", TCommandWord::Open},
    {"REFRESH", TCommandWord::Refresh},
    {kSearchPageWord, TCommandWord::SearchPage},
    {kSearchResultsWord, TCommandWord::SearchResults},
};

}  // namespace

std::optional<TCommandWord> ParseCommandWord(std::string_view word) {
  for (const auto& [text, command] : kWords) {
    if (word == text) return command;
  }
  return std::nullopt;
}

std::optional<TCommandWord> SpecialLocation(const std::string& location) {
  const std::string upper = UpperCase(location);
  if (upper == kSearchResultsWord) return TCommandWord::SearchResults;
  if (upper == kSearchPageWord) return TCommandWord::SearchPage;
  return std::nullopt;
}

bool IsResultsLocation(const std::string& location) {
  // An empty optional compares unequal to every command, so an ordinary location gives false.
  return SpecialLocation(location) == TCommandWord::SearchResults;
}

}  // namespace tevra
