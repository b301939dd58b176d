// The fast matcher against a plain reference of the same rules on many seeded random files and
// search lists. The reference reads the whole file, cuts it into the same 30000-byte blocks with
// the same carry, searches zero-terminated pieces one by one and judges word edges by the file.
// For the modes (every encoding, visible text) the references know no blocks at all: they make
// the visible text of the whole file in one go and try every start of every occurrence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/routines.h"
#include "search/char_forms.h"
#include "search/file_scan.h"
#include "search/keyword_request.h"
#include "search/matcher.h"
#include "search/visible_text.h"
#include "support/temp_tree.h"

namespace tevra {
namespace {

// One trial: the bytes written to disk and the settings that matcher and reference both get.
struct Case {
  std::string content;
  TMatchSettings settings;
};

// Changes ASCII letters only, so the length stays the same and the bytes of multibyte characters
// are left alone.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// The string really sought for a list entry: up to its first zero byte, then at most 255 bytes
// without splitting a character. 254 letters followed by a two-byte character give 254 bytes,
// since the character would end at byte 256.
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
  // An empty string is never found, so one empty entry makes an st_And search fail, while st_Or
  // and st_Not simply pass over it.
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
      // At the start of the buffer the byte before the occurrence is gone from it, so the caller
      // hands it in; -1 stands for the start of the file, which counts as a word edge.
      const bool start_ok =
          occ == 0 ? (prev_byte < 0 || s.DelimitersBefore.test(static_cast<size_t>(prev_byte)))
                   : s.DelimitersBefore.test(static_cast<unsigned char>(buf[occ - 1]));
      // An occurrence touching the end of the buffer has no following byte to judge yet. Unless
      // the file ends there it is refused; it lies wholly within the carry, so the next buffer
      // shows it again with its successor.
      const bool end_ok =
          occ + needle.size() == count
              ? at_file_end
              : s.DelimitersAfter.test(static_cast<unsigned char>(buf[occ + needle.size()]));
      bool ok = true;
      if (s.SearchStringType == sst_Prefix) ok = start_ok;
      if (s.SearchStringType == sst_Suffix) ok = end_ok;
      if (s.SearchStringType == sst_Word) ok = start_ok && end_ok;
      if (ok) return true;
      // Overlapping candidates are lost on purpose: seeking "aa" as sst_Suffix in "aaa ", the one
      // at 0 is followed by "a" and refused, the search goes on at 2, and the one at 1, which a
      // space follows, is not tried.
      from = in_piece + needle.size();
    }
    pos = piece_end + 1;
  }
  return false;
}

