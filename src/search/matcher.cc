/*
 * Searches files block by block for a list of byte strings and decides whether a file matches. The
 * strings are prepared once, when the matcher is built, and upper-cased if case is ignored; the
 * comparisons further down depend on that. SearchPlain reads the blocks and carries the tail of
 * one in front of the next, so that an occurrence across the border is seen whole. For each block
 * it calls FindAccepted or CountAccepted, which take raw hits from FindBytesAt and test the bytes
 * beside them. The matcher stays const during a search: the working memory is the TMatchBuffer
 * handed in by the caller, which one search at a time may use.
 */
#include "search/matcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "core/routines.h"
#include "search/file_reader.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tevra {
namespace {

// The carry is placed right before the block.
constexpr size_t kCarryRoom = kMatchCarryRoom;
constexpr size_t kPadding = 64;

// How common a byte is in documents (higher is more common), to anchor the candidate filter on
// the two rarest bytes of a search string: fewer false candidates than its first and last byte.
struct ByteFrequency {
  unsigned char rank[256];
  ByteFrequency() {
    // Bytes from 0x80 up start as the rarest, and ASCII bytes that the list below does not name
    // stay at 40.
    for (int c = 0; c < 256; ++c) rank[c] = c < 0x80 ? 40 : 10;
    // Most common first.
    static const char kOrder[] =
        " eEtTaAoOiInNsSrRhHlLdDcCuU<>m/\"=pPfFgGyYwWbB.,-vVkK0123456789:;"
        "xXjJqQzZ!?()#&_%";
    int r = 255;
    for (const char* p = kOrder; *p != 0; ++p, r -= 3) {
      // The step of 3 would take the end of the list below 40; the floor of 50 keeps listed bytes
      // more common than unlisted ones.
      rank[static_cast<unsigned char>(*p)] = static_cast<unsigned char>(r > 50 ? r : 50);
    }
    rank['\n'] = 200;
    rank['\t'] = 150;
    rank['\r'] = 120;
    rank[0] = 30;
  }
};
// The ranks affect speed alone: the full comparison decides a match, whichever offsets are chosen.
const ByteFrequency kFrequency;

// Offsets of the two rarest bytes of a needle (length >= 2), the first before the second.
void RareOffsets(const unsigned char* needle, size_t m, size_t& a, size_t& b) {
  size_t best = 0;
  for (size_t i = 1; i < m; ++i) {
    if (kFrequency.rank[needle[i]] < kFrequency.rank[needle[best]]) best = i;
  }
  // The second choice starts at an index other than the best one, so the two offsets always
  // differ. For "THE" the ranks are 243, 201 and 249: H is best, T second, and the result is
  // offsets 0 and 1.
  size_t second = best == 0 ? 1 : 0;
  for (size_t i = 0; i < m; ++i) {
    if (i != best && kFrequency.rank[needle[i]] < kFrequency.rank[needle[second]]) second = i;
  }
  a = std::min(best, second);
  b = std::max(best, second);
}

// Folds ASCII letters only. Bytes from 0x80 up stay as they are, so accented letters in UTF-8
// match in their own case alone.
unsigned char Fold(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 0x20) : c;
}

// One byte of the candidate filter: without case sense a letter is compared with the 0x20 bit
// set on both sides, which matches its two cases and nothing else.
struct Anchor {
  unsigned char value;
  unsigned char or_mask;
  Anchor(unsigned char c, bool fold) {
    // Only letters get the mask. 'E' (0x45) becomes 0x65 and matches both 0x45 and 0x65, while '['
    // (0x5B) keeps a zero mask and is not confused with '{' (0x7B).
    const bool letter = fold && c >= 'A' && c <= 'Z';
    or_mask = letter ? 0x20 : 0;
    value = static_cast<unsigned char>(c | or_mask);
  }
  bool Matches(unsigned char x) const { return static_cast<unsigned char>(x | or_mask) == value; }
};

