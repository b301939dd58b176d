// The search history: the last searches of the search page (keywords, search type and the
// directory field as it read), most recent first, kept in section "SearchHistory" of the
// settings file. A search whose keywords equal an earlier one's replaces it at the top, so each
// keyword text is offered once, with the type and directory it was last searched with.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tevra {

class TIniDocument;

inline constexpr const char* kSearchHistorySection = "SearchHistory";
inline constexpr size_t kSearchHistoryMax = 20;

struct TSearchHistoryEntry {
  std::string keywords;   // as typed, blanks at either end included
  int type = 0;           // index of the search type: 0 any, 1 all, 2 the phrase
  std::string directory;  // the directory field's text: a path, or a path-list entry
  bool operator==(const TSearchHistoryEntry&) const = default;
};

using TSearchHistory = std::vector<TSearchHistoryEntry>;

// Puts `entry` at the top: an entry with the same keywords (compared exactly) leaves its place,
// and the list keeps at most kSearchHistoryMax entries. Keywords that are empty or only blanks,
// or too long to be stored whole, are not remembered; the answer says whether it was.
bool RememberSearch(TSearchHistory& history, const TSearchHistoryEntry& entry);

// The history as stored: rows "Keywords<n>", "Type<n>", "Directory<n>" for n from 1, most recent
// first. Texts are stored between double quotes, so that blanks at either end survive; an entry
// without keywords, a type out of range (read as 0) or numbers beyond the limit are tolerated.
TSearchHistory ReadSearchHistory(const TIniDocument& settings);
// Makes the section hold exactly `history` where it stands; an empty history erases it.
void WriteSearchHistory(TIniDocument& settings, const TSearchHistory& history);

}  // namespace tevra
