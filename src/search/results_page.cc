#include "search/results_page.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>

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

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Yields the characters of a document, decoded to UTF-8, one at a time. The decoding is
// chosen on the first block: the declared charset, else UTF-8 when the block is valid UTF-8,
// else Windows-1252; a later block that is not valid UTF-8 falls back to Windows-1252.
class TDocumentReader {
 public:
  explicit TDocumentReader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}

  bool Opened() const { return file_ != nullptr; }

  // The next character as its UTF-8 bytes; false at the end of the file or on a read error.
  bool Next(std::string_view& character) {
    if (!Fill()) return false;
    const auto lead = static_cast<unsigned char>(decoded_[pos_]);
    size_t length = Utf8SequenceLength(lead);
    if (length == 0 || pos_ + length > decoded_.size()) length = 1;
    character = std::string_view(decoded_).substr(pos_, length);
    pos_ += length;
    return true;
  }

  bool AtEnd() { return !Fill(); }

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
    const size_t got = file_ ? std::fread(block.data(), 1, block.size(), file_.get()) : 0;
    block.resize(got);
    if (got < kReadBlock) finished_ = true;  // end of file, or a read error ends the text there
    return block;
  }

  void Decode(std::string block) {
    if (first_block_) {
      first_block_ = false;
      charset_ = DeclaredCharset(std::string_view(block).substr(0, 4096));
    }
    std::string bytes = carry_ + block;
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

  std::unique_ptr<std::FILE, TFileCloser> file_;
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
struct TPreparedEntry {
  bool exists = false;
  TDocumentSummary doc;
};

// Whether the file still exists is asked when the page is written, whenever its summary was
// read.
TPreparedEntry PrepareEntry(const std::string& entry, bool summary, TSummaryCache* cache) {
  TPreparedEntry prepared;
  if (IsStopLine(entry)) return prepared;
  std::optional<TDocumentSummary> read_ahead;
  if (summary && cache) read_ahead = cache->Take(entry);
  if (!FileExists(entry)) return prepared;
  prepared.exists = true;
  if (summary) prepared.doc = read_ahead ? std::move(*read_ahead) : ReadTitleAndSummary(entry);
  return prepared;
}

// Prepares the entries in list order on a few threads; Take(i) waits for entry i. Documents are
// independent, so reading them ahead changes nothing but the time the page takes.
class TEntryPrefetch {
 public:
  TEntryPrefetch(const std::vector<std::string>& entries, bool summary, TSummaryCache* cache,
                 int jobs)
      : entries_(entries),
        summary_(summary),
        cache_(cache),
        slots_(entries.size()),
        ready_(entries.size()) {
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
  void Work() {
    for (;;) {
      const size_t i = next_.fetch_add(1);
      if (i >= entries_.size() || cancel_) return;
      TPreparedEntry prepared;
      try {
        prepared = PrepareEntry(entries_[i], summary_, cache_);
      } catch (...) {
        prepared.exists = true;  // out of memory reading it: listed without title or summary
        prepared.doc.title = kNoTitle;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_[i] = std::move(prepared);
        ready_[i] = 1;
      }
      done_.notify_all();
    }
  }

  const std::vector<std::string>& entries_;
  const bool summary_;
  TSummaryCache* const cache_;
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
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

}  // namespace

bool IsStopLine(const std::string& entry) {
  return entry == kAbortedLine || entry == kMatchLimitLine;
}

int CountDocuments(const std::vector<std::string>& entries) {
  return static_cast<int>(
      std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !IsStopLine(e); }));
}