// Compares text with a needle (upper-cased when folding).
inline bool SameBytes(const unsigned char* text, const unsigned char* needle, size_t m, bool fold) {
  if (!fold) return std::memcmp(text, needle, m) == 0;
  for (size_t k = 0; k < m; ++k) {
    // Only the text is folded here. With folding on, a needle that still holds a lower-case letter
    // can never match.
    if (Fold(text[k]) != needle[k]) return false;
  }
  return true;
}

#if defined(__SSE2__)
// Tests 32 start positions at once: bit k of the result is set when both anchor bytes fit an
// occurrence starting at p + k. Such a position is only a candidate and still needs SameBytes.
__attribute__((target("avx2"), always_inline)) inline uint32_t PairMask(const unsigned char* p,
                                                                        size_t ra, size_t rb,
                                                                        __m256i va, __m256i vb,
                                                                        __m256i fa, __m256i fb) {
  const __m256i x =
      _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + ra)), fa);
  const __m256i y =
      _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + rb)), fb);
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(x, va), _mm256_cmpeq_epi8(y, vb))));
}

// Returns the first occurrence, or count when its chunks hold none. In that case i is left at the
// first start position not yet tested, and the caller must go on from there with its smaller
// steps.
__attribute__((target("avx2"))) size_t FindBytesAvx2(const unsigned char* hay, size_t count,
                                                     const unsigned char* needle, size_t m,
                                                     size_t ra, size_t rb, bool fold, size_t& i) {
  const Anchor a(needle[ra], fold), b(needle[rb], fold);
  const __m256i va = _mm256_set1_epi8(static_cast<char>(a.value));
  const __m256i vb = _mm256_set1_epi8(static_cast<char>(b.value));
  const __m256i fa = _mm256_set1_epi8(static_cast<char>(a.or_mask));
  const __m256i fb = _mm256_set1_epi8(static_cast<char>(b.or_mask));
  auto candidates = [&](size_t at) __attribute__((target("avx2"))) {
    return PairMask(hay + at, ra, rb, va, vb, fa, fb);
  };
  // Two chunks per step: one branch per 64 bytes while nothing is near.
  for (; i + m - 1 + 64 <= count; i += 64) {
    // The first chunk fills the low half, so taking the lowest set bit first yields the earliest
    // occurrence.
    uint64_t mask = candidates(i) | (static_cast<uint64_t>(candidates(i + 32)) << 32);
    while (mask != 0) {
      const size_t at = i + static_cast<size_t>(__builtin_ctzll(mask));
      if (SameBytes(hay + at, needle, m, fold)) return at;
      // Clears the lowest set bit, which moves on to the next candidate.
      mask &= mask - 1;
    }
  }
  for (; i + m - 1 + 32 <= count; i += 32) {
    uint32_t mask = candidates(i);
    while (mask != 0) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (SameBytes(hay + at, needle, m, fold)) return at;
      mask &= mask - 1;
    }
  }
  return count;
}

__attribute__((target("avx2"))) void UpperCaseAvx2(unsigned char* data, size_t count, size_t& i) {
  // SSE2 and AVX2 compare bytes as signed. Adding 31 wraps 'a' to 'z' onto -128 to -103, the
  // lowest values there are, so the single test against -102 picks out exactly the lower-case
  // letters; '{' lands on -102 and fails it.
  const __m256i shift = _mm256_set1_epi8(static_cast<char>(128 - 'a'));
  const __m256i limit = _mm256_set1_epi8(static_cast<char>(-128 + 26));
  const __m256i bit = _mm256_set1_epi8(0x20);
  for (; i + 32 <= count; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i lower = _mm256_cmpgt_epi8(limit, _mm256_add_epi8(v, shift));
    v = _mm256_sub_epi8(v, _mm256_and_si256(lower, bit));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + i), v);
  }
}

// The AVX2 functions are compiled for that instruction set whatever the build targets, so they may
// run only behind this flag.
const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

TCharSet MakeCharSet(const std::string& bytes) {
  TCharSet set;
  for (unsigned char c : bytes) set.set(c);
  return set;
}

