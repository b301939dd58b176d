// The matcher's modes beyond byte comparison: keywords sought in every form a document may
// write their characters in (AnyEncoding), and HTML documents searched in the text a reader
// sees (VisibleTextOnly). In both, every occurrence counts for the word rule: one that fails
// it does not hide another that overlaps it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "search/char_forms.h"
#include "search/file_reader.h"
#include "search/matcher.h"
#include "search/visible_text.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tevra {
namespace {

#if defined(__SSE2__)
// The vector scan below is compiled for AVX2 whatever the rest of the build targets, so
// FindPattern must test this flag before calling it.
const bool kHaveAvx2 = __builtin_cpu_supports("avx2");

// From `q` on, the first place 32 bytes at a time where a byte of `leads` stands and, with
// `prev` >= 0, the byte before it is `prev` (compared with `prev_or` set on both sides); or
// where fewer than 32 bytes are left. The caller checks the place again.
__attribute__((target("avx2"))) size_t NextLeadAvx2(const unsigned char* buf, size_t q,
                                                    size_t count, const unsigned char* leads,
                                                    size_t nlead, int prev, unsigned char prev_or) {
  // `nlead` must be from 1 to 16: the scan reads want[0] unconditionally. CompilePattern yields at
  // most nine leads, two for each of four code points and one for '&'.
  __m256i want[16];
  for (size_t k = 0; k < nlead; ++k) want[k] = _mm256_set1_epi8(static_cast<char>(leads[k]));
  // Setting the same bit on both sides lets one compare accept both cases: with `prev` 'A' (0x41)
  // and `prev_or` 0x20, both 'A' and 'a' become 0x61.
  const __m256i before = _mm256_set1_epi8(static_cast<char>(prev | prev_or));
  const __m256i before_or = _mm256_set1_epi8(static_cast<char>(prev_or));
  for (; q + 32 <= count; q += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buf + q));
    __m256i m = _mm256_cmpeq_epi8(v, want[0]);
    for (size_t k = 1; k < nlead; ++k) m = _mm256_or_si256(m, _mm256_cmpeq_epi8(v, want[k]));
    if (prev >= 0) {
      // Loading from q - 1 lines each lead up with the byte before it. It needs q >= 1, which
      // holds because FindPattern passes a `prev` only when its scan starts at 1.
      const __m256i pv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buf + q - 1));
      m = _mm256_and_si256(m, _mm256_cmpeq_epi8(_mm256_or_si256(pv, before_or), before));
    }
    // Bit k of the mask stands for byte q + k, so the lowest set bit is the earliest candidate.
    const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(m));
    if (mask != 0) return q + static_cast<size_t>(__builtin_ctz(mask));
  }
  return q;
}
#endif

constexpr size_t kPadding = 64;

// Changes ASCII letters alone. Bytes from 0x80 up pass through, so UTF-8 sequences stay intact;
// the case of other characters is handled by the code points a unit accepts.
unsigned char Fold(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 0x20) : c;
}

// The ends an occurrence may have so far: few, as a character's forms seldom overlap.
class PosSet {
 public:
  void Clear() {
    n_ = 0;
    more_.clear();
  }
  // Keeps each end once, so that ends reached by several routes are not followed again for the
  // next unit. The first 16 go into the array, later ones into the vector.
  void Insert(size_t v) {
    for (size_t k = 0; k < n_; ++k) {
      if (small_[k] == v) return;
    }
    if (n_ < kSmall) {
      small_[n_++] = v;
    } else if (std::find(more_.begin(), more_.end(), v) == more_.end()) {
      more_.push_back(v);
    }
  }
  // `more_` gets values only once the array is full, so `n_` alone tells whether the set is empty.
  bool Empty() const { return n_ == 0; }
  // Stops at the first value for which `f` returns true; an `f` that returns false visits them
  // all, which FindPattern uses as a plain loop. `f` must not insert into the same set, as that
  // could move the vector being walked.
  template <typename F>
  bool Any(F&& f) const {
    for (size_t k = 0; k < n_; ++k) {
      if (f(small_[k])) return true;
    }
    for (size_t v : more_) {
      if (f(v)) return true;
    }
    return false;
  }