// Returns 1 for a match and 0 otherwise. The buffer holds the carry from the previous round plus
// up to 30000 new bytes, and buf_start is its offset in the file, from which the byte before it
// and the end of the file are worked out.
int ReferenceSearchFile(const std::string& file, const TMatchSettings& s) {
  const size_t kBlock = 30000;
  std::vector<std::string> work = s.SearchStrings;
  std::vector<bool> found(work.size(), false);
  size_t read_at = std::min(kBlock, file.size());
  std::string buf = file.substr(0, read_at);
  size_t buf_start = 0;
  int result = 0;
  bool decided = false;
  // An empty file never enters the loop: st_And and st_Or give 0, even for an empty list, and
  // st_Not gives 1.
  while (!buf.empty()) {
    if (!s.CaseSense) buf = Upper(buf);
    for (size_t i = 0; i < work.size(); ++i) {
      if (found[i]) continue;
      int prev = -1;
      if (buf_start > 0) {
        // Taken from the file as read, so it must be folded like the buffer. Otherwise a delimiter
        // set holding letters would judge this byte differently from one inside the buffer.
        prev = static_cast<unsigned char>(file[buf_start - 1]);
        if (!s.CaseSense && prev >= 'a' && prev <= 'z') prev -= 0x20;
      }
      const bool hit = ReferenceScan(buf, ReferenceNeedle(work[i], s.CaseSense), s, prev,
                                     buf_start + buf.size() == file.size());
      if (hit) {
        // Under st_And the string is done and is not sought in later blocks. For st_Or and st_Not
        // the first hit settles the file; the value is turned round for st_Not at the end.
        if (s.SearchType == st_And) {
          found[i] = true;
        } else {
          result = 1;
          decided = true;
          break;
        }
      }
    }
    // With no strings at all this holds at once, so st_And with an empty list matches a file that
    // is not empty.
    if (s.SearchType == st_And && std::find(found.begin(), found.end(), false) == found.end()) {
      decided = true;
      result = 1;
    }
    if (decided) break;
    size_t carry = 0;
    for (size_t i = 0; i < work.size(); ++i) {
      // Only strings still sought count, so the carry can shrink as st_And finds them, and later
      // blocks then start at other offsets.
      if (!found[i]) carry = std::max(carry, ReferenceNeedle(work[i], true).size());
    }
    carry = std::min(carry, buf.size());
    const size_t n = std::min(kBlock, file.size() - read_at);
    if (n == 0) break;
    // With a carry of 5 after the first full block the next buffer starts at 29995 and holds up to
    // 30005 bytes. The carried bytes may be folded already; folding them again changes nothing.
    buf_start += buf.size() - carry;
    buf = buf.substr(buf.size() - carry) + file.substr(read_at, n);
    read_at += n;
  }
  // For st_Not a decision means that some string was found.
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

// Zero to five bytes. The two high bytes can come up alone or in the wrong order, so words that
// are not valid UTF-8 are tried along with empty ones.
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
  // Replaces the listed size in about three trials of ten, so that ordinary lengths are tried too.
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
    // Moves the string from ending at the edge to anywhere up to starting on it: for 4 bytes and
    // the edge 30000, starts from 29996 to 30000.
    if (percent(rng) < 50) at += std::uniform_int_distribution<size_t>(0, w.size())(rng);
    if (percent(rng) < 15) at = c.content.size() - w.size();
    // The file may be shorter than the chosen edge; planting there would lengthen it and lose the
    // size picked above.
    if (at + w.size() > c.content.size()) continue;
    const std::string planted = percent(rng) < 30 ? Upper(w) : w;
    // Overwrites as many bytes as it writes, so the file keeps its size. A later string may
    // overwrite part of an earlier one, which does no harm because the reference judges the final
    // bytes.
    c.content.replace(at, planted.size(), planted);
  }
  static const TSearchType kTypes[] = {st_And, st_Or, st_Not};
  static const TStringSearchType kWordTypes[] = {sst_Normal, sst_Word, sst_Prefix, sst_Suffix};
  c.settings.SearchType = kTypes[std::uniform_int_distribution<int>(0, 2)(rng)];
  c.settings.SearchStringType = kWordTypes[std::uniform_int_distribution<int>(0, 3)(rng)];
  c.settings.CaseSense = percent(rng) < 50;
  // The second test below draws a new number, so the three kinds of sets come up in about 50, 40
  // and 10 percent of the trials.
  if (percent(rng) < 50) {
    c.settings.DelimitersBefore = MakeCharSet(" ");
    c.settings.DelimitersAfter = MakeCharSet(" ,.");
  } else if (percent(rng) < 80) {
    c.settings.DelimitersBefore = WholeWordDelimiters();
    c.settings.DelimitersAfter = WholeWordDelimiters();
  } else {
    // Sets holding the zero byte or letters.
    c.settings.DelimitersBefore = MakeCharSet(std::string(" a\0", 3));
    // The length has to be given: taken as a plain C string, this literal would end at its first
    // byte.
    c.settings.DelimitersAfter = MakeCharSet(std::string("\0B.", 3));
  }
  return c;
}

// Text for a failed trial. Strings over 20 bytes are shortened to their first 8 and their length;
// the seed printed with it is enough to make the whole case again.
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
  // One buffer serves all trials, so anything a search leaves behind in it meets the next file, as
  // it would in a scan of many files.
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
    // The handler only counts. Attaching it must not change the outcome, which is held against the
    // same reference as in the test above.
    scan.OnAfterBufferScan = [&](const std::string&, const char*, const char*, int32_t, bool,
                                 bool) { ++calls; };
    ASSERT_EQ(scan.SearchFile(path), ReferenceSearchFile(c.content, c.settings))
        << "seed " << seed << ": " << Describe(c);
  }
}

// ---------------------------------------------------------------------------------------------
// The modes.

// The text searched, with the marks of markup before its bytes (none for the bytes as read).
struct RefText {
  std::string bytes;
  // Entry k tells whether markup stood right before byte k. Word rules take such a place as an
  // edge even when the bytes on both sides are letters.
  std::vector<bool> edge;  // bytes.size() + 1 entries
};