// The three stages share i, each taking over where the wider one stopped: with AVX2, 55 bytes go
// as 32, then 16, then 7 single ones.
void UpperCaseAscii(unsigned char* data, size_t count) {
  size_t i = 0;
#if defined(__SSE2__)
  if (kHaveAvx2) UpperCaseAvx2(data, count, i);
  const __m128i shift = _mm_set1_epi8(static_cast<char>(128 - 'a'));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i bit = _mm_set1_epi8(0x20);
  for (; i + 16 <= count; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i lower = _mm_cmpgt_epi8(limit, _mm_add_epi8(v, shift));
    v = _mm_sub_epi8(v, _mm_and_si128(lower, bit));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i), v);
  }
#endif
  for (; i < count; ++i) {
    if (data[i] >= 'a' && data[i] <= 'z') data[i] = static_cast<unsigned char>(data[i] - 0x20);
  }
}

// Works out the anchor offsets on each call. Callers that look for one needle repeatedly get them
// once from RareByteOffsets and use FindBytesAt.
size_t FindBytes(const unsigned char* hay, size_t count, const unsigned char* needle,
                 size_t needle_len, bool fold) {
  size_t ra = 0, rb = 0;
  if (needle_len >= 2) RareOffsets(needle, needle_len, ra, rb);
  return FindBytesAt(hay, count, needle, needle_len, ra, rb, fold);
}

// Returns the offset of the first occurrence, or count when there is none. Both ra and rb must be
// below needle_len, and with fold the needle must already be upper-cased. A needle of one byte
// uses offset 0 for both anchors.
size_t FindBytesAt(const unsigned char* hay, size_t count, const unsigned char* needle,
                   size_t needle_len, size_t ra, size_t rb, bool fold) {
  const size_t m = needle_len;
  // An empty needle is reported as not found, and the later bounds can rely on m being at least 1.
  if (m == 0 || m > count) return count;
  // A single byte with one form to look for goes to memchr; a letter under folding has two and
  // takes the general path.
  if (m == 1 && !(fold && needle[0] >= 'A' && needle[0] <= 'Z')) {
    const void* p = std::memchr(hay, needle[0], count);
    return p == nullptr ? count : static_cast<size_t>(static_cast<const unsigned char*>(p) - hay);
  }
  size_t i = 0;
  const Anchor a(needle[ra], fold), b(needle[rb], fold);
#if defined(__SSE2__)
  if (kHaveAvx2) {
    const size_t at = FindBytesAvx2(hay, count, needle, m, ra, rb, fold, i);
    if (at != count) return at;
  }
  const __m128i va = _mm_set1_epi8(static_cast<char>(a.value));
  const __m128i vb = _mm_set1_epi8(static_cast<char>(b.value));
  const __m128i fa = _mm_set1_epi8(static_cast<char>(a.or_mask));
  const __m128i fb = _mm_set1_epi8(static_cast<char>(b.or_mask));
  for (; i + m - 1 + 16 <= count; i += 16) {
    const __m128i x =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + ra)), fa);
    const __m128i y =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + rb)), fb);
    uint32_t mask = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(y, vb))));
    while (mask != 0) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (SameBytes(hay + at, needle, m, fold)) return at;
      mask &= mask - 1;
    }
  }
#endif
  // Tests the last start positions, too few for a whole vector, one by one; without SSE2 this loop
  // does the entire search.
  for (; i + m <= count; ++i) {
    if (a.Matches(hay[i + ra]) && b.Matches(hay[i + rb]) && SameBytes(hay + i, needle, m, fold)) {
      return i;
    }
  }
  return count;
}

void RareByteOffsets(const std::string& needle, size_t& ra, size_t& rb) {
  ra = rb = 0;
  if (needle.size() >= 2) {
    RareOffsets(reinterpret_cast<const unsigned char*>(needle.data()), needle.size(), ra, rb);
  }
}