 private:
  static constexpr size_t kSmall = 16;
  size_t small_[kSmall];
  size_t n_ = 0;
  std::vector<size_t> more_;
};

}  // namespace

// A search string as a row of units, one per multi-byte character or single byte. Built by
// CompilePattern and then shared as const; it holds at least one character unit, so units[prefix]
// exists.
struct TFileMatcher::TPattern {
  struct Unit {
    bool is_char = false;
    unsigned char byte = 0;  // a byte unit: the byte, upper-case when a-z fold
    bool fold_byte = false;
    // Four places suffice: the character as written, its folded form, the lower case of that, and
    // the final sigma.
    char32_t cps[4] = {};  // a character unit: the code points it accepts
    uint8_t ncps = 0;
    bool Has(char32_t cp) const {
      for (uint8_t k = 0; k < ncps; ++k) {
        if (cps[k] == cp) return true;
      }
      return false;
    }
    // Has no bounds check of its own; duplicates are dropped, and CompilePattern makes at most
    // four calls per unit.
    void Add(char32_t cp) {
      if (!Has(cp)) cps[ncps++] = cp;
    }
  };
  std::vector<Unit> units;
  size_t prefix = 0;  // the leading byte units, sought as a string when long enough
  std::string prefix_bytes;
  // Filter offsets into `prefix_bytes` for FindBytesAt, used when the prefix has two bytes or
  // more.
  size_t ra = 0, rb = 0;
  bool lead[256] = {};           // the bytes the forms of the first character unit begin with
  unsigned char leads[16] = {};  // the same as a list
  size_t nlead = 0;
  bool entities = false;
  bool fold = false;
  // Upper bound in bytes of one occurrence, from which SearchModes takes the size of the carry.
  size_t longest = 0;
};

// `edges` runs parallel to the searched buffer: a nonzero edges[k] means markup stood just before
// byte k. The pointers are borrowed and must outlive the search.
struct TFileMatcher::TWhere {
  const unsigned char* edges = nullptr;  // visible text: marks of markup before a byte
  int prev_byte = -1;                    // -1: the buffer starts the text
  bool at_end = true;                    // whether the buffer's end is the text's end
  const TCharSet* before = nullptr;
  const TCharSet* after = nullptr;
};

// Blanks of any kind become ' ' and a run shrinks to one, so "a", tab, blank, "b" gives "a b".
// Runs at either end are kept as one blank too. The cut to the maximum length comes first, on the
// uncollapsed text.
std::string PrepareVisibleSearchString(const std::string& text, bool case_sense) {
  const std::string s = PrepareSearchString(text, case_sense);
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const bool blank = IsHtmlBlank(static_cast<unsigned char>(c));
    if (blank && !out.empty() && out.back() == ' ') continue;
    out += blank ? ' ' : c;
  }
  return out;
}

unsigned char* TMatchBuffer::visible() {
  if (!visible_) {
    // The carry room lies in front, so the text of a block starts kMatchCarryRoom bytes in. The
    // trailing () zeroes the array.
    visible_.reset(new unsigned char[kMatchCarryRoom + kReadBufferSize + TVisibleText::kMaxPending +
                                     2 + kPadding]());
  }
  return visible_.get();
}

unsigned char* TMatchBuffer::edges() {
  if (!edges_) {
    // Same size and layout as the visible text, so one index serves both a byte and its mark.
    // Zeroed, which means no markup.
    edges_.reset(new unsigned char[kMatchCarryRoom + kReadBufferSize + TVisibleText::kMaxPending +
                                   2 + kPadding]());
  }
  return edges_.get();
}

namespace {

std::shared_ptr<TFileMatcher::TPattern> CompilePattern(const std::string& text, bool case_sense,
                                                       bool entities);

}  // namespace

