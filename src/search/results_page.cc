#include "search/results_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "core/app_dirs.h"
#include "core/atomic_file.h"
#include "core/routines.h"
#include "core/text_codec.h"
#include "search/file_scan.h"

namespace tevra {
namespace {

constexpr int kPieceCount = 6;
constexpr int kPieceCharacters = 200;
constexpr size_t kTextLimit = 255;
// The first block covers the 4096 bytes in which a charset is declared; most documents give
// their 1200 characters from it.
constexpr size_t kReadBlock = 4096;

// Length of the UTF-8 sequence that `lead` begins; 0 for a byte that cannot begin one.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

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

bool IsAscii(std::string_view bytes) {
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

bool IsUtf8Text(std::string_view bytes) {
  return IsAscii(bytes) || IsValidUtf8(bytes);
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
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), open_error_(fd_ < 0 ? errno : 0) {}
  ~TDocumentReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  TDocumentReader(const TDocumentReader&) = delete;
  TDocumentReader& operator=(const TDocumentReader&) = delete;

  bool Opened() const { return fd_ >= 0; }
  // No file of that name (as opposed to one that cannot be read).
  bool Missing() const { return open_error_ == ENOENT || open_error_ == ENOTDIR; }

  bool AtEnd() { return !Fill(); }

  // Appends characters to `piece` until `max_counted` have been counted or the text ends; a
  // carriage return or line feed adds a blank and is not counted.
  void ReadPiece(std::string& piece, int max_counted) {
    int counted = 0;
    while (counted < max_counted && Fill()) {
      const char* const data = decoded_.data();
      const size_t size = decoded_.size();
      size_t i = pos_;
      while (i < size && counted < max_counted) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x80) {
          piece += (c == '\r' || c == '\n') ? ' ' : static_cast<char>(c);
          if (c != '\r' && c != '\n') ++counted;
          ++i;
          continue;
        }
        size_t length = Utf8SequenceLength(c);
        if (length == 0 || i + length > size) length = 1;
        piece.append(data + i, length);
        ++counted;
        i += length;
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
      const ssize_t n = ::read(fd_, block.data() + got, block.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // end of file, or a read error ends the text there
      got += static_cast<size_t>(n);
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
    const bool valid = !windows_1252_ && IsUtf8Text(bytes);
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
  std::string charset_;
  std::string carry_;
  std::string decoded_;
  size_t pos_ = 0;
  bool first_block_ = true;
  bool decided_ = false;
  bool windows_1252_ = false;
  bool finished_ = false;
};

// Control characters would make the page ill-formed (binary documents have plenty); they are
// shown as blanks. A tab is kept.
std::string BlankControls(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) c = ' ';
  }
  return text;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::string Format(const char* pattern, long long value) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

// On systems whose file names are case-sensitive the lower-cased path names no file, so only
// the shown text is lower-cased there.
std::string ItalicLinkAddress(const std::string& path) {
#ifdef _WIN32
  return LowerCase(path);
#else
  return path;
#endif
}

// File names are bytes; one that is not UTF-8 is shown as Windows-1252 so the page stays UTF-8.
std::string ShownPath(const std::string& path) {
  return IsUtf8Text(path) ? path : Windows1252ToUtf8(path);
}

// What the page needs of one entry, found ahead of its turn.
// Position of `upper_word` (upper-case ASCII) in `text` without regard to ASCII case.
size_t FindNoCase(const std::string& text, std::string_view upper_word) {
  if (text.size() < upper_word.size()) return std::string::npos;
  const size_t last = text.size() - upper_word.size();
  for (size_t i = 0; i <= last; ++i) {
    size_t k = 0;
    while (k < upper_word.size()) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
      if (c != static_cast<unsigned char>(upper_word[k])) break;
      ++k;
    }
    if (k == upper_word.size()) return i;
  }
  return std::string::npos;
}

// Title and summary of a document; false when no file of that name exists. A file that exists
// but cannot be read gets "NO TITLE" and whatever text was read.
bool ReadDocument(const std::string& path, TDocumentSummary& result) {
  TDocumentReader reader(path);
  if (reader.Missing()) {
    result.title = kNoTitle;
    return false;
  }
  bool in_tag = false;
  std::string piece;
  for (int round = 0; reader.Opened() && round < kPieceCount && !reader.AtEnd(); ++round) {
    piece.clear();
    reader.ReadPiece(piece, kPieceCharacters);
    if (result.title.empty()) {
      const size_t open = FindNoCase(piece, "<TITLE");
      const size_t close = FindNoCase(piece, "</TITLE");
      if (open != std::string::npos && close != std::string::npos && close > open) {
        if (close > open + 7) {
          result.title = CutUtf8(piece.substr(open + 7, close - open - 7), kTextLimit);
        }
        piece.erase(open, close - open);
      }
    }
    piece = CutUtf8(StripTags(piece, in_tag), kTextLimit);
    result.summary = CutUtf8(result.summary + piece, kTextLimit);
  }
  if (result.title.empty() || static_cast<unsigned char>(result.title[0]) < 0x20) {
    result.title = kNoTitle;
  }
  return true;
}

// The page's lines for one entry of the result list; none for a stop line or a file that no
// longer exists.
using TPreparedEntry = std::vector<std::string>;

TPreparedEntry PrepareEntry(const std::string& file_name, bool summary) {
  TPreparedEntry lines;
  if (IsStopLine(file_name)) return lines;
  TDocumentSummary doc;
  // With summaries, opening the document tells whether it still exists.
  if (summary ? !ReadDocument(file_name, doc) : !FileExists(file_name)) return lines;
  if (summary) {
    lines.push_back("<B><A HREF=\"" + HrefForPath(file_name) + "\">" +
                    EscapeHtmlMarkup(BlankControls(doc.title)) + "<BR></A></B>");
    lines.push_back(CutUtf8("<BLOCKQUOTE>" + BlankControls(doc.summary), kTextLimit));
  }
  lines.push_back("<BR><I><A HREF=\"" + HrefForPath(ItalicLinkAddress(file_name)) + "\">" +
                  EscapeHtmlText(ShownPath(LowerCase(file_name))) + "</A></I><BR>");
  if (summary) lines.push_back("</BLOCKQUOTE><P>");
  return lines;
}

// Prepares the entries in list order on a few threads; Take(i) waits for entry i. Documents are
// independent, so reading them ahead changes nothing but the time the page takes.
class TEntryPrefetch {
 public:
  TEntryPrefetch(const std::vector<std::string>& entries, bool summary, int jobs)
      : entries_(entries), summary_(summary), slots_(entries.size()), ready_(entries.size()) {
    for (int k = 0; k < jobs; ++k) workers_.emplace_back([this] { Work(); });
  }
  ~TEntryPrefetch() {
    cancel_ = true;
    for (auto& w : workers_) w.join();
  }