std::string PrepareSearchString(const std::string& text, bool case_sense) {
  // The text ends at its first NUL, if it has one, and is then cut to the length limit. That limit
  // matters to SearchPlain too: a carry can be as long as the longest needle and must fit in the
  // room before the block.
  std::string s = CutUtf8(text.substr(0, text.find('\0')), kMaxSearchStringLength);
  if (!case_sense) UpperCaseAscii(reinterpret_cast<unsigned char*>(s.data()), s.size());
  return s;
}

// The main area holds the carry room, one block, and space for the zero written after the data.
// The spare area receives a block read ahead and needs no carry room, because that block is copied
// into place before it is searched.
TMatchBuffer::TMatchBuffer()
    : data_(new unsigned char[kCarryRoom + kReadBufferSize + 2 + kPadding]()),
      spare_(new unsigned char[kReadBufferSize + kPadding]()) {}

void TMatchBuffer::KeepFirstBytes(size_t bytes) {
  // Rounds up to whole blocks, with one as the minimum: 0 bytes reserve one block, and one byte
  // more than a block reserves two. No carry room is needed in front, as the first block has no
  // carry and later ones find theirs at the end of the block before.
  const size_t blocks = std::max<size_t>(1, (bytes + kReadBufferSize - 1) / kReadBufferSize);
  keep_room_ = blocks * kReadBufferSize;
  keep_.reset(new unsigned char[keep_room_ + 2 + kPadding]());
  kept_ = 0;
}

TFileMatcher::TFileMatcher(TMatchSettings settings) : settings_(std::move(settings)) {
  for (const std::string& s : settings_.SearchStrings) {
    // Both lists follow the order of SearchStrings. The uncased copy differs from this one only in
    // its letters; this one, with case as typed, is what the event before a scan receives.
    cut_.push_back(PrepareSearchString(s, true));
    needles_.push_back(PrepareSearchString(s, settings_.CaseSense));
  }
  PrepareModes();
}

// Treats the two ends of the buffer as word bounds, so it suits a text held whole. AcceptedAt is
// the variant for blocks, which looks beyond their edges.
bool TFileMatcher::CheckWordBounds(const unsigned char* buffer, size_t count, size_t len,
                                   size_t pos) const {
  const bool start_ok = pos == 0 || settings_.DelimitersBefore.test(buffer[pos - 1]);
  const bool end_ok = pos + len == count || settings_.DelimitersAfter.test(buffer[pos + len]);
  switch (settings_.SearchStringType) {
    case sst_Prefix:
      return start_ok;
    case sst_Suffix:
      return end_ok;
    case sst_Word:
      return start_ok && end_ok;
    case sst_Normal:
      break;
  }
  return true;
}

bool TFileMatcher::AcceptedAt(const unsigned char* buffer, size_t count, size_t at, size_t m,
                              const TBufferContext& context) const {
  const TStringSearchType type = settings_.SearchStringType;
  const bool fold = !settings_.CaseSense;
  // The delimiter sets are asked about the folded neighbour: without case sense an 'x' beside the
  // word is looked up as 'X'.
  auto neighbour = [fold](unsigned char c) -> size_t { return fold ? Fold(c) : c; };
  if (type == sst_Prefix || type == sst_Word) {
    // At the start of a buffer the neighbour is the byte remembered from the text before it; a
    // negative value means there is none, which counts as a bound.
    const bool ok =
        at == 0 ? (context.prev_byte < 0 || settings_.DelimitersBefore.test(neighbour(
                                                static_cast<unsigned char>(context.prev_byte))))
                : settings_.DelimitersBefore.test(neighbour(buffer[at - 1]));
    if (!ok) return false;
  }
  if (type == sst_Suffix || type == sst_Word) {
    // At the end of a buffer the next byte is unknown, so the word is accepted only if the file
    // ends there. Otherwise it is refused for now, and the carry brings it back with the following
    // block.
    return at + m == count ? context.AtFileEnd()
                           : settings_.DelimitersAfter.test(neighbour(buffer[at + m]));
  }
  return true;
}