std::string StripTags(const std::string& text, bool& in_tag) {
  std::string source = text;
  ReplaceAllText(source, "</H", " <H");
  ReplaceAllText(source, "<BR>", " ");
  ReplaceAllText(source, "<P>", " ");
  std::string kept;
  kept.reserve(source.size());
  for (char c : source) {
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
  TDocumentReader reader(path);
  bool in_tag = false;
  std::string piece;
  std::string_view character;
  for (int round = 0; reader.Opened() && round < kPieceCount && !reader.AtEnd(); ++round) {
    piece.clear();
    int counted = 0;
    while (counted < kPieceCharacters && reader.Next(character)) {
      if (character == "\r" || character == "\n") {
        piece += ' ';
      } else {
        piece += character;
        ++counted;
      }
    }
    if (result.title.empty()) {
      const std::string upper = UpperCase(piece);
      const size_t open = upper.find("<TITLE");
      const size_t close = upper.find("</TITLE");
      if (open != std::string::npos && close != std::string::npos && close > open) {
        if (close > open + 7)
          result.title = CutUtf8(piece.substr(open + 7, close - open - 7), kTextLimit);
        piece.erase(open, close - open);
      }
    }
    piece = CutUtf8(StripTags(piece, in_tag), kTextLimit);
    result.summary = CutUtf8(result.summary + piece, kTextLimit);
  }
  if (result.title.empty() || static_cast<unsigned char>(result.title[0]) < 0x20) {
    result.title = kNoTitle;
  }
  return result;
}

std::string EscapeHtmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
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

std::string EscapeHtmlMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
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

struct TSummaryCache::TImpl {
  std::mutex mutex;
  std::condition_variable work;  // a document was added, or the cache closes
  std::condition_variable read;  // a document was read
  std::deque<std::string> queue;
  std::unordered_map<std::string, std::optional<TDocumentSummary>> docs;  // empty: being read
  bool closing = false;
  std::vector<std::thread> workers;

  void Work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      work.wait(lock, [&] { return closing || !queue.empty(); });
      if (closing) return;
      const std::string path = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      TDocumentSummary doc;
      try {
        doc = ReadTitleAndSummary(path);
      } catch (...) {
        doc.title = kNoTitle;
      }
      lock.lock();
      docs[path] = std::move(doc);
      read.notify_all();
    }
  }
};

TSummaryCache::TSummaryCache(int jobs) : impl_(std::make_unique<TImpl>()) {
  if (jobs <= 0) jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  for (int k = 0; k < jobs; ++k) impl_->workers.emplace_back([this] { impl_->Work(); });
}

TSummaryCache::~TSummaryCache() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->closing = true;
  }
  impl_->work.notify_all();
  for (auto& w : impl_->workers) w.join();
}

void TSummaryCache::Add(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->docs.emplace(path, std::nullopt).second) return;  // added before
    impl_->queue.push_back(path);
  }
  impl_->work.notify_one();
}

std::optional<TDocumentSummary> TSummaryCache::Take(const std::string& path) {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  const auto it = impl_->docs.find(path);
  if (it == impl_->docs.end()) return std::nullopt;
  // Elements stay where they are when the map grows; iterators may not.
  std::optional<TDocumentSummary>* slot = &it->second;
  impl_->read.wait(lock, [&] { return slot->has_value(); });
  std::optional<TDocumentSummary> doc = std::move(*slot);
  impl_->docs.erase(path);
  return doc;
}

std::vector<std::string> BuildResultsPage(const TResultsPageRequest& request,
                                          const TBeforeDocument& before_document) {
  std::vector<std::string> lines;
  lines.push_back("<TITLE>Search Results for " + EscapeHtmlMarkup(BlankControls(request.keywords)) +
                  "</TITLE><META charset=\"utf-8\"><BODY>");
  lines.push_back(ExpandExeMacros(request.banner, request.exe_dir));
  lines.push_back(Format("<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>%lld documents found</H1>",
                         CountDocuments(request.entries)));
  if (request.aborted) lines.push_back("<H3>*** Search Aborted by User ***</H3>");

  const int jobs = PrefetchJobs(request.jobs, request.entries.size());
  std::unique_ptr<TEntryPrefetch> prefetch;
  if (jobs > 0) {
    prefetch =
        std::make_unique<TEntryPrefetch>(request.entries, request.summary, request.summaries, jobs);
  }
  for (size_t i = 0; i < request.entries.size(); ++i) {
    if (before_document) before_document(static_cast<int>(i));
    const std::string& file_name = request.entries[i];
    const TPreparedEntry entry =
        prefetch ? prefetch->Take(i) : PrepareEntry(file_name, request.summary, request.summaries);
    if (!entry.exists) continue;
    if (request.summary) {
      lines.push_back("<B><A HREF=\"" + HrefForPath(file_name) + "\">" +
                      EscapeHtmlMarkup(BlankControls(entry.doc.title)) + "<BR></A></B>");
      lines.push_back(CutUtf8("<BLOCKQUOTE>" + BlankControls(entry.doc.summary), kTextLimit));
    }
    lines.push_back("<BR><I><A HREF=\"" + HrefForPath(ItalicLinkAddress(file_name)) + "\">" +
                    EscapeHtmlText(ShownPath(LowerCase(file_name))) + "</A></I><BR>");
    if (request.summary) lines.push_back("</BLOCKQUOTE><P>");
  }

  lines.push_back("<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>");
  return lines;
}

void SaveResultsPage(const std::vector<std::string>& lines, const std::string& result_file) {
  std::string contents;
  for (const auto& line : lines) {
    contents += line;
    contents += "\r\n";
  }
  std::string error;
  if (!WriteFileAtomically(result_file, contents, &error)) {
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