bool Alpha(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool Blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

// The visible text of a whole document, by the rules as they read: looking ahead as far as it
// likes, where the matcher reads block by block.
RefText ReferenceVisibleText(const std::string& d) {
  RefText t;
  // pending is set by removed markup and used up by the next byte written; last_blank folds runs
  // of blanks. In "a <b> b" the second blank is dropped and the mark waits, giving "a b" with the
  // edge on the "b".
  bool pending = false, last_blank = false;
  auto put = [&](unsigned char c) {
    // Markup is rare, so the entries in between are filled with false here before the mark of this
    // byte is set.
    t.edge.resize(t.bytes.size() + 1, false);
    t.edge[t.bytes.size()] = pending;
    t.bytes += static_cast<char>(c);
    pending = false;
  };
  auto emit = [&](unsigned char c) {
    put(c);
    last_blank = false;
  };
  auto blank = [&] {
    if (!last_blank) put(' ');
    last_blank = true;
  };
  const size_t n = d.size();
  // Gives -1 past the end, so the tests on following bytes below need no bounds check of their
  // own.
  auto at = [&](size_t k) -> int { return k < n ? static_cast<unsigned char>(d[k]) : -1; };
  // The end of a tag's attributes from k: the ">" outside quoted values, or npos.
  auto tag_end = [&](size_t k) -> size_t {
    // A quote opens a value only right after "=" and optional blanks; elsewhere in a tag it is an
    // ordinary byte. In <p class="a>b"> the first ">" lies inside the value and the second one
    // ends the tag.
    while (k < n) {
      if (d[k] == '>') return k;
      if (d[k] == '=') {
        ++k;
        while (k < n && Blank(d[k])) ++k;
        if (k < n && (d[k] == '"' || d[k] == '\'')) {
          const size_t close = d.find(d[k], k + 1);
          if (close == std::string::npos) return std::string::npos;
          k = close + 1;
        }
        // Goes round without stepping on, because the byte after the "=" may itself be the closing
        // ">" or another "=".
        continue;
      }
      ++k;
    }
    return std::string::npos;
  };
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(d[i]);
    if (c == '<') {
      const int next = at(i + 1);
      // Only a letter after "<" or "</" makes a tag, so "a<b" opens one while "a< b" keeps its "<"
      // as text.
      if ((next >= 0 && Alpha(static_cast<unsigned char>(next))) ||
          (next == '/' && at(i + 2) >= 0 && Alpha(static_cast<unsigned char>(at(i + 2))))) {
        const bool end = next == '/';
        size_t j = i + (end ? 2 : 1);
        std::string name;
        while (j < n && !Blank(d[j]) && d[j] != '/' && d[j] != '>') name += LowerAscii(d[j++]);
        const size_t close = tag_end(j);
        // A tag that is never closed swallows the rest of the document; the text gathered so far
        // stays.
        if (close == std::string::npos) break;
        i = close + 1;
        pending = true;
        // Longer names are never looked up and count as ordinary inline tags.
        const bool known = name.size() <= 12;
        // The content of these two elements is no text, and no tags or comments are recognised in
        // it: only the matching end tag stops the skipping.
        if (!end && known && (name == "script" || name == "style")) {
          size_t m = i;
          size_t after = std::string::npos;
          while ((m = d.find("</", m)) != std::string::npos) {
            size_t k = 0;
            while (k < name.size() && m + 2 + k < n && LowerAscii(d[m + 2 + k]) == name[k]) ++k;
            // The name must end here. "</scripts>" does not close a script, as the byte after the
            // six letters is an "s".
            const int term = at(m + 2 + name.size());
            if (k == name.size() && term >= 0 &&
                (Blank(static_cast<unsigned char>(term)) || term == '/' || term == '>')) {
              after = tag_end(m + 2 + name.size());
              break;
            }
            ++m;
          }
          // Without a complete end tag everything after the opening tag is dropped.
          if (m == std::string::npos || after == std::string::npos) break;
          i = after + 1;
        } else if (known && IsLineBreakingTag(name.data(), name.size())) {
          // Keeps the words on both sides apart by a blank, where other tags leave just the edge
          // mark. If the blank is written it takes the mark; if it folds into an earlier one, the
          // mark waits for the next byte.
          blank();
        }
        continue;
      }
      if (next == '/') {
        // "</>" shows nothing but still marks an edge.
        if (at(i + 2) == '>') {
          pending = true;
          i += 3;
        } else if (at(i + 2) < 0) {
          // "</" as the last two bytes of the document is plain text.
          emit('<');
          emit('/');
          i = n;
        } else {
          // Anything else after "</", as in "</3>", is dropped up to the next ">", with no regard
          // to quotes.
          const size_t close = d.find('>', i + 2);
          if (close == std::string::npos) break;
          pending = true;
          i = close + 1;
        }
        continue;
      }
      if (next == '!' || next == '?') {
        size_t close = std::string::npos;
        // The comparison cannot throw: a byte exists at i + 1, so i + 2 is at most the length, and
        // a shorter remainder just compares unequal.
        if (next == '!' && d.compare(i + 2, 2, "--") == 0) {
          // The two opening dashes count towards the closing ones, which makes "<!-->" and
          // "<!--->" complete comments.
          int dashes = 2;
          for (size_t k = i + 4; k < n; ++k) {
            if (d[k] == '-') {
              ++dashes;
            } else if (d[k] == '>' && dashes >= 2) {
              close = k;
              break;
            } else {
              dashes = 0;
            }
          }
        } else {
          close = d.find('>', i + 2);
        }
        if (close == std::string::npos) break;
        pending = true;
        i = close + 1;
        continue;
      }
      emit('<');
      ++i;
      continue;
    }
    if (c == '&') {
      char32_t cp = 0;
      const size_t len =
          DecodeCharRef(reinterpret_cast<const unsigned char*>(d.data()) + i, n - i, cp);
      // Length 0 means no reference; the "&" then falls through and is written as an ordinary
      // byte.
      if (len != 0) {
        i += len;
        // Only a no-break space written as a reference becomes a blank. Its raw UTF-8 bytes pass
        // through as they are.
        if (cp == 0xA0 || (cp < 0x80 && Blank(static_cast<unsigned char>(cp)))) {
          blank();
        } else {
          unsigned char bytes[4];
          const size_t k = EncodeUtf8(cp, bytes);
          // Goes straight to the output, so a decoded "<" cannot open a tag. Only the first byte
          // can carry the edge mark.
          for (size_t b = 0; b < k; ++b) emit(bytes[b]);
        }
        continue;
      }
    }
    if (Blank(c)) {
      blank();
    } else {
      emit(c);
    }
    ++i;
  }
  // Adds the entry for the end of the text. It may miss markup after the last byte, which does not
  // matter because the end is an edge anyway.
  t.edge.resize(t.bytes.size() + 1, false);
  return t;
}

