/*
 * Strips HTML markup from a document that arrives in blocks and leaves the text a reader sees,
 * with runs of blanks joined into one. Feed is a state machine whose place in a tag, comment,
 * script or character reference lives in members, so a block may end anywhere. CopyTextRun and
 * WholeTag are the quick ways for plain text and for tags within one block; byte-wise states take
 * the rest. Removed markup marks the next written byte in `edges`, and a line-breaking tag also
 * yields a blank. Blocks must come in order, the final one with `last` set.
 */
#include "search/visible_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "search/char_forms.h"

namespace tevra {
namespace {

// 0: a byte of text, 1: a blank, 2: "<", 3: "&".
struct TextClass {
  unsigned char of[256] = {};
  TextClass() {
    for (unsigned char c : {' ', '\t', '\n', '\f', '\r'}) of[c] = 1;
    of[static_cast<unsigned char>('<')] = 2;
    of[static_cast<unsigned char>('&')] = 3;
  }
};
const TextClass kTextClass;

// Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 0x61. '@' gives 0x60 and '['
// gives 0x7B, both just outside the letters, and bytes from 0x80 up stay above 'z'.
bool IsAlpha(unsigned char c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

bool IsAlnum(unsigned char c) {
  return IsAlpha(c) || (c >= '0' && c <= '9');
}

char Lower(unsigned char c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
}

// Stands in a name length for a name that did not fit its buffer; such a tag is treated as
// unknown.
constexpr uint8_t kLongName = 255;

// The length of the run of text at `in` that needs no decisions: up to the next "<", "&", or
// blank followed by another blank. `in[0]` is no blank. Copies the run to `out` with each
// (single) blank as a blank; `out` may receive up to 16 bytes beyond the run.
#if defined(__SSE2__)
__attribute__((target("avx2"))) size_t CopyTextRunAvx2(const unsigned char* in, size_t count,
                                                       unsigned char* out) {
  const __m256i lt = _mm256_set1_epi8('<'), amp = _mm256_set1_epi8('&'), sp = _mm256_set1_epi8(' ');
  const __m256i tab = _mm256_set1_epi8('\t'), lf = _mm256_set1_epi8('\n'),
                cr = _mm256_set1_epi8('\r'), ff = _mm256_set1_epi8('\f');
  // A lambda does not take over the target of the function around it, so it carries its own.
  auto other_blank = [&](__m256i v) __attribute__((target("avx2"))) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, tab), _mm256_cmpeq_epi8(v, lf)),
                           _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, ff)));
  };
  size_t j = 0;
  // 33 bytes, since `next` reads one byte past the 32 of `v`.
  while (j + 33 <= count) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + j));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + j + 1));
    const __m256i next_blank = _mm256_or_si256(other_blank(next), _mm256_cmpeq_epi8(next, sp));
    const __m256i other = other_blank(v);
    const __m256i blank = _mm256_or_si256(other, _mm256_cmpeq_epi8(v, sp));
    const __m256i stop =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, lt), _mm256_cmpeq_epi8(v, amp)),
                        _mm256_and_si256(blank, next_blank));
    const __m256i shown =
        _mm256_or_si256(_mm256_andnot_si256(other, v), _mm256_and_si256(other, sp));
    // The whole block is stored before the stop is known. Bytes after the run are leftovers that
    // later output overwrites or the returned length excludes; the loop condition keeps the store
    // within `count` bytes of `out`.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), shown);
    const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(stop));
    // The lowest set bit is the first stopping byte: for a block that starts with "abc<" it is bit
    // 3, giving j + 3.
    if (mask != 0) return j + static_cast<size_t>(__builtin_ctz(mask));
    j += 32;
  }
  return j;
}

// Tested at run time, so that the AVX2 routine is entered only on a processor that has it.
const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