// Needs `cut_` and `needles_` filled. Each string pushes an entry to every list in use, a null
// pattern included, because FindInModes and SearchModes look them up by the string's index.
void TFileMatcher::PrepareModes() {
  modes_ = settings_.AnyEncoding || settings_.VisibleTextOnly;
  if (!modes_) return;
  const bool case_sense = settings_.CaseSense;
  for (size_t i = 0; i < cut_.size(); ++i) {
    std::shared_ptr<const TPattern> raw;
    // Compiled from the cut text rather than the needle: CompilePattern does its own folding and
    // records the case forms of each character.
    if (settings_.AnyEncoding) raw = CompilePattern(cut_[i], case_sense, true);
    raw_longest_.push_back(raw ? raw->longest : needles_[i].size());
    raw_patterns_.push_back(std::move(raw));
    if (settings_.VisibleTextOnly) {
      // Prepared as if case mattered, so the original characters reach CompilePattern, which is
      // told the real setting.
      const std::string text = PrepareVisibleSearchString(cut_[i], true);
      visible_needles_.push_back(PrepareVisibleSearchString(cut_[i], case_sense));
      std::shared_ptr<const TPattern> vis;
      // References are already decoded in visible text, so '&' is not treated as the start of one
      // here.
      if (settings_.AnyEncoding) vis = CompilePattern(text, case_sense, false);
      visible_longest_.push_back(vis ? vis->longest : visible_needles_.back().size());
      visible_patterns_.push_back(std::move(vis));
    }
  }
  const TCharSet edges = MakeCharSet("<>();\"'");
  visible_before_ = settings_.DelimitersBefore | edges;
  visible_after_ = settings_.DelimitersAfter | edges;
}

namespace {

std::shared_ptr<TFileMatcher::TPattern> CompilePattern(const std::string& text, bool case_sense,
                                                       bool entities) {
  auto p = std::make_shared<TFileMatcher::TPattern>();
  using Unit = TFileMatcher::TPattern::Unit;
  bool any_char = false;
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t n = DecodeUtf8(b + i, text.size() - i, cp);
    Unit u;
    // Whatever does not decode as a multi-byte character becomes a byte unit and is matched
    // literally. Only ASCII bytes are folded.
    if (n >= 2) {
      u.is_char = true;
      any_char = true;
      u.Add(cp);
      if (!case_sense) {
        const char32_t upper = FoldCase(cp);
        u.Add(upper);
        u.Add(LowerCase(upper));
        if (upper == 0x3A3) u.Add(0x3C2);  // the final sigma
      }
      i += n;
    } else {
      u.fold_byte = !case_sense && b[i] < 0x80;
      u.byte = u.fold_byte ? Fold(b[i]) : b[i];
      ++i;
    }
    p->units.push_back(u);
  }
  // With byte units alone there is nothing to seek in several forms; null makes FindInModes use
  // the plain needle.
  if (!any_char) return nullptr;
  p->entities = entities;
  p->fold = !case_sense;
  while (p->prefix < p->units.size() && !p->units[p->prefix].is_char) {
    p->prefix_bytes += static_cast<char>(p->units[p->prefix].byte);
    ++p->prefix;
  }
  RareByteOffsets(p->prefix_bytes, p->ra, p->rb);
  // Counts each character at its longest form. Three ASCII letters and one accented letter give 3
  // + 4 = 7 in visible text, where a UTF-8 sequence of four bytes is the limit, and 3 +
  // kMaxCharRefLength where references count.
  for (const Unit& u : p->units) p->longest += u.is_char ? (entities ? kMaxCharRefLength : 4) : 1;
  const Unit& first = p->units[p->prefix];
  // Collects the first byte of each form. For é and É these are 0xC3 (UTF-8, both), 0xE9 and 0xC9
  // (Windows-1252), so a scan for a few bytes finds every candidate.
  for (uint8_t k = 0; k < first.ncps; ++k) {
    unsigned char bytes[4];
    EncodeUtf8(first.cps[k], bytes);
    p->lead[bytes[0]] = true;
    if (const unsigned char w = Windows1252Byte(first.cps[k])) p->lead[w] = true;
  }
  if (entities) p->lead[static_cast<unsigned char>('&')] = true;
  for (int c = 0; c < 256; ++c) {
    if (p->lead[c]) p->leads[p->nlead++] = static_cast<unsigned char>(c);
  }
  return p;
}

