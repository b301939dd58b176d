// The command words a document link or a directory button can run ("EXIT", "BACK", ...) and
// the two special locations ("TEVRA", the search page; "TEVRA RESULTS", the last results
// page). One table names them; callers dispatch on the parsed word.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tevra {

enum class TCommandWord { Exit, Back, Next, Print, Home, Open, Refresh, SearchPage, SearchResults };

// The location that shows the search page, and the one that shows the last results page.
inline constexpr std::string_view kSearchPageWord = "TEVRA";
inline constexpr std::string_view kSearchResultsWord = "TEVRA RESULTS";

// The command `word` names, compared exactly (callers pass it upper-cased).
std::optional<TCommandWord> ParseCommandWord(std::string_view word);

// The command a location names: "TEVRA" or "TEVRA RESULTS" in any ASCII letter case.
std::optional<TCommandWord> SpecialLocation(const std::string& location);

// Whether `location` (the location line's text) names the last results page.
bool IsResultsLocation(const std::string& location);

}  // namespace tevra