size_t CopyTextRun(const unsigned char* in, size_t count, unsigned char* out) {
  size_t j = 0;
#if defined(__SSE2__)
  if (kHaveAvx2) {
    j = CopyTextRunAvx2(in, count, out);
    // With 33 or more bytes left, the vector loop can only have ended at a stop. With fewer, j may
    // be a stop or the end of the last full block; going on is right in both cases, as the loops
    // below halt at once on a stop.
    if (j + 33 <= count) return j;
  }
  const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), sp = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  const __m128i ff = _mm_set1_epi8('\f');
  auto other_blank = [&](__m128i v) {
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)),
                        _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, ff)));
  };
  while (j + 17 <= count) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j + 1));
    const __m128i next_blank = _mm_or_si128(other_blank(next), _mm_cmpeq_epi8(next, sp));
    const __m128i other = other_blank(v);
    const __m128i blank = _mm_or_si128(other, _mm_cmpeq_epi8(v, sp));
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)),
                                      _mm_and_si128(blank, next_blank));
    // Tabs and line breaks become blanks: (v & ~other) | (sp & other).
    const __m128i shown = _mm_or_si128(_mm_andnot_si128(other, v), _mm_and_si128(other, sp));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), shown);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (mask != 0) return j + static_cast<size_t>(__builtin_ctz(mask));
    j += 16;
  }
#endif
  // Handles the rest that is too short for a vector. A blank in the last byte ends the run,
  // because its successor is not known here; Feed then writes it through blank().
  for (; j < count; ++j) {
    const unsigned char c = in[j];
    const unsigned char k = kTextClass.of[c];
    if (k == 0) {
      out[j] = c;
    } else if (k == 1 && j + 1 < count && kTextClass.of[in[j + 1]] != 1) {
      out[j] = ' ';
    } else {
      break;
    }
  }
  return j;
}

}  // namespace

namespace {

// Must stay sorted: names longer than 8 bytes, such as "blockquote", are found by binary search.
// The names are in lower case, so a caller has to fold its name first.
constexpr std::string_view kLineBreakingTags[] = {
    "address",    "article", "aside",  "blockquote", "body",    "br",       "caption",
    "center",     "dd",      "dir",    "div",        "dl",      "dt",       "fieldset",
    "figcaption", "figure",  "footer", "form",       "frame",   "frameset", "h1",
    "h2",         "h3",      "h4",     "h5",         "h6",      "head",     "header",
    "hr",         "html",    "legend", "li",         "main",    "menu",     "nav",
    "ol",         "option",  "p",      "pre",        "section", "table",    "tbody",
    "td",         "tfoot",   "th",     "thead",      "title",   "tr",       "ul"};

// A name of up to 8 bytes as one number, for comparing names without calls.
uint64_t NameKey(const char* name, size_t len) {
  // The first byte ends up highest: "br" gives 0x6272. More than 8 bytes would push the first ones
  // out, so callers check the length.
  uint64_t key = 0;
  for (size_t i = 0; i < len; ++i) key = key << 8 | static_cast<unsigned char>(name[i]);
  return key;
}

// The line-breaking names of up to 8 bytes in a small open hash table (0 marks a free slot).
struct TagKeys {
  static constexpr size_t kSlots = 256;
  uint64_t line_breaking[kSlots] = {};
  uint64_t script = NameKey("script", 6);
  uint64_t style = NameKey("style", 5);
  // The shift leaves the top 8 bits, 0 to 255, which matches kSlots; the two have to change
  // together.
  static size_t Slot(uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> 56; }
  TagKeys() {
    for (std::string_view t : kLineBreakingTags) {
      if (t.size() > 8) continue;
      const uint64_t key = NameKey(t.data(), t.size());
      size_t s = Slot(key);
      while (line_breaking[s] != 0) s = (s + 1) % kSlots;
      line_breaking[s] = key;
    }
  }
  // Probing ends at the key or at a free slot, which exists because the names are far fewer than
  // the slots. The key must not be 0, as a free slot would then compare equal; IsLineBreakingTag
  // turns the empty name away for that.
  bool Has(uint64_t key) const {
    for (size_t s = Slot(key);; s = (s + 1) % kSlots) {
      if (line_breaking[s] == key) return true;
      if (line_breaking[s] == 0) return false;
    }
  }
};
const TagKeys kTagKeys;

}  // namespace