// A keyword as the modes seek it: bytes, or characters beyond ASCII in any of their forms.
struct RefUnit {
  // Chooses which of the next two fields counts; the other is 0.
  bool is_char;
  unsigned char byte;
  char32_t cp;
};

std::vector<RefUnit> ReferenceUnits(const std::string& keyword, bool any_encoding) {
  std::vector<RefUnit> units;
  const auto* b = reinterpret_cast<const unsigned char*>(keyword.data());
  for (size_t i = 0; i < keyword.size();) {
    char32_t cp = 0;
    // Without any_encoding each byte stands for itself. With it, C3 A9 becomes one character unit,
    // while a lone C3 or an ASCII letter stays a byte unit.
    const size_t n = any_encoding ? DecodeUtf8(b + i, keyword.size() - i, cp) : 0;
    if (n >= 2) {
      units.push_back({true, 0, cp});
      i += n;
    } else {
      units.push_back({false, b[i], 0});
      ++i;
    }
  }
  return units;
}

// What judging an occurrence needs besides the text. The sets are copies because visible text adds
// delimiters to them.
struct ModeRules {
  const TMatchSettings* s;
  bool entities;  // whether references count as forms (not in visible text, decoded already)
  TCharSet before, after;
};

bool SameChar(char32_t a, char32_t b, bool case_sense) {
  return case_sense ? a == b : FoldCase(a) == FoldCase(b);
}

// Folds upwards like Upper, so delimiters are tested against capital letters when case does not
// count.
unsigned char FoldByte(unsigned char c, bool case_sense) {
  return !case_sense && c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : c;
}

