#include "search/document_summary.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/regular_file.h"
#include "core/routines.h"
#include "core/text_codec.h"

namespace tevra {
namespace {

constexpr int kPieceCount = 6;
constexpr int kPieceCharacters = 200;
// The first block covers the 4096 bytes in which a charset is declared; most documents give
// their 1200 characters from it.
constexpr size_t kReadBlock = 4096;
// A title is looked for in this many bytes of the document's beginning.
constexpr size_t kTitleReach = 4096;
// Bytes of text read to find a hit for the summary around it: first 8 KB, then these, and at
// most a megabyte.
constexpr size_t kAroundFirstReach = 64 * 1024;
constexpr size_t kAroundReach = 1024 * 1024;

// Trailing bytes of `bytes` that begin a UTF-8 sequence the block boundary cut short.
size_t IncompleteUtf8Tail(std::string_view bytes) {
  const size_t n = bytes.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[n - back]);
    if ((byte & 0xC0) == 0x80) continue;  // continuation byte: look further back
    const size_t length = Utf8SequenceLength(byte);
    return length > back ? back : 0;
  }
  return 0;
}

bool IsUtf8Charset(const std::string& charset) {
  return charset == "utf-8" || charset == "utf8";
}

// Carriage returns and line feeds in `data` become blanks, sixteen bytes at a time where the
// processor allows.
void BlankLineBreaks(char* data, size_t n) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), blank = _mm_set1_epi8(' ');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
    if (_mm_movemask_epi8(breaks) == 0) continue;
    const __m128i blanked = _mm_or_si128(_mm_andnot_si128(breaks, v), _mm_and_si128(breaks, blank));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i), blanked);
  }
#endif
  for (; i < n; ++i) {
    if (data[i] == '\r' || data[i] == '\n') data[i] = ' ';
  }
}