bool TFileMatcher::FindAccepted(const unsigned char* buffer, size_t count,
                                const std::string& needle, const TBufferContext& context) const {
  const size_t m = needle.size();
  if (m == 0) return false;
  const auto* n = reinterpret_cast<const unsigned char*>(needle.data());
  size_t ra = 0, rb = 0;
  RareByteOffsets(needle, ra, rb);
  // Without case sense the text is compared as if upper-cased, neighbours included.
  const bool fold = !settings_.CaseSense;
  size_t pos = 0;
  while (pos + m <= count) {
    const size_t off = FindBytesAt(buffer + pos, count - pos, n, m, ra, rb, fold);
    // The search covers only the rest of the buffer, so "not found" is the length of that rest and
    // not count.
    if (off == count - pos) return false;
    const size_t at = pos + off;
    if (AcceptedAt(buffer, count, at, m, context)) return true;
    // The search goes on after the end of the rejected occurrence.
    pos = at + m;
  }
  return false;
}

// Counts occurrences that do not overlap: "aa" occurs twice in "aaaa". Here skip is the number of
// leading bytes already searched with the previous block.
int64_t TFileMatcher::CountAccepted(const unsigned char* buffer, size_t count,
                                    const std::string& needle, const TBufferContext& context,
                                    size_t skip) const {
  const size_t m = needle.size();
  if (m == 0) return 0;
  const auto* n = reinterpret_cast<const unsigned char*>(needle.data());
  size_t ra = 0, rb = 0;
  RareByteOffsets(needle, ra, rb);
  const bool fold = !settings_.CaseSense;
  int64_t counted = 0;
  // An occurrence that ends within the carry was counted with the block before, except one
  // that ended that block: it is counted with the bytes that follow it.
  size_t pos = skip >= m ? skip - m : 0;
  // With 10 carried bytes and a needle of 4 the search starts at 6. An occurrence there ends
  // exactly with the carry and was put off last time; earlier ones were already dealt with.
  while (pos + m <= count) {
    const size_t off = FindBytesAt(buffer + pos, count - pos, n, m, ra, rb, fold);
    if (off == count - pos) break;
    const size_t at = pos + off;
    pos = at + m;
    // An occurrence touching the end waits for the next block unless the file ends here. Counting
    // it now as well would count it twice.
    if (at + m == count && !context.AtFileEnd()) break;
    if (AcceptedAt(buffer, count, at, m, context)) ++counted;
  }
  return counted;
}

namespace {

// The lazy look at the next block that tells whether a buffer's end is the file's end.
struct PeekState {
  FileReader* reader;
  unsigned char* spare;
  ssize_t peeked = -2;  // -2: not read yet, -1: the read failed
};

// Reads the next block into the spare area at most once per buffer, and only when a hit touches
// the buffer's end. SearchPlain then uses that block instead of reading again. A failed read
// answers false here and is reported by SearchPlain.
bool PeekAtFileEnd(void* arg) {
  auto* peek = static_cast<PeekState*>(arg);
  if (peek->peeked == -2) {
    if (peek->reader->at_eof) return true;
    peek->peeked = peek->reader->ReadFull(peek->spare, kReadBufferSize);
  }
  return peek->peeked == 0;
}

}  // namespace

int32_t TFileMatcher::SearchFile(const std::string& path, TMatchBuffer& buffer,
                                 const std::atomic<bool>* cancel,
                                 const TBeforeBufferScanEvent* before,
                                 const TAfterBufferScanEvent* after) const {
  try {
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the type check
    // below is reached. O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return kReadFailure;
    FdCloser closer(fd);
    // Only regular files are read: a FIFO or device never blocks the scan.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return kReadFailure;
    return SearchOpenFile(fd, path, buffer, cancel, before, after, st.st_size);
  } catch (...) {
    return kOtherFailure;
  }
}