// Every end of an occurrence of units[k...] that starts at p.
void ReferenceEnds(const std::string& t, const std::vector<RefUnit>& units, size_t k, size_t p,
                   const ModeRules& r, std::vector<size_t>& ends) {
  if (k == units.size()) {
    // One start can have several ends, as forms differ in length. U+00C3 sought at the bytes C3 83
    // ends after two bytes read as UTF-8 and after one read as Windows-1252.
    ends.push_back(p);
    return;
  }
  if (p >= t.size()) return;
  const auto* b = reinterpret_cast<const unsigned char*>(t.data());
  const RefUnit& u = units[k];
  const bool cs = r.s->CaseSense;
  if (!u.is_char) {
    if (FoldByte(b[p], cs) == FoldByte(u.byte, cs)) ReferenceEnds(t, units, k + 1, p + 1, r, ends);
    return;
  }
  char32_t cp = 0;
  size_t n = DecodeUtf8(b + p, t.size() - p, cp);
  if (n >= 2 && SameChar(cp, u.cp, cs)) ReferenceEnds(t, units, k + 1, p + n, r, ends);
  // Code point 0 marks a byte with no character in Windows-1252, which must not match anything.
  if (b[p] >= 0x80 && Windows1252CodePoint(b[p]) != 0 &&
      SameChar(Windows1252CodePoint(b[p]), u.cp, cs))
    ReferenceEnds(t, units, k + 1, p + 1, r, ends);
  // In visible text the references are decoded already. Decoding again would take "&amp;eacute;",
  // shown as "&eacute;", for the accented letter.
  if (r.entities && b[p] == '&') {
    n = DecodeCharRef(b + p, t.size() - p, cp);
    if (n != 0 && SameChar(cp, u.cp, cs)) ReferenceEnds(t, units, k + 1, p + n, r, ends);
  }
}

bool ReferenceFound(const RefText& t, const std::vector<RefUnit>& units, const ModeRules& r) {
  if (units.empty()) return false;
  const bool cs = r.s->CaseSense;
  const TStringSearchType type = r.s->SearchStringType;
  const size_t n = t.bytes.size();
  std::vector<size_t> ends;
  // Every start is tried, overlapping ones too, unlike in ReferenceScan, where a rejected
  // occurrence is skipped whole.
  for (size_t s = 0; s < n; ++s) {
    ends.clear();
    ReferenceEnds(t.bytes, units, 0, s, r, ends);
    for (size_t e : ends) {
      // Markup before the start, or right at the end of the occurrence, is enough for an edge: in
      // "x<b>disk</td>x" the word "disk" stands alone although the visible bytes are "xdiskx" if
      // no blank is written.
      const bool start_ok = s == 0 || t.edge[s] ||
                            r.before.test(FoldByte(static_cast<unsigned char>(t.bytes[s - 1]), cs));
      const bool end_ok =
          e == n || t.edge[e] || r.after.test(FoldByte(static_cast<unsigned char>(t.bytes[e]), cs));
      bool ok = true;
      if (type == sst_Prefix) ok = start_ok;
      if (type == sst_Suffix) ok = end_ok;
      if (type == sst_Word) ok = start_ok && end_ok;
      if (ok) return true;
    }
  }
  return false;
}

int ReferenceSearchModes(const std::string& file, bool html, const TMatchSettings& s) {
  // A file that is not HTML is searched as read even when visible text is asked for.
  const bool visible = s.VisibleTextOnly && html;
  RefText t;
  if (visible) {
    t = ReferenceVisibleText(file);
  } else {
    t.bytes = file;
    t.edge.assign(file.size() + 1, false);
  }
  ModeRules r{&s, !visible, s.DelimitersBefore, s.DelimitersAfter};
  if (visible) {
    // Visible text can have brackets and quotes right beside a word, as in "(disk)", so these
    // count as delimiters here in addition to the given sets.
    r.before |= MakeCharSet("<>();\"'");
    r.after |= MakeCharSet("<>();\"'");
  }
  // Settles empty text before counting. Otherwise st_And with an empty list would compare 0 with 0
  // below and match.
  if (t.bytes.empty()) return s.SearchType == st_Not ? 1 : 0;
  int found = 0;
  for (const std::string& entry : s.SearchStrings) {
    // Kept in its own case, since the comparisons fold both sides themselves.
    std::string k = ReferenceNeedle(entry, true);
    if (visible) {
      std::string collapsed;
      for (char c : k) {
        // Runs of blanks fold to one space as in the text, so "a", a line break, a space and "b"
        // are sought as "a b". A leading blank is kept.
        if (Blank(static_cast<unsigned char>(c)) && !collapsed.empty() && collapsed.back() == ' ')
          continue;
        collapsed += Blank(static_cast<unsigned char>(c)) ? ' ' : c;
      }
      k = collapsed;
    }
    found += ReferenceFound(t, ReferenceUnits(k, s.AnyEncoding), r) ? 1 : 0;
  }
  // Each entry is counted by itself, repeated ones too, so st_And can compare with the length of
  // the list.
  const int strings = static_cast<int>(s.SearchStrings.size());
  switch (s.SearchType) {
    case st_Or:
      return found > 0 ? 1 : 0;
    case st_And:
      return found == strings ? 1 : 0;
    case st_Not:
      return found == 0 ? 1 : 0;
  }
  return 0;
}