// Yields the characters of a document, decoded to UTF-8, one at a time. The decoding is
// chosen on the first block: the declared charset, else UTF-8 when the block is valid UTF-8,
// else Windows-1252; a later block that is not valid UTF-8 falls back to Windows-1252.
class TDocumentReader {
 public:
  explicit TDocumentReader(const std::string& path)
      : fd_(OpenRegularFile(path)), open_error_(fd_ < 0 ? errno : 0), owned_(true) {}
  // Reads an open file from its first byte on, by position, leaving its offset alone; the bytes
  // of `head`, the file's first ones, are taken as they are.
  TDocumentReader(int fd, std::string_view head)
      : fd_(fd), open_error_(0), owned_(false), head_(head) {}
  ~TDocumentReader() {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  TDocumentReader(const TDocumentReader&) = delete;
  TDocumentReader& operator=(const TDocumentReader&) = delete;

  bool Opened() const { return fd_ >= 0; }
  // No file of that name (as opposed to one that cannot be read).
  bool Missing() const { return open_error_ == ENOENT || open_error_ == ENOTDIR; }

  bool AtEnd() { return !Fill(); }

  // Appends the rest of the block being read (whole characters), line breaks as blanks, as in
  // pieces; false when the text has ended.
  bool AppendBlock(std::string& out) {
    if (!Fill()) return false;
    const size_t from = out.size();
    out.append(decoded_, pos_, std::string::npos);
    pos_ = decoded_.size();
    BlankLineBreaks(out.data() + from, out.size() - from);
    return true;
  }

  // Appends characters to `piece` until `max_counted` have been counted or the text ends; a
  // carriage return or line feed adds a blank and is not counted.
  void ReadPiece(std::string& piece, int max_counted) {
    int counted = 0;
    while (counted < max_counted && Fill()) {
      const char* const data = decoded_.data();
      const size_t size = decoded_.size();
      // The characters are counted first and then taken in one piece.
      size_t i = pos_;
      while (i < size && counted < max_counted) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x80) {
          if (c != '\r' && c != '\n') ++counted;
          ++i;
          continue;
        }
        size_t length = Utf8SequenceLength(c);
        if (length == 0 || i + length > size) length = 1;
        ++counted;
        i += length;
      }
      const size_t from = piece.size();
      piece.append(data + pos_, i - pos_);
      for (size_t k = from; k < piece.size(); ++k) {
        if (piece[k] == '\r' || piece[k] == '\n') piece[k] = ' ';
      }
      pos_ = i;
    }
  }

 private:
  // Makes sure a decoded character is waiting; false when none is left.
  bool Fill() {
    while (pos_ >= decoded_.size()) {
      if (finished_) return false;
      decoded_.clear();
      pos_ = 0;
      Decode(ReadBlock());
    }
    return true;
  }

  std::string ReadBlock() {
    if (static_cast<size_t>(offset_) + kReadBlock <= head_.size()) {
      std::string block(head_.substr(static_cast<size_t>(offset_), kReadBlock));
      offset_ += static_cast<off_t>(kReadBlock);
      return block;
    }
    std::string block(kReadBlock, '\0');
    size_t got = 0;
    if (static_cast<size_t>(offset_) < head_.size()) {
      got = head_.size() - static_cast<size_t>(offset_);
      std::memcpy(block.data(), head_.data() + offset_, got);
      offset_ += static_cast<off_t>(got);
    }
    while (fd_ >= 0 && got < block.size()) {
      const ssize_t n = ::pread(fd_, block.data() + got, block.size() - got, offset_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // end of file, or a read error ends the text there
      got += static_cast<size_t>(n);
      offset_ += n;
    }
    if (got < block.size()) finished_ = true;
    block.resize(got);
    return block;
  }

  void Decode(std::string block) {
    if (first_block_) {
      first_block_ = false;
      charset_ = DeclaredCharset(std::string_view(block).substr(0, 4096));
    }
    std::string bytes = carry_.empty() ? std::move(block) : carry_ + block;
    carry_.clear();
    const bool may_be_utf8 = IsUtf8Charset(charset_) || (charset_.empty() && !windows_1252_);
    if (!finished_ && may_be_utf8) {
      const size_t tail = IncompleteUtf8Tail(bytes);
      carry_ = bytes.substr(bytes.size() - tail);
      bytes.resize(bytes.size() - tail);
    }
    if (!charset_.empty()) {
      decoded_ = DecodeToUtf8(bytes, charset_);
      return;
    }
    const bool valid = !windows_1252_ && IsValidUtf8(bytes);
    if (!decided_) {
      decided_ = true;
      windows_1252_ = !valid;
    }
    if (valid) {
      decoded_ = std::move(bytes);
    } else {
      decoded_ = Windows1252ToUtf8(bytes + carry_);
      carry_.clear();
    }
  }

  int fd_;
  int open_error_;
  bool owned_;
  std::string_view head_;
  off_t offset_ = 0;
  std::string charset_;
  std::string carry_;
  std::string decoded_;
  size_t pos_ = 0;
  bool first_block_ = true;
  bool decided_ = false;
  bool windows_1252_ = false;
  bool finished_ = false;
};

// Position of `upper_word` (upper-case ASCII) in `text` from `from` on, without regard to ASCII
// case.
size_t FindNoCase(const std::string& text, std::string_view upper_word, size_t from = 0) {
  if (text.size() < upper_word.size() || from > text.size() - upper_word.size()) {
    return std::string::npos;
  }
  const size_t last = text.size() - upper_word.size();
  // Every word sought begins with "<", which is looked for first.
  size_t i = from;
  while (i <= last) {
    const void* lt = std::memchr(text.data() + i, upper_word[0], last - i + 1);
    if (lt == nullptr) break;
    i = static_cast<size_t>(static_cast<const char*>(lt) - text.data());
    size_t k = 1;
    while (k < upper_word.size()) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
      if (c != static_cast<unsigned char>(upper_word[k])) break;
      ++k;
    }
    if (k == upper_word.size()) return i;
    ++i;
  }
  return std::string::npos;
}

// Whether `text` holds, at `i`, the start tag of the element `upper_name` ("<STYLE"): the
// name is followed by a blank, "/", ">" or the end of the text.
bool StartTagAt(const std::string& text, size_t i, std::string_view upper_name) {
  const size_t after = i + upper_name.size();
  if (after > text.size()) return false;
  for (size_t k = 1; k < upper_name.size(); ++k) {
    auto c = static_cast<unsigned char>(text[i + k]);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c != static_cast<unsigned char>(upper_name[k])) return false;
  }
  if (after == text.size()) return true;
  const char c = text[after];
  return c == ' ' || c == '\t' || c == '/' || c == '>';
}