int32_t TFileMatcher::SearchOpenFile(int fd, const std::string& path, TMatchBuffer& buffer,
                                     const std::atomic<bool>* cancel,
                                     const TBeforeBufferScanEvent* before,
                                     const TAfterBufferScanEvent* after, int64_t known_size,
                                     int64_t* hits) const {
  // Cleared before the paths divide, so bytes kept from an earlier file are not taken for this
  // one's.
  buffer.kept_ = 0;
  if (modes_) {
    // Tells the caller that no count was made, as opposed to a count of zero.
    if (hits != nullptr) *hits = -1;
    return SearchModes(fd, path, buffer, cancel, before, after, known_size);
  }
  if (hits != nullptr) *hits = 0;
  const bool with_events = (before != nullptr && *before) || (after != nullptr && *after);
  // Counting and events rule the shortcut out: a second pass over the file would report the same
  // blocks to the handlers twice, and a count needs every string.
  if (settings_.SearchType == st_And && needles_.size() > 1 && hits == nullptr && !with_events) {
    // A file without the first string cannot hold them all: it is searched for that one
    // alone first (one pass instead of one for each string), and only a file that holds it
    // is searched again, from its start, for all of them.
    FileReader first{fd, known_size};
    const int32_t result = SearchPlain(first, path, buffer, cancel, before, after, hits, true);
    if (result != kMatch) return result;
    // Both passes read through the same descriptor, so its position must go back to the start.
    if (::lseek(fd, 0, SEEK_SET) != 0) return kReadFailure;
    FileReader again{fd, first.known_size};
    return SearchPlain(again, path, buffer, cancel, before, after, hits, false);
  }
  FileReader reader{fd, known_size};
  return SearchPlain(reader, path, buffer, cancel, before, after, hits, false);
}

