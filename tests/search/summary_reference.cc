// The reading of a document's title and summary as it was before the summary around the first
// hit stopped reading the document from its start: kept as the reference that the faster reading
// must equal byte for byte.
#include "search/summary_reference.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/regular_file.h"
#include "core/routines.h"
#include "core/text_codec.h"

namespace tevra::reference {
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

// Yields the characters of a document, decoded to UTF-8, one at a time. The decoding is
// chosen on the first block: the declared charset, else UTF-8 when the block is valid UTF-8,
// else Windows-1252; a later block that is not valid UTF-8 falls back to Windows-1252.
class TDocumentReader {
 public:
  explicit TDocumentReader(const std::string& path)
      : fd_(OpenRegularFile(path)), open_error_(fd_ < 0 ? errno : 0), owned_(true) {}
  // Reads an open file from its first byte on, by position, leaving its offset alone.
  explicit TDocumentReader(int fd) : fd_(fd), open_error_(0), owned_(false) {}
  ~TDocumentReader() {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  TDocumentReader(const TDocumentReader&) = delete;
  TDocumentReader& operator=(const TDocumentReader&) = delete;

  bool Opened() const { return fd_ >= 0; }
  // No file of that name (as opposed to one that cannot be read).
  bool Missing() const { return open_error_ == ENOENT || open_error_ == ENOTDIR; }

  bool AtEnd() { return !Fill(); }

  // Appends the text that follows until `out` holds `max_bytes` or the text ends (a block at a
  // time, whole characters); line breaks become blanks, as in pieces.
  void ReadBytes(std::string& out, size_t max_bytes) {
    while (out.size() < max_bytes && Fill()) {
      const size_t from = out.size();
      out.append(decoded_, pos_, std::string::npos);
      pos_ = decoded_.size();
      std::replace(out.begin() + static_cast<ptrdiff_t>(from), out.end(), '\r', ' ');
      std::replace(out.begin() + static_cast<ptrdiff_t>(from), out.end(), '\n', ' ');
    }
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
    std::string block(kReadBlock, '\0');
    size_t got = 0;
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

std::optional<std::string> AroundFirstVisibleHit(const std::string& text, size_t& from,
                                                 size_t title_open, size_t title_close,
                                                 bool complete, const TMatchSettings& rules);

void ReadDocument(TDocumentReader& reader, TDocumentSummary& result,
                  const TSummaryOptions& options) {
  // The document's text from its start, line breaks as blanks: the pieces one after the other.
  std::string text;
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
  size_t searched = 0;
  for (const size_t reach : {size_t{8192}, kAroundFirstReach, kAroundReach}) {
    if (text.size() < reach && reader.Opened() && !reader.AtEnd()) reader.ReadBytes(text, reach);
    const bool complete = !reader.Opened() || reader.AtEnd();
    std::optional<std::string> around =
        AroundFirstVisibleHit(text, searched, title_open, close, complete, *options.keywords);
    if (around) {
      result.summary = std::move(*around);
      result.marked = true;
      return;
    }
    if (complete) return;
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

// The summary around the first hit that a reader sees, from `from` on in the document's text
// (line breaks as blanks); `from` is moved past the candidates looked at. Occurrences are
// found in the text as it is and confirmed in the tag-free text around them, so a long
// document is not stripped whole.
std::optional<std::string> AroundFirstVisibleHit(const std::string& text, size_t& from,
                                                 size_t title_open, size_t title_close,
                                                 bool complete, const TMatchSettings& rules) {
  std::vector<std::string> needles;
  for (const std::string& keyword : rules.SearchStrings) {
    std::string needle = PrepareSearchString(keyword, rules.CaseSense);
    if (!needle.empty()) needles.push_back(std::move(needle));
  }
  if (needles.empty()) return std::nullopt;
  const auto* hay = reinterpret_cast<const unsigned char*>(text.data());
  constexpr size_t kRegion = 2 * kTextLimit + 1024;
  for (int candidates = 0; candidates < 256; ++candidates) {
    size_t pos = text.size();
    for (const std::string& needle : needles) {
      if (from >= text.size()) break;
      const size_t at = from + FindBytes(hay + from, text.size() - from,
                                         reinterpret_cast<const unsigned char*>(needle.data()),
                                         needle.size(), !rules.CaseSense);
      pos = std::min(pos, at);
    }
    if (pos >= text.size()) {
      // An occurrence may straddle the end of the text read so far.
      if (!complete)
        from = text.size() > kMaxSearchStringLength ? text.size() - kMaxSearchStringLength : 0;
      return std::nullopt;
    }
    from = pos + 1;
    if (Hidden(text, pos, title_open, title_close)) continue;
    // A region that begins outside a tag: just after one ends.
    size_t start = 0;
    if (pos > kRegion) {
      const size_t gt = text.rfind('>', pos - kRegion);
      start = gt == std::string::npos ? 0 : gt + 1;
    }
    const size_t end = std::min(text.size(), pos + kRegion);
    std::string region = text.substr(start, end - start);
    // The title's text is no part of the page's text.
    if (title_open != std::string::npos && title_close != std::string::npos && title_open < end &&
        title_close > start) {
      const size_t cut_from = std::max(title_open, start) - start;
      region.erase(cut_from, std::min(title_close, end) - start - cut_from);
    }
    RemoveStylesAndScripts(region);
    bool in_tag = false;
    const std::string visible = StripTags(region, in_tag);
    std::optional<std::string> around =
        SummaryAroundHit(visible, complete && end == text.size(), rules, kTextLimit, start == 0);
    if (around) return around;
  }
  return std::nullopt;
}

}  // namespace

TDocumentSummary ReadTitleAndSummaryOf(int fd, const TSummaryOptions& options) {
  TDocumentSummary result;
  TDocumentReader reader(fd);
  ReadDocument(reader, result, options);
  return result;
}

}  // namespace tevra::reference