// Calls `f` with the end of every form of `u` that begins at `p`.
template <typename F>
void UnitEnds(const TFileMatcher::TPattern::Unit& u, const unsigned char* buf, size_t count,
              size_t p, bool entities, F&& f) {
  // An earlier unit may have ended exactly at the buffer's end, leaving no byte to look at.
  if (p >= count) return;
  const unsigned char c = buf[p];
  if (!u.is_char) {
    if ((u.fold_byte ? Fold(c) : c) == u.byte) f(p + 1);
    return;
  }
  // Both readings are tried, since a byte such as 0xC3 may begin a UTF-8 sequence or be a
  // Windows-1252 letter by itself. They end at different places, and the caller follows both.
  if (c >= 0x80) {
    char32_t cp = 0;
    const size_t n = DecodeUtf8(buf + p, count - p, cp);
    if (n >= 2 && u.Has(cp)) f(p + n);
    const char32_t w = Windows1252CodePoint(c);
    if (w != 0 && u.Has(w)) f(p + 1);
  } else if (c == '&' && entities) {
    char32_t cp = 0;
    const size_t n = DecodeCharRef(buf + p, count - p, cp);
    if (n != 0 && u.Has(cp)) f(p + n);
  }
}

}  // namespace

bool TFileMatcher::WordOk(const unsigned char* buf, size_t count, size_t start, size_t end,
                          const TWhere& where) const {
  const TStringSearchType type = settings_.SearchStringType;
  const bool fold = !settings_.CaseSense;
  // Neighbours are upper-cased without case sense, so the delimiter sets are asked about the
  // upper-case letter.
  auto nb = [fold](unsigned char c) -> size_t { return fold ? Fold(c) : c; };
  if (type == sst_Prefix || type == sst_Word) {
    // Markup before the first byte is a word edge whatever byte comes before it in the text.
    const bool edge = where.edges != nullptr && where.edges[start] != 0;
    const bool ok =
        edge || (start == 0 ? (where.prev_byte < 0 ||
                               where.before->test(nb(static_cast<unsigned char>(where.prev_byte))))
                            : where.before->test(nb(buf[start - 1])));
    if (!ok) return false;
  }
  if (type == sst_Suffix || type == sst_Word) {
    // At the end of a block that is not the last, the following byte is unknown and the occurrence
    // is refused for now. The carry holds it whole, so it is judged again with the next block.
    if (end == count) return where.at_end;
    return (where.edges != nullptr && where.edges[end] != 0) || where.after->test(nb(buf[end]));
  }
  return true;
}

