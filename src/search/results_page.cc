#include "search/results_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "core/app_dirs.h"
#include "core/atomic_file.h"
#include "core/routines.h"
#include "core/text_codec.h"
#include "search/document_summary.h"
#include "search/file_scan.h"

namespace tevra {
namespace {

constexpr size_t kTextLimit = 255;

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
  return IsValidUtf8(path) ? path : Windows1252ToUtf8(path);
}

// The page's lines for one entry of the result list; none for a stop line or a file that no
// longer exists.
using TPreparedEntry = std::vector<std::string>;

// `known` is the document's title and summary when they were read already (during the scan).
TPreparedEntry PrepareEntry(const std::string& file_name, bool summary,
                            const TDocumentSummary* known) {
  TPreparedEntry lines;
  if (IsStopLine(file_name)) return lines;
  TDocumentSummary read;
  // With summaries still to read, opening the document tells whether it still exists.
  const bool exists =
      summary && !known ? ReadTitleAndSummary(file_name, read) : FileExists(file_name);
  if (!exists) return lines;
  const TDocumentSummary& doc = known ? *known : read;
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

TPreparedEntry PrepareEntryOf(const TResultsPageRequest& request, size_t i) {
  const TDocumentSummary* known = nullptr;
  if (i < request.summaries.size() && request.summaries[i]) known = &*request.summaries[i];
  return PrepareEntry(request.entries.at(i), request.summary, known);
}

// Prepares the entries in the page's order on a few threads; Take(k) waits for the k-th.
// Documents are independent, so preparing them ahead changes nothing but the time the page takes.
class TEntryPrefetch {
 public:
  TEntryPrefetch(const TResultsPageRequest& request, const std::vector<size_t>& order, int jobs)
      : request_(request), order_(order), slots_(order.size()), ready_(order.size()) {
    for (int k = 0; k < jobs; ++k) workers_.emplace_back([this] { Work(); });
  }
  ~TEntryPrefetch() {
    cancel_ = true;
    for (auto& w : workers_) w.join();
  }

  TPreparedEntry Take(size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return ready_[k] != 0; });
    return std::move(slots_[k]);
  }

 private:
  // Entries are claimed a few at a time, so the writer is woken once per handful.
  void Work() {
    constexpr size_t kClaim = 16;
    std::vector<TPreparedEntry> done;
    for (;;) {
      const size_t first = next_.fetch_add(kClaim);
      if (first >= slots_.size() || cancel_) return;
      const size_t end = std::min(slots_.size(), first + kClaim);
      done.clear();
      for (size_t k = first; k < end; ++k) {
        try {
          done.push_back(PrepareEntryOf(request_, order_[k]));
        } catch (...) {
          done.emplace_back();  // out of memory: the entry is left out rather than the page lost
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t k = first; k < end; ++k) {
          slots_[k] = std::move(done[k - first]);
          ready_[k] = 1;
        }
      }
      done_.notify_all();
    }
  }

  const TResultsPageRequest& request_;
  const std::vector<size_t>& order_;
  std::vector<TPreparedEntry> slots_;
  std::vector<char> ready_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> cancel_{false};
  std::vector<std::thread> workers_;
};

// Lines written to a file, each followed by CR LF, gathered into large writes. A failed write
// is remembered and later lines are dropped, so the page's lines can still be completed.
class TLineOutput {
 public:
  explicit TLineOutput(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }

  void Put(const std::string& line) {
    if (error_ != 0) return;
    if (buffer_.size() + line.size() + 2 > kBufferSize) Flush();
    if (line.size() + 2 > kBufferSize) {
      Write(line);
      Write("\r\n");
      return;
    }
    buffer_ += line;
    buffer_ += "\r\n";
  }

  // Writes what is left; false with errno set when any write failed.
  bool Finish() {
    Flush();
    errno = error_;
    return error_ == 0;
  }

 private:
  static constexpr size_t kBufferSize = 256 * 1024;

  void Flush() {
    Write(buffer_);
    buffer_.clear();
  }

  void Write(std::string_view data) {
    while (error_ == 0 && !data.empty()) {
      const ssize_t put = ::write(fd_, data.data(), data.size());
      if (put < 0) {
        if (errno != EINTR) error_ = errno;
        continue;
      }
      data.remove_prefix(static_cast<size_t>(put));
    }
  }

  int fd_;
  int error_ = 0;
  std::string buffer_;
};

int PrefetchJobs(int requested, size_t entries) {
  if (requested == 1 || entries < 16) return 0;
  if (requested > 1) return requested;
  // Two processors are left to the window and the thread writing the page.
  const unsigned processors = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(processors > 2 ? processors - 2 : 1u, 1u, 16u));
}

void CheckOrder(const std::vector<size_t>& order, size_t entries) {
  std::vector<char> listed(entries);
  bool every_entry_once = order.size() == entries;
  for (size_t k = 0; every_entry_once && k < order.size(); ++k) {
    every_entry_once = order[k] < entries && !listed[order[k]];
    if (every_entry_once) listed[order[k]] = 1;
  }
  if (!every_entry_once) {
    throw std::invalid_argument("results page: the order must list every entry once");
  }
}