bool IsLineBreakingTag(const char* name, size_t len) {
  if (len > 8) {
    return std::binary_search(std::begin(kLineBreakingTags), std::end(kLineBreakingTags),
                              std::string_view(name, len));
  }
  return len > 0 && kTagKeys.Has(NameKey(name, len));
}

// Reads a tag that starts at in[i] and ends in this block, and returns the index after its ">".
// Returns 0, which no finished tag can give, when the block ends too soon or no tag name follows,
// as for a comment or "a < b". The members are set only on success, so Feed can then reread the
// same bytes state by state.
size_t TVisibleText::WholeTag(const unsigned char* in, size_t i, size_t count) {
  size_t j = i + 1;
  bool end = false;
  if (j < count && in[j] == '/') {
    end = true;
    ++j;
  }
  if (j >= count || !IsAlpha(in[j])) return 0;
  uint8_t len = 0;
  char name[sizeof name_];
  while (j < count && !IsHtmlBlank(in[j]) && in[j] != '/' && in[j] != '>') {
    if (len != kLongName) {
      if (len < sizeof name) {
        name[len++] = Lower(in[j]);
      } else {
        len = kLongName;
      }
    }
    ++j;
  }
  while (j < count) {
    const unsigned char c = in[j];
    if (c == '>') {
      std::memcpy(name_, name, len == kLongName ? 0 : len);
      name_len_ = len;
      end_tag_ = end;
      return j + 1;
    }
    ++j;
    // A quoted value after "=" is jumped over as a whole, so the ">" in title="a>b" does not end
    // the tag.
    if (c == '=') {
      while (j < count && IsHtmlBlank(in[j])) ++j;
      if (j < count && (in[j] == '"' || in[j] == '\'')) {
        const void* q = std::memchr(in + j + 1, in[j], count - j - 1);
        if (q == nullptr) return 0;
        j = static_cast<size_t>(static_cast<const unsigned char*>(q) - in) + 1;
      }
    }
  }
  return 0;
}