// Finds candidate starts in one of two ways, by the leading bytes as a string when there are two
// or more, otherwise by the bytes the first character can begin with, and has `accepted_at`
// confirm each.
bool TFileMatcher::FindPattern(const unsigned char* buf, size_t count, const TPattern& pattern,
                               const TWhere& where) const {
  const size_t pre = pattern.prefix;
  const bool normal = settings_.SearchStringType == sst_Normal;
  PosSet cur, next;
  // Follows all possible ends at once: `cur` holds where the units so far may stop, `next` where
  // they stop with one unit more. The prefix must already match, as the walk begins behind it.
  auto accepted_at = [&](size_t start) {
    cur.Clear();
    cur.Insert(start + pre);
    for (size_t k = pre; k < pattern.units.size(); ++k) {
      next.Clear();
      cur.Any([&](size_t q) {
        UnitEnds(pattern.units[k], buf, count, q, pattern.entities,
                 [&](size_t e) { next.Insert(e); });
        return false;
      });
      if (next.Empty()) return false;
      std::swap(cur, next);
    }
    // One end that satisfies the word rule is enough, even if other forms from the same start end
    // elsewhere.
    return cur.Any([&](size_t e) { return normal || WordOk(buf, count, start, e, where); });
  };
  if (pre >= 2) {
    const auto* n = reinterpret_cast<const unsigned char*>(pattern.prefix_bytes.data());
    size_t pos = 0;
    while (pos + pre <= count) {
      const size_t off =
          FindBytesAt(buf + pos, count - pos, n, pre, pattern.ra, pattern.rb, pattern.fold);
      if (off == count - pos) return false;
      const size_t start = pos + off;
      if (accepted_at(start)) return true;
      // Moves on by one byte, not by the prefix length, so that overlapping candidates are tried.
      pos = start + 1;
    }
    return false;
  }
  // A single leading byte is checked with the lead byte; a letter in either case.
  int prev = -1;
  unsigned char prev_or = 0;
  if (pre == 1) {
    prev = pattern.units[0].byte;
    const bool letter = pattern.units[0].fold_byte && prev >= 'A' && prev <= 'Z';
    // The case bit is set for letters alone; on other bytes it would merge unrelated ones, such as
    // '@' and '`'.
    prev_or = letter ? 0x20 : 0;
  }
  // `q` is the place of the first character, not of the occurrence. Starting at `pre` keeps q -
  // pre from going below zero.
  for (size_t q = pre; q < count; ++q) {
#if defined(__SSE2__)
    if (kHaveAvx2 && pattern.nlead > 0) {
      q = NextLeadAvx2(buf, q, count, pattern.leads, pattern.nlead, prev, prev_or);
    }
#endif
    while (q < count && !pattern.lead[buf[q]]) ++q;
    if (q >= count) return false;
    const size_t start = q - pre;
    bool prefix_ok = true;
    // Still needed after the vector scan: near the end of the buffer, and without AVX2, candidates
    // come from the byte loop, which does not look at the byte before.
    for (size_t j = 0; j < pre && prefix_ok; ++j) {
      const unsigned char c = buf[start + j];
      prefix_ok = (pattern.units[j].fold_byte ? Fold(c) : c) == pattern.units[j].byte;
    }
    if (prefix_ok && accepted_at(start)) return true;
  }
  return false;
}

// Uses the string's pattern if it has one, otherwise seeks the needle itself. An empty needle is
// not found.
bool TFileMatcher::FindInModes(const unsigned char* buf, size_t count, size_t i, bool visible,
                               const TWhere& where) const {
  const TPattern* pattern = (visible ? visible_patterns_ : raw_patterns_)[i].get();
  if (pattern != nullptr) return FindPattern(buf, count, *pattern, where);
  const std::string& needle = visible ? visible_needles_[i] : needles_[i];
  const size_t m = needle.size();
  if (m == 0) return false;
  const auto* n = reinterpret_cast<const unsigned char*>(needle.data());
  size_t ra = 0, rb = 0;
  RareByteOffsets(needle, ra, rb);
  const bool fold = !settings_.CaseSense;
  const bool normal = settings_.SearchStringType == sst_Normal;
  size_t pos = 0;
  while (pos + m <= count) {
    const size_t off = FindBytesAt(buf + pos, count - pos, n, m, ra, rb, fold);
    if (off == count - pos) return false;
    const size_t at = pos + off;
    if (normal || WordOk(buf, count, at, at + m, where)) return true;
    pos = at + 1;
  }
  return false;
}

