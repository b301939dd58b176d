/*
 * Locates keywords in the text a document shows and returns their places in UTF-16 units.
 * VisibleKeyword turns a keyword's bytes into the characters the reader sees; FindHits folds case
 * on both sides, searches for each keyword in turn, tests the word edges, then sorts all hits and
 * removes overlaps.
 */
#include "browser/hit_finder.h"

#include <algorithm>

#include "browser/html_scan.h"
#include "search/keyword_request.h"

namespace tevra {
namespace {

// Replaces one unit by one unit, so a place found in the folded text is the same place in the
// original.
char16_t FoldAscii(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // Above 0xFFFF a surrogate pair is needed: 0x1F600 becomes D83D DE00. Each such character
    // therefore counts as two units in a hit.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = length > 0 && i + length <= text.size();
    char32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; valid && k < length; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + k]);
      valid = (cont & 0xC0) == 0x80;
      cp = (cp << 6) | (cont & 0x3F);
    }
    if (!valid) {  // not UTF-8: shown as Windows-1252 would show it, near enough for a keyword
      out += static_cast<char16_t>(c);
      // Only this byte is consumed, so a valid character starting at the next one is still
      // recognised.
      ++i;
      continue;
    }
    AppendUtf16(out, cp);
    i += length;
  }
  return out;
}

// The character a word rule sees: separators of the shown text stand for what they replaced.
size_t EdgeByte(char16_t c) {
  switch (c) {
    case 0x2029:  // paragraph separator
    case 0x2028:  // line separator
      return '\n';
    case 0x00A0:
      return ' ';
    default:
      return c;
  }
}

}  // namespace

std::u16string VisibleKeyword(const std::string& keyword) {
  const std::string cut = PrepareSearchString(keyword, true);
  // The entities of the symbol table first, which the general decoder does not know.
  std::string decoded;
  decoded.reserve(cut.size());
  for (size_t i = 0; i < cut.size();) {
    if (cut[i] == '&') {
      const size_t semi = cut.find(';', i);
      // An ampersand whose semicolon is more than nine characters away is copied as plain text.
      if (semi != std::string::npos && semi - i <= 9) {
        if (const char32_t cp = HTMLSymbolCodePoint(cut.substr(i, semi - i + 1))) {
          // The two-byte UTF-8 form, which covers 0x80 to 0x7FF: 0x3B1 becomes CE B1.
          decoded += static_cast<char>(0xC0 | (cp >> 6));
          decoded += static_cast<char>(0x80 | (cp & 0x3F));
          i = semi + 1;
          continue;
        }
      }
    }
    decoded += cut[i++];
  }
  return Utf8ToUtf16(DecodeEntities(decoded));
}

std::vector<THit> FindHits(std::u16string_view text, const THitRules& rules) {
  std::vector<THit> hits;
  const bool fold = !rules.case_sense;
  std::u16string folded;
  if (fold) {
    folded.resize(text.size());
    std::transform(text.begin(), text.end(), folded.begin(), FoldAscii);
    // The view now points into `folded`, which is declared outside this block so that it outlives
    // the search.
    text = folded;
  }
  const bool check_start = rules.type == sst_Prefix || rules.type == sst_Word;
  const bool check_end = rules.type == sst_Suffix || rules.type == sst_Word;
  const auto delimiter = [](const TCharSet& set, char16_t c) {
    const size_t byte = EdgeByte(c);
    // Characters from 256 up are not in the set, so they do not form a word edge.
    return byte < 256 && set.test(byte);
  };
  for (const std::string& keyword : rules.keywords) {
    std::u16string needle = rules.entities ? VisibleKeyword(keyword) : Utf8ToUtf16(keyword);
    // An empty needle would match without moving on, and the search loop would not end.
    if (needle.empty()) continue;
    if (fold) std::transform(needle.begin(), needle.end(), needle.begin(), FoldAscii);
    const size_t m = needle.size();
    for (size_t at = text.find(needle); at != std::u16string_view::npos;
         at = text.find(needle, at + m)) {
      const bool start_ok = at == 0 || delimiter(rules.before, text[at - 1]);
      const bool end_ok = at + m == text.size() || delimiter(rules.after, text[at + m]);
      if ((check_start && !start_ok) || (check_end && !end_ok)) continue;
      hits.push_back({at, m});
    }
  }
  std::sort(hits.begin(), hits.end(), [](const THit& x, const THit& y) {
    return x.start != y.start ? x.start < y.start : x.length > y.length;
  });
  // Overlapping occurrences (one keyword inside another) are shown once.
  size_t kept = 0;
  size_t end = 0;
  for (const THit& hit : hits) {
    // Sorting put the longer hit first at equal starts, so it is the one kept. With a hit over 0
    // to 5, one starting at 2 is dropped, while one starting at 5 only touches it and stays.
    if (kept > 0 && hit.start < end) continue;
    hits[kept++] = hit;
    end = hit.start + hit.length;
  }
  hits.resize(kept);
  return hits;
}

}  // namespace tevra