// The forms a document may write a character in.
std::string RandomForm(std::mt19937& rng, char32_t cp) {
  std::uniform_int_distribution<int> pick(0, 7);
  unsigned char bytes[4];
  char buf[32];
  switch (pick(rng)) {
    case 0:
    case 1:
      // Leaves the switch for the UTF-8 form at the end, as do the next two cases when the
      // character has no single byte or no entity name.
      break;
    case 2:
      if (const unsigned char w = Windows1252Byte(cp)) return std::string(1, static_cast<char>(w));
      break;
    case 3:
      if (!EntityName(cp).empty()) return "&" + std::string(EntityName(cp)) + ";";
      break;
    case 4:
      // Pads with zeros to a random width: U+00E9 at width 6 becomes "&#000233;".
      std::snprintf(buf, sizeof buf, "&#%0*u;", std::uniform_int_distribution<int>(1, 9)(rng),
                    static_cast<unsigned>(cp));
      return buf;
    case 5:
      std::snprintf(buf, sizeof buf, "&#x%0*X;", std::uniform_int_distribution<int>(1, 9)(rng),
                    static_cast<unsigned>(cp));
      return buf;
    case 6:
      std::snprintf(buf, sizeof buf, "&#X%x;", static_cast<unsigned>(cp));
      return buf;
    default:
      // A reference that is no character, or one cut short.
      return std::uniform_int_distribution<int>(0, 1)(rng) ? "&#xZZ;" : "&eacute";
  }
  // The encoder fills the array while the arguments are evaluated, before the string is built from
  // it, so the bytes are there in time.
  return std::string(reinterpret_cast<char*>(bytes), EncodeUtf8(cp, bytes));
}

// Characters with and without case partners, in and out of Windows-1252, with and without
// entities; and ASCII bytes that matter to markup and words.
const char32_t kChars[] = {0xE9,  0xC9, 0xE8,   0xFF, 0x178, 0x3C3, 0x3A3, 0x3C2, 0x141,
                           0x142, 0xDF, 0x20AC, 0xC3, 0x192, 0x430, 0x410, 0x131, 0xA0};
// Whole markup beside broken parts such as "<scr", "<!" or a lone "=". Joined at random, they
// leave tags, comments and quoted values open over long stretches or close them in odd places.
const std::string kPieces[] = {
    "a",
    "b",
    "B",
    "x",
    " ",
    "  ",
    "\n",
    "\r\n\t",
    "<b>",
    "</b>",
    "<br>",
    "<p class=\"a>b\">",
    "<!-- a -->",
    "<!-->",
    "<!--->",
    "<script>a<b</script>",
    "<STYLE>x</style >",
    "<a href='é'>",
    "&amp;",
    "&lt;",
    "&nbsp;",
    "&#97;",
    "&#X42;",
    "&",
    "<",
    ">",
    ";",
    "(",
    "\"",
    "'",
    "<!",
    "</",
    "<?x?>",
    "-->",
    "--",
    "=",
    "\xC3",
    "\xA9",
    std::string(1, '\0'),
    "<scr",
    "</script>",
    "&#0;",
    "<title>",
    "</td>",
    ".",
    ",",
};

