// One table of file names in the result order, shared by the tests of every place that shows
// results (the order unit, the result list and results page, tevra-search): "[" and "_"
// before letters, capitals and small letters together, equal-fold pairs by their bytes,
// "-", "." and "/" before letters, names beyond ASCII after ASCII, folded too.
#pragma once

#include <string>
#include <vector>

namespace tevra::testing {

inline const std::vector<std::string>& ResultOrderTable() {
  static const std::vector<std::string> kNames = {
      "[c.htm",
      "_b.htm",
      "A.htm",
      "a.htm",
      "a_b.htm",
      "aB.htm",
      "B.htm",
      "sub-x.htm",
      "Sub.htm",
      "sub/a.htm",
      "Z.htm",
      "zz.htm",
      "{x}.htm",
      "\xC3\xA9"
      "a.htm",  // é
      "\xC3\x89"
      "clair.htm",  // É
      "\xC3\xA9"
      "clair.htm",
      "\xCE\xA9"
      "mega.htm",  // Ω
      "\xCF\x89"
      "mega.htm",  // ω
      "\xD0\xAF"
      "blo.htm",  // Я
  };
  return kNames;
}

}  // namespace tevra::testing