  TPreparedEntry Take(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return ready_[i] != 0; });
    return std::move(slots_[i]);
  }

 private:
  // Entries are claimed a few at a time, so the writer is woken once per handful.
  void Work() {
    constexpr size_t kClaim = 16;
    std::vector<TPreparedEntry> done;
    for (;;) {
      const size_t first = next_.fetch_add(kClaim);
      if (first >= entries_.size() || cancel_) return;
      const size_t end = std::min(entries_.size(), first + kClaim);
      done.clear();
      for (size_t i = first; i < end; ++i) {
        try {
          done.push_back(PrepareEntry(entries_[i], summary_));
        } catch (...) {
          done.emplace_back();  // out of memory: the entry is left out rather than the page lost
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = first; i < end; ++i) {
          slots_[i] = std::move(done[i - first]);
          ready_[i] = 1;
        }
      }
      done_.notify_all();
    }
  }

  const std::vector<std::string>& entries_;
  const bool summary_;
  std::vector<TPreparedEntry> slots_;
  std::vector<char> ready_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> cancel_{false};
  std::vector<std::thread> workers_;
};

int PrefetchJobs(int requested, size_t entries) {
  if (requested == 1 || entries < 16) return 0;
  if (requested > 1) return requested;
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
}

}  // namespace

bool IsStopLine(const std::string& entry) {
  return entry == kAbortedLine || entry == kMatchLimitLine;
}

int CountDocuments(const std::vector<std::string>& entries) {
  return static_cast<int>(
      std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !IsStopLine(e); }));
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
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      if (starts(i, "<BR>") || starts(i, "<P>")) {
        if (!in_tag) kept += ' ';
        i += text[i + 1] == 'P' || text[i + 1] == 'p' ? 2 : 3;
        continue;
      }
      if (starts(i, "</H")) {
        if (!in_tag) kept += ' ';
        in_tag = true;  // the "<" of " <H"; the "H" is part of the tag
        i += 2;
        continue;
      }
    }
    if (in_tag) {
      if (c == '>') in_tag = false;
    } else if (c == '<') {
      in_tag = true;
    } else if (c != '>') {
      kept += c;
    }
  }
  return kept;
}

