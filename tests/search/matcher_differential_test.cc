// The fast matcher against a plain reference of the same rules on many seeded random files and
// search lists. The reference reads the whole file, cuts it into the same 30000-byte blocks with
// the same carry, searches zero-terminated pieces one by one and judges word edges by the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/routines.h"
#include "search/file_scan.h"
#include "search/keyword_request.h"
#include "search/matcher.h"
#include "temp_tree.h"

namespace tevra {
namespace {

struct Case {
  std::string content;
  TMatchSettings settings;
};

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string ReferenceNeedle(const std::string& entry, bool case_sense) {
  std::string s = entry;
  const size_t zero = s.find('\0');
  if (zero != std::string::npos) s.resize(zero);
  s = CutUtf8(s, 255);
  return case_sense ? s : Upper(s);
}

// ScanBuffer as written: pieces between zero bytes, occurrences searched left to right, a
// rejected one skipped as a whole.
bool ReferenceScan(const std::string& buf, const std::string& needle, const TMatchSettings& s,
                   int prev_byte, bool at_file_end) {
  if (needle.empty()) return false;
  const size_t count = buf.size();
  size_t pos = 0;
  while (pos < count) {
    if (buf[pos] == '\0') {
      ++pos;
      continue;
    }
    size_t piece_end = buf.find('\0', pos);
    if (piece_end == std::string::npos) piece_end = count;
    const std::string_view piece(buf.data() + pos, piece_end - pos);
    size_t from = 0;
    while (true) {
      const size_t in_piece = piece.find(needle, from);
      if (in_piece == std::string_view::npos) break;
      const size_t occ = pos + in_piece;
      if (s.SearchStringType == sst_Normal) return true;
      const bool start_ok =
          occ == 0 ? (prev_byte < 0 || s.DelimitersBefore.test(static_cast<size_t>(prev_byte)))
                   : s.DelimitersBefore.test(static_cast<unsigned char>(buf[occ - 1]));
      const bool end_ok =
          occ + needle.size() == count
              ? at_file_end
              : s.DelimitersAfter.test(static_cast<unsigned char>(buf[occ + needle.size()]));
      bool ok = true;
      if (s.SearchStringType == sst_Prefix) ok = start_ok;
      if (s.SearchStringType == sst_Suffix) ok = end_ok;
      if (s.SearchStringType == sst_Word) ok = start_ok && end_ok;
      if (ok) return true;
      from = in_piece + needle.size();
    }
    pos = piece_end + 1;
  }
  return false;
}

int ReferenceSearchFile(const std::string& file, const TMatchSettings& s) {
  const size_t kBlock = 30000;
  std::vector<std::string> work = s.SearchStrings;
  std::vector<bool> found(work.size(), false);
  size_t read_at = std::min(kBlock, file.size());
  std::string buf = file.substr(0, read_at);
  size_t buf_start = 0;
  int result = 0;
  bool decided = false;
  while (!buf.empty()) {
    if (!s.CaseSense) buf = Upper(buf);
    for (size_t i = 0; i < work.size(); ++i) {
      if (found[i]) continue;
      int prev = -1;
      if (buf_start > 0) {
        prev = static_cast<unsigned char>(file[buf_start - 1]);
        if (!s.CaseSense && prev >= 'a' && prev <= 'z') prev -= 0x20;
      }
      const bool hit = ReferenceScan(buf, ReferenceNeedle(work[i], s.CaseSense), s, prev,
                                     buf_start + buf.size() == file.size());
      if (hit) {
        if (s.SearchType == st_And) {
          found[i] = true;
        } else {
          result = 1;
          decided = true;
          break;
        }
      }
    }
    if (s.SearchType == st_And && std::find(found.begin(), found.end(), false) == found.end()) {
      decided = true;
      result = 1;
    }
    if (decided) break;
    size_t carry = 0;
    for (size_t i = 0; i < work.size(); ++i) {
      if (!found[i]) carry = std::max(carry, ReferenceNeedle(work[i], true).size());
    }
    carry = std::min(carry, buf.size());
    const size_t n = std::min(kBlock, file.size() - read_at);
    if (n == 0) break;
    buf_start += buf.size() - carry;
    buf = buf.substr(buf.size() - carry) + file.substr(read_at, n);
    read_at += n;
  }
  if (s.SearchType == st_Not) result = decided ? 0 : 1;
  return result;
}

// Small alphabets make occurrences, near misses and overlapping candidates frequent.
const char kBytes[] = {'a', 'b', 'A', 'B', ' ', '.', ',', '!', '\n', '\0', '(', '/', 'x'};

std::string RandomText(std::mt19937& rng, size_t len) {
  std::string s(len, 'a');
  std::uniform_int_distribution<size_t> pick(0, sizeof kBytes - 1);
  for (char& c : s) c = kBytes[pick(rng)];
  return s;
}

std::string RandomWord(std::mt19937& rng) {
  static const char kWordBytes[] = {'a', 'b', 'A', 'B', 'x', ' ', '.', '\xC3', '\xA9'};
  std::uniform_int_distribution<int> len(0, 5);
  std::uniform_int_distribution<size_t> pick(0, sizeof kWordBytes - 1);
  std::string w;
  for (int i = len(rng); i > 0; --i) w += kWordBytes[pick(rng)];
  return w;
}

Case RandomCase(std::mt19937& rng) {
  Case c;
  std::uniform_int_distribution<int> percent(0, 99);
  // Sizes around the block and carry edges, and the empty file.
  static const size_t kSizes[] = {0,     1,     7,     200,   29990, 29999, 30000,
                                  30001, 30250, 59990, 60000, 60007, 90001};
  std::uniform_int_distribution<size_t> size_pick(0, std::size(kSizes) - 1);
  size_t size = kSizes[size_pick(rng)];
  if (percent(rng) < 30) size = std::uniform_int_distribution<size_t>(0, 70000)(rng);
  c.content = RandomText(rng, size);

  std::uniform_int_distribution<int> strings(0, 4);
  for (int i = strings(rng); i > 0; --i) {
    std::string w = RandomWord(rng);
    if (percent(rng) < 8) {
      // Longer than 255 bytes: sought by its first 255 (a multibyte character at the cut).
      w = std::string(254, 'a') + "\xC3\xA9" + RandomWord(rng);
    }
    c.settings.SearchStrings.push_back(w);
  }
  // Plant some strings across the block edges and the file's ends, in another case now and then.
  for (const std::string& w : c.settings.SearchStrings) {
    if (w.empty() || c.content.size() < w.size() || percent(rng) < 40) continue;
    static const size_t kEdges[] = {0, 30000, 60000};
    const size_t edge = kEdges[std::uniform_int_distribution<size_t>(0, 2)(rng)];
    if (edge < w.size()) continue;
    // Right before the edge (where the carry starts when it is the longest), across it, or at
    // the end of the file.
    size_t at = edge - w.size();
    if (percent(rng) < 50) at += std::uniform_int_distribution<size_t>(0, w.size())(rng);
    if (percent(rng) < 15) at = c.content.size() - w.size();
    if (at + w.size() > c.content.size()) continue;
    const std::string planted = percent(rng) < 30 ? Upper(w) : w;
    c.content.replace(at, planted.size(), planted);
  }
  static const TSearchType kTypes[] = {st_And, st_Or, st_Not};
  static const TStringSearchType kWordTypes[] = {sst_Normal, sst_Word, sst_Prefix, sst_Suffix};
  c.settings.SearchType = kTypes[std::uniform_int_distribution<int>(0, 2)(rng)];
  c.settings.SearchStringType = kWordTypes[std::uniform_int_distribution<int>(0, 3)(rng)];
  c.settings.CaseSense = percent(rng) < 50;
  if (percent(rng) < 50) {
    c.settings.DelimitersBefore = MakeCharSet(" ");
    c.settings.DelimitersAfter = MakeCharSet(" ,.");
  } else if (percent(rng) < 80) {
    c.settings.DelimitersBefore = WholeWordDelimiters();
    c.settings.DelimitersAfter = WholeWordDelimiters();
  } else {
    // Sets holding the zero byte or letters.
    c.settings.DelimitersBefore = MakeCharSet(std::string(" a\0", 3));
    c.settings.DelimitersAfter = MakeCharSet(std::string("\0B.", 3));
  }
  return c;
}

std::string Describe(const Case& c) {
  std::string d = "type " + std::to_string(c.settings.SearchType) + ", word rule " +
                  std::to_string(c.settings.SearchStringType) + ", case " +
                  (c.settings.CaseSense ? "on" : "off") + ", size " +
                  std::to_string(c.content.size()) + ", strings:";
  for (const std::string& s : c.settings.SearchStrings) {
    d +=
        " [" + (s.size() > 20 ? s.substr(0, 8) + "...(" + std::to_string(s.size()) + ")" : s) + "]";
  }
  return d;
}

TEST(MatcherDifferential, FastMatcherAgreesWithReferenceOnRandomFiles) {
  testing::TempTree tree;
  TMatchBuffer buffer;
  int matches = 0;
  for (unsigned seed = 1; seed <= 2500; ++seed) {
    std::mt19937 rng(seed);
    const Case c = RandomCase(rng);
    const std::string path = tree.Write("f" + std::to_string(seed % 7), c.content);
    const int expected = ReferenceSearchFile(c.content, c.settings);
    const TFileMatcher matcher(c.settings);
    const int fast = matcher.SearchFile(path, buffer);
    ASSERT_EQ(fast, expected) << "seed " << seed << ": " << Describe(c);
    matches += expected;
  }
  // The generator must produce both outcomes in quantity, or the comparison proves little.
  EXPECT_GT(matches, 500);
  EXPECT_LT(matches, 2000);
}

TEST(MatcherDifferential, EventPathAgreesWithFastPath) {
  testing::TempTree tree;
  for (unsigned seed = 5000; seed < 5300; ++seed) {
    std::mt19937 rng(seed);
    const Case c = RandomCase(rng);
    const std::string path = tree.Write("g", c.content);
    TFileScan scan;
    scan.SearchStrings = c.settings.SearchStrings;
    scan.SearchType = c.settings.SearchType;
    scan.SearchStringType = c.settings.SearchStringType;
    scan.CaseSense = c.settings.CaseSense;
    scan.DelimitersBefore = c.settings.DelimitersBefore;
    scan.DelimitersAfter = c.settings.DelimitersAfter;
    int calls = 0;
    scan.OnAfterBufferScan = [&](const std::string&, const char*, const char*, int32_t, bool,
                                 bool) { ++calls; };
    ASSERT_EQ(scan.SearchFile(path), ReferenceSearchFile(c.content, c.settings))
        << "seed " << seed << ": " << Describe(c);
  }
}

}  // namespace
}  // namespace tevra