// Removes the contents of STYLE and SCRIPT elements, start tag included; the end tag stays for
// the tag stripper. An element whose end lies beyond the text is removed to the end.
void RemoveStylesAndScripts(std::string& text) {
  size_t from = 0;
  while (from < text.size()) {
    const auto lt =
        static_cast<const char*>(std::memchr(text.data() + from, '<', text.size() - from));
    if (lt == nullptr) return;
    const size_t i = static_cast<size_t>(lt - text.data());
    std::string_view close;
    if (StartTagAt(text, i, "<STYLE")) {
      close = "</STYLE";
    } else if (StartTagAt(text, i, "<SCRIPT")) {
      close = "</SCRIPT";
    } else {
      from = i + 1;
      continue;
    }
    const size_t end = FindNoCase(text, close, i);
    text.erase(i, end == std::string::npos ? std::string::npos : end - i);
    from = i + 1;
  }
}

// The summary is the tag-free text of the first six pieces of 200 counted characters. The title
// is looked for in the document's first 4096 bytes, wherever its tags fall among the pieces;
// its text is kept out of the summary (its closing tag goes with the other tags).
// The text a reader sees of a document's beginning: title element, styles, scripts and tags
// removed.
std::string VisibleText(std::string text, size_t title_open, size_t title_close) {
  if (title_open < text.size() && title_close != std::string::npos) {
    text.erase(title_open, std::min(title_close, text.size()) - title_open);
  }
  RemoveStylesAndScripts(text);
  bool in_tag = false;
  return StripTags(text, in_tag);
}

std::optional<std::string> AroundFirstVisibleHit(TDocumentReader& reader, std::string& text,
                                                 size_t title_open, size_t title_close,
                                                 const TMatchSettings& rules);