std::vector<size_t> ListOrder(size_t entries) {
  std::vector<size_t> order(entries);
  for (size_t i = 0; i < entries; ++i) order[i] = i;
  return order;
}

}  // namespace

bool IsStopLine(const std::string& entry) {
  return entry == kAbortedLine || entry == kMatchLimitLine;
}

int CountDocuments(const std::vector<std::string>& entries) {
  return static_cast<int>(
      std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !IsStopLine(e); }));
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

namespace {

// The page's lines for the entries taken in `order` (checked already). Each line is handed to
// `put` as it is added; `before_entry(k)` is called before the k-th entry.
void AssemblePage(const TResultsPageRequest& request, const std::vector<size_t>& order,
                  std::vector<std::string>& lines, const std::function<void(int k)>& before_entry,
                  const std::function<void(const std::string&)>& put) {
  const auto add = [&](std::string line) {
    lines.push_back(std::move(line));
    if (put) put(lines.back());
  };
  lines.clear();
  lines.reserve(4 * order.size() + 6);
  add("<TITLE>Search Results for " + EscapeHtmlMarkup(BlankControls(request.keywords)) +
      "</TITLE><META charset=\"utf-8\"><BODY>");
  add(ExpandExeMacros(request.banner, request.exe_dir));
  add(Format("<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>%lld documents found</H1>",
             CountDocuments(request.entries)));
  if (request.aborted) add("<H3>*** Search Aborted by User ***</H3>");

  const int jobs = PrefetchJobs(request.jobs, order.size());
  std::unique_ptr<TEntryPrefetch> prefetch;
  if (jobs > 0) prefetch = std::make_unique<TEntryPrefetch>(request, order, jobs);
  for (size_t k = 0; k < order.size(); ++k) {
    if (before_entry) before_entry(static_cast<int>(k));
    TPreparedEntry entry = prefetch ? prefetch->Take(k) : PrepareEntryOf(request, order[k]);
    for (auto& line : entry) add(std::move(line));
  }

  add("<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>");
}

[[noreturn]] void ThrowUnableToWrite(const std::string& result_file, const std::string& error) {
  throw std::runtime_error("Unable to write to " + result_file +
                           (error.empty() ? std::string() : ": " + error));
}

}  // namespace

std::vector<std::string> BuildResultsPage(const TResultsPageRequest& request,
                                          const TBeforeDocument& before_document) {
  std::vector<std::string> lines;
  AssemblePage(request, ListOrder(request.entries.size()), lines, before_document, {});
  return lines;
}

void SaveResultsPage(const std::vector<std::string>& lines, const std::string& result_file) {
  const auto write_lines = [&lines](int fd) {
    TLineOutput out(fd);
    for (const auto& line : lines) out.Put(line);
    return out.Finish();
  };
  std::string error;
  // The page is regenerated by every search, so it is not flushed to the disk: that wait would
  // be most of the time the page takes to save.
  if (!WriteFileAtomically(result_file, write_lines, &error, TDurability::Unsynced)) {
    ThrowUnableToWrite(result_file, error);
  }
}

struct TResultsPageWriter::TImpl {
  TResultsPageRequest request;
  std::vector<size_t> order;
  std::string result_file;
  std::vector<std::string> lines;
  std::atomic<int> progress{0};
  std::string save_error;
  bool saved = false;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread thread;

  void Run() {
    try {
      bool assembled = false;
      const auto before_entry = [this](int k) { progress.store(k, std::memory_order_relaxed); };
      // The file is written while later entries are still being prepared.
      const auto write_page = [&](int fd) {
        TLineOutput out(fd);
        AssemblePage(request, order, lines, before_entry,
                     [&out](const std::string& line) { out.Put(line); });
        assembled = true;
        return out.Finish();
      };
      saved = WriteFileAtomically(result_file, write_page, &save_error, TDurability::Unsynced);
      // A results file that could not even be created still leaves the page's lines.
      if (!assembled) AssemblePage(request, order, lines, before_entry, {});
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    finished.notify_all();
  }
};

TResultsPageWriter::TResultsPageWriter(TResultsPageRequest request, std::vector<size_t> order,
                                       std::string result_file)
    : impl_(std::make_unique<TImpl>()) {
  CheckOrder(order, request.entries.size());
  impl_->request = std::move(request);
  impl_->order = std::move(order);
  impl_->result_file = std::move(result_file);
  impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

TResultsPageWriter::~TResultsPageWriter() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

int TResultsPageWriter::Progress() const {
  return impl_->progress.load(std::memory_order_relaxed);
}

bool TResultsPageWriter::Wait(int timeout_ms) {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  return impl_->finished.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                  [this] { return impl_->done; });
}

void TResultsPageWriter::Finish(std::vector<std::string>& lines) {
  impl_->thread.join();
  if (impl_->failure) std::rethrow_exception(impl_->failure);
  lines = std::move(impl_->lines);
  if (!impl_->saved) ThrowUnableToWrite(impl_->result_file, impl_->save_error);
}

void WriteResultsPage(const TResultsPageRequest& request, std::vector<std::string>& result_lines,
                      const std::string& result_file, const TBeforeDocument& before_document) {
  result_lines = BuildResultsPage(request, before_document);
  SaveResultsPage(result_lines, result_file);
}

}  // namespace tevra
