// Finding a search's keywords in the text a document shows, by the rules the search used on its
// bytes: letter case, the word rule with its delimiters, each keyword as the scan sought it
// (split at "+" or blanks, or the whole phrase; accented characters converted to entities when
// asked). What lies inside markup is not shown, so it is never a hit. Toolkit-free.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/matcher.h"

namespace tevra {

struct THitRules {
  std::vector<std::string> keywords;  // UTF-8, as the scan sought them; entities as written
  bool case_sense = false;            // else ASCII letters match either case
  TStringSearchType type = sst_Normal;
  TCharSet before;  // word-rule delimiters before and after an occurrence
  TCharSet after;
  bool entities = true;  // character references in the keywords stand for what they show
};

struct THit {
  size_t start = 0;  // in UTF-16 code units of the shown text
  size_t length = 0;
  friend bool operator==(const THit&, const THit&) = default;
};

// A keyword as a document shows it: cut as the scan cuts it (at a zero byte, at 255 bytes),
// character references ("&eacute;", "&amp;", "&#233;", "&#xE9;") decoded, in UTF-16.
std::u16string VisibleKeyword(const std::string& keyword);

// Every occurrence of the keywords (through VisibleKeyword when `entities`, else as they stand)
// in `text` that satisfies the rules, in order of position. A
// paragraph or line separator counts as a line feed and a no-break space as a blank for the word
// rule; the text's own start and end are word edges. Where occurrences overlap, the one that
// starts first (the longer at the same start) is kept. An empty keyword is never found.
std::vector<THit> FindHits(std::u16string_view text, const THitRules& rules);

}  // namespace tevra