// Returns the number of bytes written to `out`. It can exceed `count`, since a reference begun in
// an earlier block may be written now. `edges` receives ones at the first byte written after
// markup and is never given zeros. For "a<b>c" the output is "ac" with the edge at "c"; for
// "a<p>b" it is "a b" with the edge at the blank.
size_t TVisibleText::Feed(const unsigned char* in, size_t count, bool last, unsigned char* out,
                          unsigned char* edges) {
  size_t o = 0;
  size_t i = 0;
  auto emit = [&](unsigned char c) {
    if (pending_edge_) {
      edges[o] = 1;
      pending_edge_ = false;
    }
    out[o++] = c;
    last_blank_ = false;
  };
  // Blanks join across markup and blocks. When nothing is written the edge stays pending: in "a
  // <b> c" it lands on "c".
  auto blank = [&] {
    if (last_blank_) return;
    if (pending_edge_) {
      edges[o] = 1;
      pending_edge_ = false;
    }
    out[o++] = ' ';
    last_blank_ = true;
  };
  auto emit_ref_as_text = [&] {
    for (uint8_t k = 0; k < ref_len_; ++k) emit(ref_[k]);
    ref_len_ = 0;
  };
  // Runs once name_, name_len_ and end_tag_ describe a complete tag. An opening script or style
  // keeps its name in raw_name_, because only the same name can end the raw text. A name over 8
  // bytes gets key 0, which equals neither.
  auto end_tag = [&] {
    pending_edge_ = true;
    const bool known = name_len_ != kLongName;
    const uint64_t key = known && name_len_ <= 8 ? NameKey(name_, name_len_) : 0;
    if (!end_tag_ && (key == kTagKeys.script || key == kTagKeys.style)) {
      std::memcpy(raw_name_, name_, name_len_);
      raw_len_ = name_len_;
      state_ = kRawText;
      return;
    }
    if (known && IsLineBreakingTag(name_, name_len_)) blank();
    state_ = kText;
  };

  while (i < count) {
    const unsigned char c = in[i];
    switch (state_) {
      case kText: {
        const unsigned char k = kTextClass.of[c];
        if (k == 0) {
          if (pending_edge_) {
            edges[o] = 1;
            pending_edge_ = false;
          }
          // Moves at least one byte, because c is plain text, so out[o - 1] below exists.
          const size_t run = CopyTextRun(in + i, count - i, out + o);
          o += run;
          i += run;
          last_blank_ = out[o - 1] == ' ';
        } else if (k == 1) {
          blank();
          ++i;
          while (i < count && kTextClass.of[in[i]] == 1) ++i;
        } else if (k == 2) {
          // Most tags lie whole within the block: read them here in one go.
          const size_t end = WholeTag(in, i, count);
          if (end != 0) {
            end_tag();
            i = end;
          } else {
            state_ = kLt;
            ++i;
          }
        } else {
          state_ = kRef;
          ref_[0] = '&';
          ref_len_ = 1;
          ++i;
        }
        break;
      }
      case kLt:
        if (IsAlpha(c)) {
          state_ = kTagName;
          end_tag_ = false;
          name_[0] = Lower(c);
          name_len_ = 1;
          ++i;
        } else if (c == '/') {
          state_ = kLtSlash;
          ++i;
        } else if (c == '!') {
          state_ = kLtBang;
          ++i;
        } else if (c == '?') {
          state_ = kDecl;
          ++i;
        } else {
          // The "<" was text after all; c is not consumed and is read again as text.
          state_ = kText;
          emit('<');
        }
        break;
      case kLtSlash:
        if (IsAlpha(c)) {
          state_ = kTagName;
          end_tag_ = true;
          name_[0] = Lower(c);
          name_len_ = 1;
        } else if (c == '>') {
          pending_edge_ = true;
          state_ = kText;
        } else {
          state_ = kDecl;
        }
        ++i;
        break;
      case kLtBang:
        if (c == '-') {
          state_ = kLtBangDash;
          ++i;
        } else {
          state_ = kDecl;
        }
        break;
      case kLtBangDash:
        if (c == '-') {
          state_ = kComment;
          // The opening dashes count towards the closing pair, so "<!-->" is a complete comment.
          dashes_ = 2;
          ++i;
        } else {
          state_ = kDecl;
        }
        break;
      case kDecl: {
        const void* gt = std::memchr(in + i, '>', count - i);
        if (gt == nullptr) {
          i = count;
        } else {
          pending_edge_ = true;
          state_ = kText;
          i = static_cast<size_t>(static_cast<const unsigned char*>(gt) - in) + 1;
        }
        break;
      }
      case kComment: {
        const void* gt = std::memchr(in + i, '>', count - i);
        const size_t end =
            gt == nullptr ? count : static_cast<size_t>(static_cast<const unsigned char*>(gt) - in);
        size_t d = 0;
        while (d < end - i && in[end - 1 - d] == '-') ++d;
        // `d` counts the dashes right before `end`. If the stretch is nothing but dashes, it
        // continues those already counted: a block ending in "x-" and one starting with "->" give
        // 1 + 1 = 2, and the comment closes. Otherwise only `d` counts. Two are enough, hence the
        // cap.
        if (d == end - i) {
          dashes_ = static_cast<uint8_t>(dashes_ + d >= 2 ? 2 : dashes_ + d);
        } else {
          dashes_ = static_cast<uint8_t>(d >= 2 ? 2 : d);
        }
        if (gt == nullptr) {
          i = count;
        } else if (dashes_ >= 2) {
          pending_edge_ = true;
          state_ = kText;
          i = end + 1;
        } else {
          dashes_ = 0;
          i = end + 1;
        }
        break;
      }
      case kTagName:
        if (IsHtmlBlank(c) || c == '/') {
          state_ = kTag;
        } else if (c == '>') {
          end_tag();
        } else if (name_len_ != kLongName) {
          if (name_len_ < sizeof name_) {
            name_[name_len_++] = Lower(c);
          } else {
            name_len_ = kLongName;
          }
        }
        ++i;
        break;
      case kTag: {
        size_t j = i;
        while (j < count && in[j] != '>' && in[j] != '=') ++j;
        if (j == count) {
          i = count;
        } else {
          if (in[j] == '>') {
            end_tag();
          } else {
            state_ = kTagAfterEq;
          }
          i = j + 1;
        }
        break;
      }
      case kTagAfterEq:
        if (IsHtmlBlank(c)) {
          ++i;
        } else if (c == '"' || c == '\'') {
          quote_ = c;
          state_ = kTagQuoted;
          ++i;
        } else if (c == '>') {
          end_tag();
          ++i;
        } else {
          state_ = kTag;
        }
        break;
      case kTagQuoted: {
        const void* q = std::memchr(in + i, quote_, count - i);
        if (q == nullptr) {
          i = count;
        } else {
          state_ = kTag;
          i = static_cast<size_t>(static_cast<const unsigned char*>(q) - in) + 1;
        }
        break;
      }
      case kRawText: {
        const void* lt = std::memchr(in + i, '<', count - i);
        if (lt == nullptr) {
          i = count;
        } else {
          state_ = kRawLt;
          i = static_cast<size_t>(static_cast<const unsigned char*>(lt) - in) + 1;
        }
        break;
      }
      case kRawLt:
        if (c == '/') {
          state_ = kRawLtSlash;
          raw_match_ = 0;
          ++i;
        } else {
          // c stays unread, so in "<</script>" the second "<" can still begin the end tag.
          state_ = kRawText;
        }
        break;
      case kRawLtSlash:
        if (Lower(c) == raw_name_[raw_match_]) {
          ++i;
          if (++raw_match_ == raw_len_) state_ = kRawNameEnd;
        } else {
          state_ = kRawText;
        }
        break;
      case kRawNameEnd:
        // The name must end here: "</scripts>" does not close a script. c is left to kTagName,
        // which goes on with the end tag from there.
        if (IsHtmlBlank(c) || c == '/' || c == '>') {
          std::memcpy(name_, raw_name_, raw_len_);
          name_len_ = raw_len_;
          end_tag_ = true;
          state_ = kTagName;
        } else {
          state_ = kRawText;
        }
        break;
      case kRef:
        if (c == ';') {
          ref_[ref_len_++] = ';';
          char32_t cp = 0;
          // A reference is replaced only when it decodes in full, up to its ";"; otherwise its
          // bytes appear as written.
          if (DecodeCharRef(ref_, ref_len_, cp) == ref_len_) {
            ref_len_ = 0;
            // A no-break space (0xA0) or a reference to a blank joins neighbouring blanks like a
            // literal one.
            if (cp == 0xA0 || (cp < 0x80 && IsHtmlBlank(static_cast<unsigned char>(cp)))) {
              blank();
            } else {
              unsigned char bytes[4];
              const size_t n = EncodeUtf8(cp, bytes);
              for (size_t k = 0; k < n; ++k) emit(bytes[k]);
            }
          } else {
            emit_ref_as_text();
          }
          state_ = kText;
          ++i;
        } else if ((IsAlnum(c) || (c == '#' && ref_len_ == 1)) && ref_len_ < 11) {
          // At most 11 bytes are gathered, which makes the ";" the twelfth at the latest. A "#" is
          // taken only right after the "&".
          ref_[ref_len_++] = c;
          ++i;
        } else {
          // In "AT&T and" the blank ends the candidate: "&T" is written as text, and the blank is
          // then read in kText.
          emit_ref_as_text();
          state_ = kText;
        }
        break;
    }
  }
  // Writes what was held back as possible markup. An unfinished tag, comment or script stays
  // dropped. state_ returns to kText, while last_blank_ and pending_edge_ keep their values.
  if (last) {
    if (state_ == kLt) {
      emit('<');
    } else if (state_ == kLtSlash) {
      emit('<');
      emit('/');
    } else if (state_ == kRef) {
      emit_ref_as_text();
    }
    state_ = kText;
  }
  return o;
}

}  // namespace tevra