int32_t TFileMatcher::SearchPlain(FileReader& reader, const std::string& path, TMatchBuffer& buffer,
                                  const std::atomic<bool>* cancel,
                                  const TBeforeBufferScanEvent* before,
                                  const TAfterBufferScanEvent* after, int64_t* hits,
                                  bool first_only) const {
  // The event handlers run inside this block, so an exception from one of them ends the file with
  // kOtherFailure and does not reach the caller.
  try {
    // With one string, st_Or stops at the first hit, which is all the first pass has to find out.
    const TSearchType search_type = first_only ? st_Or : settings_.SearchType;
    const size_t strings = first_only ? 1 : needles_.size();
    // Which strings are found (under st_And), by their place in the list.
    unsigned char small_found[16] = {};
    std::vector<unsigned char> large_found(strings > 16 ? strings : 0, 0);
    unsigned char* const found = strings > 16 ? large_found.data() : small_found;
    // Counts places in the list, not distinct texts: a string listed twice has to be found at both
    // places, which happens in the same block.
    size_t outstanding = strings;

    const bool with_events = (before != nullptr && *before) || (after != nullptr && *after);
    // Blocks are read one after the other into the room that keeps them while it lasts (the
    // carry is then in place before each), then into the one block.
    unsigned char* const home = buffer.data() + kCarryRoom;
    // Kept blocks must hold the bytes as read, whereas a search with events may upper-case its
    // block in place; so nothing is kept then.
    unsigned char* const keep = with_events ? nullptr : buffer.keep_.get();
    unsigned char* block = keep != nullptr ? keep : home;
    buffer.kept_ = 0;
    ssize_t got = reader.ReadFull(block, kReadBufferSize);
    if (got < 0) return kReadFailure;
    if (block == keep) buffer.kept_ = static_cast<size_t>(got);
    unsigned char* sb = block;
    size_t len = static_cast<size_t>(got);
    size_t fresh = len;  // bytes of this buffer not yet case-folded
    // The event handlers receive the buffer as a plain character pointer without a length, so it
    // is closed with a zero.
    sb[len] = 0;
    PeekState peek{&reader, buffer.spare()};
    TBufferContext context;
    context.at_file_end = &PeekAtFileEnd;
    context.at_file_end_arg = &peek;
    int32_t read_count = 1;
    int32_t result = kNoMatch;
    bool decided = false;
    size_t carried = 0;  // bytes at the start of the buffer searched with the block before

    // An empty file never enters the loop: it has no match, or does match under st_Not.
    while (len > 0) {
      // Cancelling returns at once with kNoMatch, under st_Not as well, since the reversal at the
      // end is skipped.
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return kNoMatch;
      if (hits != nullptr) {
        for (size_t i = 0; i < strings; ++i) {
          *hits += CountAccepted(sb, len, needles_[i], context, carried);
        }
      }
      for (size_t i = 0; i < strings; ++i) {
        if (search_type == st_And && found[i]) continue;
        if (before != nullptr && *before) {
          (*before)(path, cut_[i].c_str(), reinterpret_cast<const char*>(sb), read_count,
                    settings_.CaseSense);
        }
        // The events show the block upper-cased as it is searched; without them the search
        // compares case-folded and leaves the bytes as read.
        if (with_events && !settings_.CaseSense && fresh > 0) {
          // The carried bytes were upper-cased with the block before, so only the new ones are
          // left; clearing fresh spares the following strings the work.
          UpperCaseAscii(sb + len - fresh, fresh);
          fresh = 0;
        }
        const bool hit = FindAccepted(sb, len, needles_[i], context);
        if (after != nullptr && *after) {
          (*after)(path, needles_[i].c_str(), reinterpret_cast<const char*>(sb), read_count,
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
      if (search_type == st_And && outstanding == 0) {
        decided = true;
        result = kMatch;
      }
      // Counting reads on to the end; the verdict stays the one reached first.
      if (decided && hits == nullptr) break;

      size_t carry = 0;
      for (size_t i = 0; i < strings; ++i) {
        // The carry is as long as the longest string still needed, one byte more than a split
        // occurrence requires. For a needle of 5 it holds 5 bytes, so a word ending exactly at the
        // block's end can be judged again with its next byte.
        if ((!found[i] || hits != nullptr) && needles_[i].size() > carry) {
          carry = needles_[i].size();
        }
      }
      if (carry > len) carry = len;
      // Remembers the byte just before the carry, for a word that starts the next buffer. When the
      // whole buffer is carried, its start does not move and the earlier value still holds.
      if (carry < len) context.prev_byte = sb[len - carry - 1];
      // In the keeping room the blocks lie end to end, so the carry is already in front of the
      // next one. When no whole block fits any more, reading moves to the home block and stays
      // there.
      if (block != home && buffer.kept_ + kReadBufferSize <= buffer.keep_room_) {
        block = keep + buffer.kept_;
      } else {
        block = home;
        // Must come before the next block is stored, which may overwrite these bytes. Source and
        // target can overlap when the buffer is short, hence memmove.
        std::memmove(block - carry, sb + len - carry, carry);
      }

      if (peek.peeked != -2) {
        if (peek.peeked < 0) return kReadFailure;
        got = peek.peeked;
        // The block read ahead is consumed here, and the reset to -2 allows a new look for the
        // next buffer.
        std::memcpy(block, buffer.spare(), static_cast<size_t>(got));
        peek.peeked = -2;
      } else {
        got = reader.ReadFull(block, kReadBufferSize);
        if (got < 0) return kReadFailure;
      }
      if (block != home) buffer.kept_ += static_cast<size_t>(got);
      if (got == 0) break;
      sb = block - carry;
      carried = carry;
      // With a carry of 5 and 100 new bytes, the buffer has 105 bytes, of which 100 are fresh and
      // the first 5 were searched before.
      len = carry + static_cast<size_t>(got);
      fresh = static_cast<size_t>(got);
      sb[len] = 0;
      ++read_count;
    }
    // Under st_Not the loop looks for any of the strings just as st_Or does, and a hit is turned
    // into a refusal only here.
    if (search_type == st_Not) result = decided ? kNoMatch : kMatch;
    return result;
  } catch (const std::bad_alloc&) {
    return kOtherFailure;
  } catch (...) {
    return kOtherFailure;
  }
}

}  // namespace tevra