std::string RandomModesText(std::mt19937& rng, size_t len) {
  std::string s;
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<size_t> ch(0, std::size(kChars) - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  while (s.size() < len) {
    if (percent(rng) < 20) {
      s += RandomForm(rng, kChars[ch(rng)]);
    } else {
      s += kPieces[piece(rng)];
    }
  }
  // The last piece usually runs past the wanted length. Cutting it off gives files that end inside
  // a tag, a reference or a character.
  s.resize(len);
  return s;
}

std::string RandomModesWord(std::mt19937& rng) {
  std::uniform_int_distribution<int> percent(0, 99);
  // About seven words in ten have at least two units; the rest may be shorter, down to empty.
  std::uniform_int_distribution<int> len(percent(rng) < 70 ? 2 : 0, 5);
  std::uniform_int_distribution<size_t> ch(0, std::size(kChars) - 1);
  static const char kAscii[] = {'a', 'b', 'B', 'x', ' ', '<', ';', '&'};
  std::uniform_int_distribution<size_t> ascii(0, sizeof kAscii - 1);
  std::string w;
  unsigned char bytes[4];
  for (int i = len(rng); i > 0; --i) {
    if (percent(rng) < 45) {
      w.append(reinterpret_cast<char*>(bytes), EncodeUtf8(kChars[ch(rng)], bytes));
    } else {
      w += kAscii[ascii(rng)];
    }
  }
  return w;
}

// Writes a keyword into a document as documents do: each character in some form, markup or
// line breaks between its parts now and then, letters in another case.
std::string RandomOccurrence(std::mt19937& rng, const std::string& word) {
  std::uniform_int_distribution<int> percent(0, 99);
  // Markup right before or after an occurrence makes a word edge there.
  std::string out = percent(rng) < 30 ? "x<b>" : "";
  const auto* b = reinterpret_cast<const unsigned char*>(word.data());
  for (size_t i = 0; i < word.size();) {
    char32_t cp = 0;
    const size_t n = DecodeUtf8(b + i, word.size() - i, cp);
    if (n >= 2) {
      // May write a different case, which is no occurrence when case counts. That is fine, because
      // the reference decides what the outcome should be.
      if (percent(rng) < 20) cp = percent(rng) < 50 ? FoldCase(cp) : LowerCase(cp);
      out += RandomForm(rng, cp);
      i += n;
    } else {
      const char c = word[i++];
      out +=
          percent(rng) < 20 ? static_cast<char>(FoldByte(static_cast<unsigned char>(c), false)) : c;
      // Matches a single space only where runs of blanks are folded, so this occurrence counts in
      // visible text and usually not in the bytes as read.
      if (c == ' ' && percent(rng) < 30) out += "\n ";
    }
    if (percent(rng) < 10) out += percent(rng) < 50 ? "<i>" : "<!-- x -->";
  }
  if (percent(rng) < 30) out += "</td>x";
  return out;
}

struct ModesCase {
  std::string content;
  // Picks the file extension in the test and the rules in the reference; the two must agree.
  bool html = true;
  TMatchSettings settings;
};

ModesCase RandomModesCase(std::mt19937& rng) {
  ModesCase c;
  std::uniform_int_distribution<int> percent(0, 99);
  static const size_t kSizes[] = {0,     1,     9,     300,   29990, 29999,
                                  30000, 30001, 30007, 30300, 31000, 60005};
  size_t size = kSizes[std::uniform_int_distribution<size_t>(0, std::size(kSizes) - 1)(rng)];
  if (percent(rng) < 30) size = std::uniform_int_distribution<size_t>(0, 40000)(rng);
  c.content = RandomModesText(rng, size);
  for (int i = std::uniform_int_distribution<int>(0, 3)(rng); i > 0; --i)
    c.settings.SearchStrings.push_back(RandomModesWord(rng));
  for (const std::string& w : c.settings.SearchStrings) {
    if (w.empty() || percent(rng) < 30) continue;
    const std::string planted = RandomOccurrence(rng, w);
    if (planted.size() > c.content.size()) continue;
    static const size_t kEdges[] = {0, 30000, 60000};
    const size_t edge = kEdges[std::uniform_int_distribution<size_t>(0, 2)(rng)];
    // Mostly across the edge, where the carry must hold the whole occurrence.
    size_t at = edge >= planted.size() ? edge - planted.size() : 0;
    // For 10 bytes at the edge 30000 the first choice gives starts from 29991 to 29999, so that
    // both blocks hold a part. The second also allows ending or starting exactly on the edge.
    at += percent(rng) < 60 && planted.size() > 1
              ? std::uniform_int_distribution<size_t>(1, planted.size() - 1)(rng)
              : std::uniform_int_distribution<size_t>(0, planted.size())(rng);
    if (percent(rng) < 15) at = c.content.size() - planted.size();
    if (at + planted.size() > c.content.size()) continue;
    c.content.replace(at, planted.size(), planted);
  }
  static const TSearchType kTypes[] = {st_And, st_Or, st_Not};
  static const TStringSearchType kWordTypes[] = {sst_Normal, sst_Word, sst_Prefix, sst_Suffix};
  c.settings.SearchType = kTypes[std::uniform_int_distribution<int>(0, 2)(rng)];
  c.settings.SearchStringType = kWordTypes[std::uniform_int_distribution<int>(0, 3)(rng)];
  c.settings.CaseSense = percent(rng) < 40;
  // 0 is every encoding alone, 1 visible text alone, 2 both. Neither is never drawn, since the
  // tests above cover that.
  const int mode = std::uniform_int_distribution<int>(0, 2)(rng);
  c.settings.AnyEncoding = mode != 1;
  c.settings.VisibleTextOnly = mode != 0;
  c.html = percent(rng) < 85;
  if (percent(rng) < 70) {
    c.settings.DelimitersBefore = WholeWordDelimiters();
    c.settings.DelimitersAfter = WholeWordDelimiters();
  } else {
    c.settings.DelimitersBefore = MakeCharSet(std::string(" a\0", 3));
    c.settings.DelimitersAfter = MakeCharSet(std::string("\0B.", 3));
  }
  return c;
}

std::string DescribeModes(const ModesCase& c) {
  std::string d = std::string(c.settings.AnyEncoding ? "any encoding " : "") +
                  (c.settings.VisibleTextOnly ? "visible text " : "") +
                  (c.html ? "(html) " : "(plain) ") + "type " +
                  std::to_string(c.settings.SearchType) + ", word rule " +
                  std::to_string(c.settings.SearchStringType) + ", case " +
                  (c.settings.CaseSense ? "on" : "off") + ", size " +
                  std::to_string(c.content.size()) + ", strings:";
  for (const std::string& s : c.settings.SearchStrings) d += " [" + s + "]";
  return d;
}

TEST(MatcherDifferential, ModesAgreeWithReferenceOnRandomFiles) {
  testing::TempTree tree;
  TMatchBuffer buffer;
  int matches = 0, cases = 0;
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    std::mt19937 rng(seed);
    const ModesCase c = RandomModesCase(rng);
    // The matcher gets only the path, so the extension has to tell it whether the file is HTML.
    const std::string path =
        tree.Write("m" + std::to_string(seed % 5) + (c.html ? ".htm" : ".txt"), c.content);
    const int expected = ReferenceSearchModes(c.content, c.html, c.settings);
    const TFileMatcher matcher(c.settings);
    ASSERT_EQ(matcher.SearchFile(path, buffer), expected)
        << "seed " << seed << ": " << DescribeModes(c);
    matches += expected;
    ++cases;
  }
  // For 1500 cases this asks for more than 300 and fewer than 1200 matches, so neither outcome can
  // crowd out the other.
  EXPECT_GT(matches, cases / 5);
  EXPECT_LT(matches, cases * 4 / 5);
}