TDocumentSummary ReadTitleAndSummary(const std::string& path) {
  TDocumentSummary result;
  ReadDocument(path, result);
  return result;
}

namespace {

std::string EscapeHtmlChars(const std::string& text, bool ampersand) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += ampersand ? "&amp;" : "&";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string EscapeHtmlText(const std::string& text) {
  return EscapeHtmlChars(text, true);
}

std::string EscapeHtmlMarkup(const std::string& text) {
  return EscapeHtmlChars(text, false);
}

std::string HrefForPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  auto escape = [&](unsigned char byte) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  };
  for (size_t i = 0; i < path.size();) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F || byte == '%' || byte == '#' || byte == '?') {
        escape(byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(byte);
    if (length > 1 && i + length <= path.size() &&
        IsValidUtf8(std::string_view(path).substr(i, length))) {
      out.append(path, i, length);
      i += length;
    } else {
      escape(byte);
      ++i;
    }
  }
  return EscapeHtmlText(out);
}

struct TResultsPageBuilder::TImpl {
  TResultsPageRequest request;
  std::unique_ptr<TEntryPrefetch> prefetch;
};

TResultsPageBuilder::TResultsPageBuilder(TResultsPageRequest request)
    : impl_(std::make_unique<TImpl>()) {
  impl_->request = std::move(request);
  const TResultsPageRequest& r = impl_->request;
  const int jobs = PrefetchJobs(r.jobs, r.entries.size());
  if (jobs > 0) impl_->prefetch = std::make_unique<TEntryPrefetch>(r.entries, r.summary, jobs);
}

TResultsPageBuilder::~TResultsPageBuilder() = default;

std::vector<std::string> TResultsPageBuilder::Build(const TBeforeDocument& before_document) {
  std::vector<size_t> order(impl_->request.entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  return Build(order, before_document);
}

std::vector<std::string> TResultsPageBuilder::Build(const std::vector<size_t>& order,
                                                    const TBeforeDocument& before_document) {
  const TResultsPageRequest& request = impl_->request;
  std::vector<char> listed(request.entries.size());
  bool every_entry_once = order.size() == listed.size();
  for (size_t k = 0; every_entry_once && k < order.size(); ++k) {
    every_entry_once = order[k] < listed.size() && !listed[order[k]];
    if (every_entry_once) listed[order[k]] = 1;
  }
  if (!every_entry_once) {
    throw std::invalid_argument("results page: the order must list every entry once");
  }
  std::vector<std::string> lines;
  lines.push_back("<TITLE>Search Results for " + EscapeHtmlMarkup(BlankControls(request.keywords)) +
                  "</TITLE><META charset=\"utf-8\"><BODY>");
  lines.push_back(ExpandExeMacros(request.banner, request.exe_dir));
  lines.push_back(Format("<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>%lld documents found</H1>",
                         CountDocuments(request.entries)));
  if (request.aborted) lines.push_back("<H3>*** Search Aborted by User ***</H3>");

  TEntryPrefetch* prefetch = impl_->prefetch.get();
  for (size_t k = 0; k < order.size(); ++k) {
    if (before_document) before_document(static_cast<int>(k));
    const size_t i = order[k];
    TPreparedEntry entry =
        prefetch ? prefetch->Take(i) : PrepareEntry(request.entries.at(i), request.summary);
    for (auto& line : entry) lines.push_back(std::move(line));
  }

  lines.push_back("<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>");
  return lines;
}

std::vector<std::string> BuildResultsPage(const TResultsPageRequest& request,
                                          const TBeforeDocument& before_document) {
  return TResultsPageBuilder(request).Build(before_document);
}

void SaveResultsPage(const std::vector<std::string>& lines, const std::string& result_file) {
  size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  std::string contents;
  contents.reserve(size);
  for (const auto& line : lines) {
    contents += line;
    contents += "\r\n";
  }
  std::string error;
  // The page is regenerated by every search, so it is not flushed to the disk: that wait would
  // be most of the time the page takes to save.
  if (!WriteFileAtomically(result_file, contents, &error, TDurability::Unsynced)) {
    throw std::runtime_error("Unable to write to " + result_file +
                             (error.empty() ? std::string() : ": " + error));
  }
}

void WriteResultsPage(const TResultsPageRequest& request, std::vector<std::string>& result_lines,
                      const std::string& result_file, const TBeforeDocument& before_document) {
  result_lines = BuildResultsPage(request, before_document);
  SaveResultsPage(result_lines, result_file);
}

}  // namespace tevra