void ReadDocument(TDocumentReader& reader, TDocumentSummary& result,
                  const TSummaryOptions& options) {
  // The document's text from its start, line breaks as blanks: the pieces one after the other.
  // The room is kept for the thread's next document: a text read far would otherwise be mapped
  // and unmapped again for each, which stalls the other threads.
  thread_local std::string room;
  std::string text = std::move(room);
  text.clear();
  struct TGiveBack {
    std::string& text;
    ~TGiveBack() {
      if (text.capacity() <= 2 * kAroundReach) room = std::move(text);
    }
  } give_back{text};
  for (int round = 0; reader.Opened() && round < kPieceCount; ++round) {
    if (reader.AtEnd()) break;
    reader.ReadPiece(text, kPieceCharacters);
  }
  const size_t summary_end = text.size();

  // More of the head is read only when the pieces do not hold a whole title element.
  size_t open = FindNoCase(text, "<TITLE");
  size_t close = std::string::npos;
  while (true) {
    if (open < kTitleReach) close = FindNoCase(text, "</TITLE", open + 7);
    if (close != std::string::npos || text.size() >= kTitleReach || !reader.Opened() ||
        reader.AtEnd()) {
      break;
    }
    const size_t searched = text.size();
    reader.ReadPiece(text, static_cast<int>(kTitleReach - text.size()));
    // A tag may straddle the text read before and the text read now.
    if (open == std::string::npos)
      open = FindNoCase(text, "<TITLE", searched < 6 ? 0 : searched - 6);
  }
  const bool titled = open < kTitleReach && close != std::string::npos && close < kTitleReach;
  // The title starts seven bytes on, just after "<TITLE>"; where a character other than ">"
  // follows "<TITLE" it starts after that whole character, so the title stays UTF-8.
  size_t start = open + 7;
  while (titled && start < close && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
    ++start;
  if (titled && close > start) {
    result.title = CutUtf8(text.substr(start, close - start), kTextLimit);
  }

  const size_t title_open = titled ? open : std::string::npos;
  result.summary = CutUtf8(VisibleText(text.substr(0, summary_end), title_open, close), kTextLimit);
  if (result.title.empty() || static_cast<unsigned char>(result.title[0]) < 0x20) {
    result.title = kNoTitle;
  }
  if (options.keywords == nullptr) return;
  if (result.title != kNoTitle)
    result.title_hit = !FindTextHits(result.title, *options.keywords).empty();
  if (!options.around_hit) return;
  // The text is read on only as far as it takes to find a hit, at most a megabyte.
  std::optional<std::string> around =
      AroundFirstVisibleHit(reader, text, title_open, close, *options.keywords);
  if (around) {
    result.summary = std::move(*around);
    result.marked = true;
  }
}

// Whether `pos` lies inside a tag, or inside a STYLE, SCRIPT or the TITLE element.
bool Hidden(const std::string& text, size_t pos, size_t title_open, size_t title_close) {
  if (title_open != std::string::npos && title_close != std::string::npos && pos >= title_open &&
      pos < title_close) {
    return true;
  }
  const size_t lt = pos == 0 ? std::string::npos : text.rfind('<', pos - 1);
  if (lt == std::string::npos) return false;
  const size_t gt = text.rfind('>', pos - 1);
  if (gt == std::string::npos || gt < lt) return true;
  // The nearest start or end tag of a style sheet or script before the position decides.
  for (size_t q = lt;; --q) {
    q = text.rfind('<', q);
    if (q == std::string::npos) return false;
    if (StartTagAt(text, q, "<STYLE") || StartTagAt(text, q, "<SCRIPT")) return true;
    if (StartTagAt(text, q, "</STYLE") || StartTagAt(text, q, "</SCRIPT")) return false;
    if (q == 0) return false;
  }
}

// Whether `pos` lies inside a tag or a STYLE, SCRIPT or TITLE element, as Hidden tells, for
// positions that only grow: what lies before is looked at once. The decision for a "<" is taken
// only where enough text follows it to tell its name; before such a "<", and for a position
// before one already passed, Hidden itself decides.
class THiddenTracker {
 public:
  THiddenTracker(size_t title_open, size_t title_close)
      : title_open_(title_open), title_close_(title_close) {}

  bool Hidden(const std::string& text, size_t pos) {
    if (pos < scanned_ || !Advance(text, pos)) {
      return tevra::Hidden(text, pos, title_open_, title_close_);
    }
    if (title_open_ != std::string::npos && title_close_ != std::string::npos &&
        pos >= title_open_ && pos < title_close_) {
      return true;
    }
    if (last_lt_ == std::string::npos) return false;
    if (last_gt_ == std::string::npos || last_gt_ < last_lt_) return true;
    return in_style_or_script_;
  }

 private:
  // Takes in the text before `pos`; false when a "<" there cannot be told yet.
  bool Advance(const std::string& text, size_t pos) {
    constexpr size_t kLongestName = 8;  // "</SCRIPT", and the character after it
    const char* const data = text.data();
    const size_t begin = scanned_;
    bool told = true;
    size_t at = scanned_;
    while (at < pos) {
      const void* found = std::memchr(data + at, '<', pos - at);
      if (found == nullptr) break;
      const size_t lt = static_cast<size_t>(static_cast<const char*>(found) - data);
      if (lt + kLongestName >= text.size()) {
        told = false;
        pos = lt;
        break;
      }
      last_lt_ = lt;
      const char next = data[lt + 1];
      if (next == 's' || next == 'S') {
        if (StartTagAt(text, lt, "<STYLE") || StartTagAt(text, lt, "<SCRIPT"))
          in_style_or_script_ = true;
      } else if (next == '/') {
        if (StartTagAt(text, lt, "</STYLE") || StartTagAt(text, lt, "</SCRIPT"))
          in_style_or_script_ = false;
      }
      at = lt + 1;
    }
    // The last ">" of what was taken in.
    if (pos > begin) {
      const void* gt = memrchr(data + begin, '>', pos - begin);
      if (gt != nullptr) last_gt_ = static_cast<size_t>(static_cast<const char*>(gt) - data);
    }
    scanned_ = std::max(scanned_, pos);
    return told;
  }

  size_t title_open_, title_close_;
  size_t scanned_ = 0;  // the text before this has been taken in
  size_t last_lt_ = std::string::npos, last_gt_ = std::string::npos;
  bool in_style_or_script_ = false;  // the last STYLE or SCRIPT tag taken in is a start tag
};

// The summary around the first hit that a reader sees. The text (line breaks as blanks) is read
// in rounds, each ending with the block that reaches 8 KB, 64 KB and a megabyte of it, and each
// round looks at 256 occurrences at most; a round's text is read only as far as its search
// needs, and the summary is the one that the whole round's text would give. Occurrences are found
// in the text as it is and confirmed in the tag-free text around them, so a long document is not
// stripped whole.
class TAroundHitSearch {
 public:
  TAroundHitSearch(TDocumentReader& reader, std::string& text, size_t title_open,
                   size_t title_close, const TMatchSettings& rules)
      : reader_(reader),
        text_(text),
        title_open_(title_open),
        title_close_(title_close),
        rules_(rules),
        hidden_(title_open, title_close) {
    for (const std::string& keyword : rules.SearchStrings) {
      std::string needle = PrepareSearchString(keyword, rules.CaseSense);
      if (needle.empty()) continue;
      longest_ = std::max(longest_, needle.size());
      needles_.push_back({std::move(needle)});
    }
  }

  std::optional<std::string> Run() {
    if (needles_.empty()) return std::nullopt;
    for (const size_t reach : {size_t{8192}, kAroundFirstReach, kAroundReach}) {
      reach_ = reach;
      round_read_ = text_.size() >= reach || !reader_.Opened() || reader_.AtEnd();
      std::optional<std::string> around = Round();
      if (around) return around;
      if (Complete()) return std::nullopt;
    }
    return std::nullopt;
  }

 private:
  struct TNeedle {
    std::string bytes;
    // The first occurrence at or after `lo` lying wholly before `limit`; npos when none.
    size_t lo = std::string::npos, at = std::string::npos, limit = 0;
  };

  // Reads the next block of the round's text; false when the round's text is all read.
  bool ReadMore() {
    if (round_read_) return false;
    if (!reader_.AppendBlock(text_) || text_.size() >= reach_) round_read_ = true;
    return true;
  }

  // Whether the document ends with the round's text (asked only once it is all read).
  bool Complete() {
    while (ReadMore()) {
    }
    return !reader_.Opened() || reader_.AtEnd();
  }

  // The first occurrence of `n` at or after `from` wholly in the text read so far.
  size_t Find(TNeedle& n, size_t from) {
    const size_t size = text_.size();
    if (n.lo != std::string::npos && n.lo <= from) {
      if (n.at != std::string::npos && n.at >= from) return n.at;
      if (n.at == std::string::npos && n.limit == size) return std::string::npos;
    }
    // Nothing begins before `limit - length + 1` that a longer text would add.
    size_t start = from;
    if (n.lo != std::string::npos && n.lo <= from && n.at == std::string::npos &&
        n.limit >= n.bytes.size()) {
      start = std::max(from, n.limit - n.bytes.size() + 1);
    }
    const auto* hay = reinterpret_cast<const unsigned char*>(text_.data());
    size_t at = std::string::npos;
    if (start < size) {
      const size_t off = FindBytes(hay + start, size - start,
                                   reinterpret_cast<const unsigned char*>(n.bytes.data()),
                                   n.bytes.size(), !rules_.CaseSense);
      if (off < size - start) at = start + off;
    }
    n.lo = from;
    n.at = at;
    n.limit = size;
    return at;
  }

  // The first occurrence of any keyword at or after `from` in the round's text, reading on as
  // needed; npos when the round's text holds none.
  size_t NextCandidate(size_t from) {
    while (true) {
      size_t pos = std::string::npos;
      for (TNeedle& n : needles_) pos = std::min(pos, Find(n, from));
      // An occurrence of a longer keyword that the text read so far cuts short could begin
      // earlier.
      if (pos != std::string::npos && (round_read_ || pos + longest_ <= text_.size())) return pos;
      if (pos == std::string::npos && round_read_) return pos;
      ReadMore();
    }
  }

  std::optional<std::string> Round() {
    constexpr size_t kRegion = 2 * kTextLimit + 1024;
    for (int candidates = 0; candidates < 256; ++candidates) {
      const size_t pos = NextCandidate(from_);
      if (pos == std::string::npos) {
        // An occurrence may straddle the end of the text read so far.
        if (!Complete()) {
          const size_t size = text_.size();
          from_ = size > kMaxSearchStringLength ? size - kMaxSearchStringLength : 0;
        }
        return std::nullopt;
      }
      from_ = pos + 1;
      // The region around it, as far as the round's text reaches.
      while (text_.size() < pos + kRegion && ReadMore()) {
      }
      if (hidden_.Hidden(text_, pos)) continue;
      // A region that begins outside a tag: just after one ends.
      size_t start = 0;
      if (pos > kRegion) {
        const size_t gt = text_.rfind('>', pos - kRegion);
        start = gt == std::string::npos ? 0 : gt + 1;
      }
      const size_t end = std::min(text_.size(), pos + kRegion);
      std::string region = text_.substr(start, end - start);
      // The title's text is no part of the page's text.
      if (title_open_ != std::string::npos && title_close_ != std::string::npos &&
          title_open_ < end && title_close_ > start) {
        const size_t cut_from = std::max(title_open_, start) - start;
        region.erase(cut_from, std::min(title_close_, end) - start - cut_from);
      }
      RemoveStylesAndScripts(region);
      bool in_tag = false;
      const std::string visible = StripTags(region, in_tag);
      const bool ends_document = end == text_.size() && round_read_ && Complete();
      std::optional<std::string> around =
          SummaryAroundHit(visible, ends_document, rules_, kTextLimit, start == 0);
      if (around) return around;
    }
    return std::nullopt;
  }

  TDocumentReader& reader_;
  std::string& text_;
  size_t title_open_, title_close_;
  const TMatchSettings& rules_;
  THiddenTracker hidden_;
  std::vector<TNeedle> needles_;
  size_t longest_ = 0;
  size_t reach_ = 0;
  bool round_read_ = false;  // the round's text is all read
  size_t from_ = 0;
};

std::optional<std::string> AroundFirstVisibleHit(TDocumentReader& reader, std::string& text,
                                                 size_t title_open, size_t title_close,
                                                 const TMatchSettings& rules) {
  return TAroundHitSearch(reader, text, title_open, title_close, rules).Run();
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::pair<size_t, size_t>> FindTextHits(std::string_view text,
                                                    const TMatchSettings& rules) {
  std::vector<std::pair<size_t, size_t>> hits;
  const auto* hay = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const bool fold = !rules.CaseSense;
  const bool check_start =
      rules.SearchStringType == sst_Prefix || rules.SearchStringType == sst_Word;
  const bool check_end = rules.SearchStringType == sst_Suffix || rules.SearchStringType == sst_Word;
  for (const std::string& keyword : rules.SearchStrings) {
    const std::string needle = PrepareSearchString(keyword, rules.CaseSense);
    const size_t m = needle.size();
    if (m == 0) continue;
    const auto* pattern = reinterpret_cast<const unsigned char*>(needle.data());
    size_t pos = 0;
    while (pos + m <= n) {
      const size_t off = FindBytes(hay + pos, n - pos, pattern, m, fold);
      if (off == n - pos) break;
      const size_t at = pos + off;
      pos = at + m;
      if (check_start && at > 0 && !rules.DelimitersBefore.test(hay[at - 1])) continue;
      if (check_end && at + m < n && !rules.DelimitersAfter.test(hay[at + m])) continue;
      hits.emplace_back(at, m);
    }
  }
  std::sort(hits.begin(), hits.end(), [](const auto& x, const auto& y) {
    return x.first != y.first ? x.first < y.first : x.second > y.second;
  });
  size_t kept = 0, end = 0;
  for (const auto& hit : hits) {
    if (kept > 0 && hit.first < end) continue;
    hits[kept++] = hit;
    end = hit.first + hit.second;
  }
  hits.resize(kept);
  return hits;
}

std::optional<std::string> SummaryAroundHit(std::string_view text, bool complete,
                                            const TMatchSettings& rules, size_t limit,
                                            bool starts_document) {
  const std::vector<std::pair<size_t, size_t>> hits = FindTextHits(text, rules);
  if (hits.empty()) return std::nullopt;
  const auto [hit, hit_length] = hits.front();
  // The neighbourhood of the hit with runs of blanks made one, the hit's place followed.
  const size_t reach = 4 * limit;
  const size_t from = hit > reach ? hit - reach : 0;
  const size_t to = std::min(text.size(), hit + hit_length + reach);
  std::string near;
  near.reserve(to - from);
  size_t hs = 0, he = 0;
  for (size_t i = from; i < to; ++i) {
    if (i == hit) hs = near.size();
    if (i == hit + hit_length) he = near.size();
    if (IsBlank(text[i]) && i != hit && (near.empty() || near.back() == ' ')) continue;
    near += IsBlank(text[i]) ? ' ' : text[i];
  }
  if (hit + hit_length == to) he = near.size();
  const size_t n = near.size();
  // The hit a third into the window, the window within the text.
  const size_t budget = limit > 6 ? limit - 6 : limit;  // room for the two "..."
  size_t start = hs > budget / 3 ? hs - budget / 3 : 0;
  size_t end = std::min(n, start + budget);
  if (end - start < budget && end == n) start = n > budget ? n - budget : 0;
  if (start > hs) start = hs;
  if (end < std::min(he, hs + budget)) end = std::min(he, hs + budget);
  // Cuts at word boundaries near the window's edges, else at character boundaries.
  constexpr size_t kWordReach = 24;
  if (start > 0 && near[start - 1] != ' ') {
    const size_t blank = near.find(' ', start);
    if (blank != std::string::npos && blank < hs && blank - start <= kWordReach) {
      start = blank + 1;
    } else {
      while (start < hs && (static_cast<unsigned char>(near[start]) & 0xC0) == 0x80) ++start;
    }
  }
  if (end < n && near[end] != ' ') {
    const size_t blank = near.rfind(' ', end);
    if (blank != std::string::npos && blank >= he && blank > start && end - blank <= kWordReach) {
      end = blank;
    } else {
      while (end > start && (static_cast<unsigned char>(near[end]) & 0xC0) == 0x80) --end;
    }
  }
  // Nor inside an entity.
  if (end < n) {
    const size_t amp = near.rfind('&', end - 1);
    if (amp != std::string::npos && amp >= start && end - amp <= 10 && near.find(';', amp) >= end &&
        amp >= he) {
      end = amp;
    }
  }
  while (start < end && near[start] == ' ') ++start;
  while (end > start && near[end - 1] == ' ') --end;
  const std::string_view window = std::string_view(near).substr(start, end - start);
  std::string out;
  if (from > 0 || start > 0 || !starts_document) out += "...";
  size_t at = 0;
  for (const auto& [pos, length] : FindTextHits(window, rules)) {
    out.append(window.substr(at, pos - at));
    out += "<B>";
    out.append(window.substr(pos, length));
    out += "</B>";
    at = pos + length;
  }
  out.append(window.substr(at));
  if (to < text.size() || end < n || !complete) out += "...";
  return out;
}

// One pass that gives the same text as first replacing, without regard to case, every "</H" by
// " <H", then every "<BR>" and every "<P>" by a blank, and then dropping the tags. None of the
// replacements can make or break another, so each is recognised where it stands: "<BR>" and
// "<P>" are a blank (dropped inside a tag, which they therefore do not end), "</H" is a blank
// followed by the start of a tag.
std::string StripTags(const std::string& text, bool& in_tag) {
  auto upper_at = [&](size_t i) {
    auto c = static_cast<unsigned char>(text[i]);
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
  };
  auto starts = [&](size_t i, std::string_view upper_word) {
    if (i + upper_word.size() > text.size()) return false;
    for (size_t k = 0; k < upper_word.size(); ++k) {
      if (upper_at(i + k) != static_cast<unsigned char>(upper_word[k])) return false;
    }
    return true;
  };
  std::string kept;
  kept.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (!in_tag) {
      // Text up to the next "<" or ">" is kept as it stands.
      size_t end = i;
      while (end < n && text[end] != '<' && text[end] != '>') ++end;
      kept.append(text, i, end - i);
      i = end;
      if (i == n) break;
    } else {
      while (i < n && text[i] != '<' && text[i] != '>') ++i;
      if (i == n) break;
    }
    const char c = text[i];
    if (c == '<') {
      if (starts(i, "<BR>") || starts(i, "<P>")) {
        if (!in_tag) kept += ' ';
        i += text[i + 1] == 'P' || text[i + 1] == 'p' ? 3 : 4;
        continue;
      }
      if (starts(i, "</H")) {
        if (!in_tag) kept += ' ';
        in_tag = true;  // the "<" of " <H"; the "H" is part of the tag
        i += 3;
        continue;
      }
      in_tag = true;
    } else {
      in_tag = false;  // a ">" ends a tag, and outside one it is dropped
    }
    ++i;
  }
  return kept;
}

bool ReadTitleAndSummary(const std::string& path, TDocumentSummary& result,
                         const TSummaryOptions& options) {
  TDocumentReader reader(path);
  if (reader.Missing()) {
    result.title = kNoTitle;
    return false;
  }
  ReadDocument(reader, result, options);
  return true;
}

TDocumentSummary ReadTitleAndSummary(const std::string& path, const TSummaryOptions& options) {
  TDocumentSummary result;
  ReadTitleAndSummary(path, result, options);
  return result;
}

TDocumentSummary ReadTitleAndSummaryOf(int fd, const TSummaryOptions& options,
                                       std::string_view head) {
  TDocumentSummary result;
  TDocumentReader reader(fd, head);
  ReadDocument(reader, result, options);
  return result;
}

}  // namespace tevra