// The visible text made block by block equals the one made of the whole document, wherever
// the blocks are cut.
TEST(MatcherDifferential, VisibleTextDoesNotDependOnWhereBlocksEnd) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937 rng(seed);
    const std::string doc =
        RandomModesText(rng, std::uniform_int_distribution<size_t>(0, 600)(rng));
    const RefText expected = ReferenceVisibleText(doc);
    TVisibleText text;
    std::vector<unsigned char> out(doc.size() + 64), edges(doc.size() + 64, 0);
    size_t o = 0;
    // The second condition lets an empty document through once, so that Feed is still called with
    // last set. The loop ends by the break below.
    for (size_t at = 0; at < doc.size() || at == 0;) {
      // Blocks of 0 to 40 bytes, empty ones included, so cuts fall inside tags, comments,
      // references and characters.
      const size_t n = std::min(doc.size() - at, std::uniform_int_distribution<size_t>(0, 40)(rng));
      const bool last = at + n == doc.size();
      // Text and edge marks go behind what earlier calls wrote, and the returned count moves both
      // on together. The same object must take all blocks, as it holds the state of markup cut in
      // two.
      o += text.Feed(reinterpret_cast<const unsigned char*>(doc.data()) + at, n, last,
                     out.data() + o, edges.data() + o);
      at += n;
      if (last) break;
    }
    ASSERT_EQ(std::string(reinterpret_cast<char*>(out.data()), o), expected.bytes)
        << "seed " << seed;
    // Compares the marks of the written bytes only; the extra entry for the end of the text has no
    // counterpart in edges.
    for (size_t k = 0; k < o; ++k)
      ASSERT_EQ(edges[k] != 0, expected.edge[k]) << "seed " << seed << " at " << k;
  }
}

}  // namespace
}  // namespace tevra
