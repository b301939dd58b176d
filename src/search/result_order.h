// The order of search results, the same in the result list, on the results page and in
// tevra-search: full paths compared without regard to letter case, character by character.
// Letters are compared by their small forms (ASCII, and the capitals of the Latin, Greek,
// Cyrillic and Armenian letters and full-width Latin), other characters by their code; bytes
// that are not UTF-8 by their value, after every character. Lines equal so are ordered by their
// own bytes, so the order is total. The scanner's stop lines begin with blanks and so come
// before every path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tevra {

// Appends the sort key of `text`: compared as bytes, keys give the order without regard to
// case. The key of a concatenation is the concatenation of the keys of its parts when they
// are split between characters. Returns false when `text` holds a byte beyond ASCII.
bool AppendResultKey(std::string& key, std::string_view text);

// Whether `a` comes before `b` in the result order.
bool ResultOrderLess(std::string_view a, std::string_view b);

// The indexes of `lines` in result order.
std::vector<size_t> ResultOrder(const std::vector<std::string>& lines);

// Sorts `lines` into result order.
void SortInResultOrder(std::vector<std::string>& lines);

}  // namespace tevra