// Reads block by block and searches each together with the carry, until the verdict is decided or
// the file ends. Files not named as HTML are searched as read even with VisibleTextOnly.
int32_t TFileMatcher::SearchModes(int fd, const std::string& path, TMatchBuffer& buffer,
                                  const std::atomic<bool>* cancel,
                                  const TBeforeBufferScanEvent* before,
                                  const TAfterBufferScanEvent* after, int64_t known_size) const {
  try {
    const bool visible = settings_.VisibleTextOnly && IsHtmlFileName(path);
    const std::vector<size_t>& longest = visible ? visible_longest_ : raw_longest_;
    const std::vector<std::string>& shown = visible ? visible_needles_ : needles_;
    const TSearchType search_type = settings_.SearchType;
    const size_t strings = needles_.size();
    std::vector<unsigned char> found(strings, 0);
    size_t outstanding = strings;

    unsigned char* const block = buffer.data() + kMatchCarryRoom;
    unsigned char* const text_out = visible ? buffer.visible() + kMatchCarryRoom : nullptr;
    unsigned char* const marks = visible ? buffer.edges() + kMatchCarryRoom : nullptr;
    FileReader reader{fd, known_size};
    TVisibleText text;
    TWhere where;
    where.before = visible ? &visible_before_ : &settings_.DelimitersBefore;
    where.after = visible ? &visible_after_ : &settings_.DelimitersAfter;
    size_t carry = 0;
    int32_t read_count = 0;
    int32_t result = kNoMatch;
    bool decided = false;

    while (true) {
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return kNoMatch;
      const ssize_t got = reader.ReadFull(block, kReadBufferSize);
      if (got < 0) return kReadFailure;
      const bool last = reader.at_eof;
      unsigned char* sb;
      size_t fresh;
      if (visible) {
        // Must come before Feed: marks left from the previous block would pass for word edges. The
        // extra kMaxPending covers text held back from earlier blocks; the carry's marks lie in
        // front and are untouched.
        std::memset(marks, 0, static_cast<size_t>(got) + TVisibleText::kMaxPending);
        fresh = text.Feed(block, static_cast<size_t>(got), last, text_out, marks);
        sb = text_out - carry;
        where.edges = marks - carry;
      } else {
        fresh = static_cast<size_t>(got);
        sb = block - carry;
      }
      const size_t len = carry + fresh;
      // The events get no length, `read_count` being the number of the block, so this zero ends
      // the text for them.
      sb[len] = 0;
      ++read_count;
      where.at_end = last;
      // As in the plain test, an empty text decides nothing, not even an empty list.
      if (len > 0) {
        for (size_t i = 0; i < strings; ++i) {
          // With st_And a string needs to be found once, in whichever block. For st_Or and st_Not
          // the first hit settles the test.
          if (search_type == st_And && found[i]) continue;
          if (before != nullptr && *before) {
            (*before)(path, cut_[i].c_str(), reinterpret_cast<const char*>(sb), read_count,
                      settings_.CaseSense);
          }
          const bool hit = FindInModes(sb, len, i, visible, where);
          if (after != nullptr && *after) {
            (*after)(path, shown[i].c_str(), reinterpret_cast<const char*>(sb), read_count,
                     settings_.CaseSense, hit);
          }
          if (hit) {
            if (search_type == st_And) {
              found[i] = 1;
              --outstanding;
            } else {
              result = kMatch;
              decided = true;
              break;
            }
          }
        }
        // With an empty list nothing is outstanding, so st_And matches at the first text that is
        // not empty.
        if (search_type == st_And && outstanding == 0) {
          decided = true;
          result = kMatch;
        }
      }
      if (decided || last) break;

      // Keeps the full length of the longest string still sought, not one less, so that an
      // occurrence refused for touching the block's end is seen again whole.
      size_t keep = 0;
      for (size_t i = 0; i < strings; ++i) {
        if (!found[i] && longest[i] > keep) keep = longest[i];
      }
      if (keep > len) keep = len;
      // Must be read before the move overwrites it. With len 30000 and keep 7 it is sb[29992], and
      // bytes 29993 to 29999 become the carry. When everything is kept, the start has not moved
      // and the old value still holds.
      if (keep < len) where.prev_byte = sb[len - keep - 1];
      if (visible) {
        // The ranges overlap when little new text came in, hence memmove. Marks move with their
        // bytes, and `carry` changes afterwards because `sb` and `where.edges` were set with the
        // old one.
        std::memmove(text_out - keep, sb + len - keep, keep);
        std::memmove(marks - keep, where.edges + len - keep, keep);
      } else {
        std::memmove(block - keep, sb + len - keep, keep);
      }
      carry = keep;
    }
    // For st_Not `decided` means that a string was found. Read failures have returned earlier, so
    // they are not turned into a match.
    if (search_type == st_Not) result = decided ? kNoMatch : kMatch;
    return result;
  } catch (...) {
    // Exceptions, from a failed allocation or an event, end here as a result code.
    return kOtherFailure;
  }
}

}  // namespace tevra
