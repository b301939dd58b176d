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

// Whether `path` names an entry of the directory `dir_path` (which ends in "/").
bool InDirectory(const std::string& path, const std::string& dir_path) {
  return path.size() > dir_path.size() && path.compare(0, dir_path.size(), dir_path) == 0 &&
         path.find('/', dir_path.size()) == std::string::npos;
}

// The page's lines for one document with the given title and summary.
std::vector<std::string> EntryLines(const std::string& file_name, const TDocumentSummary& doc,
                                    bool summary) {
  std::vector<std::string> lines;
  lines.reserve(summary ? 4 : 1);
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

// The page's lines for one entry of the result list; none for a stop line or a file that no
// longer exists. `prepared` holds the entry's lines when they were prepared already (during the
// scan) and is taken.
using TPreparedEntry = std::vector<std::string>;

TPreparedEntry PrepareEntry(const std::string& file_name, bool summary, TPreparedFile* prepared) {
  if (IsStopLine(file_name)) return {};
  if (prepared != nullptr && !prepared->lines.empty()) {
    // One look at the directory tells for all of its files whether any was removed since the
    // scan listed it; the files of a directory that changed are looked up one by one.
    const bool exists =
        (prepared->directory && InDirectory(file_name, prepared->directory->Path()) &&
         prepared->directory->Unchanged()) ||
        FileExists(file_name);
    if (!exists) return {};
    return std::move(prepared->lines);
  }
  TDocumentSummary doc;
  // With summaries, opening the document tells whether it still exists.
  if (summary ? !ReadTitleAndSummary(file_name, doc) : !FileExists(file_name)) return {};
  return EntryLines(file_name, doc, summary);
}

// Prepared lines are taken from the request: each entry is prepared once.
TPreparedEntry PrepareEntryOf(TResultsPageRequest& request, size_t i) {
  TPreparedFile* prepared = i < request.prepared.size() ? &request.prepared[i] : nullptr;
  return PrepareEntry(request.entries.at(i), request.summary, prepared);
}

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

  // Text of whole lines, each already followed by CR LF.
  void PutText(const std::string& text) {
    if (error_ != 0) return;
    Flush();
    Write(text);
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

int PageJobs(int requested, size_t entries) {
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

std::vector<std::string> ResultEntryLines(const std::string& path, int fd, bool summary) {
  TDocumentSummary doc;
  if (summary) doc = fd >= 0 ? ReadTitleAndSummaryOf(fd) : ReadTitleAndSummary(path);
  return EntryLines(path, doc, summary);
}

bool IsStopLine(const std::string& entry) {
  return entry == kAbortedLine || entry == kMatchLimitLine;
}

int CountDocuments(const std::vector<std::string>& entries) {
  return static_cast<int>(
      std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !IsStopLine(e); }));
}

namespace {

std::string EscapeHtmlChars(const std::string& text, bool ampersand) {
  const auto special = [ampersand](char c) {
    return c == '<' || c == '>' || c == '"' || (ampersand && c == '&');
  };
  const auto first = std::find_if(text.begin(), text.end(), special);
  if (first == text.end()) return text;  // most names and titles need nothing
  std::string out;
  out.reserve(text.size() + 16);
  out.append(text.begin(), first);
  for (auto it = first; it != text.end(); ++it) {
    const char c = *it;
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
  const bool plain = std::all_of(path.begin(), path.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && byte != '%' && byte != '#' && byte != '?';
  });
  if (plain) return EscapeHtmlText(path);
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

// The lines before the entries.
std::vector<std::string> HeadLines(const TResultsPageRequest& request) {
  std::vector<std::string> lines;
  lines.push_back("<TITLE>Search Results for " + EscapeHtmlMarkup(BlankControls(request.keywords)) +
                  "</TITLE><META charset=\"utf-8\"><BODY>");
  lines.push_back(ExpandExeMacros(request.banner, request.exe_dir));
  lines.push_back(Format("<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>%lld documents found</H1>",
                         CountDocuments(request.entries)));
  if (request.aborted) lines.push_back("<H3>*** Search Aborted by User ***</H3>");
  return lines;
}

constexpr const char* kFootLine = "<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>";

// The entries of a page in consecutive parts, each prepared on a thread of its own into its
// lines and their text (each line followed by CR LF). Entries are independent, and memory
// bound to prepare, so the parts make the page as many times faster.
class TPageParts {
 public:
  struct TPart {
    size_t first = 0, end = 0;  // indexes into the order
    std::vector<std::string> lines;
    std::string text;
    bool done = false;
  };

  // With `jobs` of 1 or fewer the parts are one, prepared here and now, with `before_entry`
  // called before each entry; otherwise `progress` counts the entries prepared.
  TPageParts(TResultsPageRequest& request, const std::vector<size_t>& order, int jobs,
             bool with_text, const TBeforeDocument& before_entry, std::atomic<int>& progress)
      : request_(request), order_(order), with_text_(with_text), progress_(progress) {
    constexpr size_t kLeastPart = 64;
    const size_t count = jobs > 1 ? std::clamp<size_t>(order.size() / kLeastPart, 1, jobs) : 1;
    parts_.resize(count);
    for (size_t p = 0; p < count; ++p) {
      parts_[p].first = order.size() * p / count;
      parts_[p].end = order.size() * (p + 1) / count;
    }
    if (jobs <= 1) {
      Prepare(parts_[0], before_entry);
      return;
    }
    for (TPart& part : parts_) {
      threads_.emplace_back([this, &part] {
        Prepare(part, {});
        {
          std::lock_guard<std::mutex> lock(mutex_);
          part.done = true;
        }
        done_.notify_all();
      });
    }
  }
  ~TPageParts() {
    for (auto& t : threads_) t.join();
  }

  size_t Count() const { return parts_.size(); }
  // Waits for part `p`.
  TPart& Part(size_t p) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return parts_[p].done || threads_.empty(); });
    return parts_[p];
  }

 private:
  void Prepare(TPart& part, const TBeforeDocument& before_entry) {
    part.lines.reserve(4 * (part.end - part.first));
    for (size_t k = part.first; k < part.end; ++k) {
      if (before_entry) before_entry(static_cast<int>(k));
      TPreparedEntry entry;
      try {
        entry = PrepareEntryOf(request_, order_[k]);
      } catch (...) {
        entry.clear();  // out of memory: the entry is left out rather than the page lost
      }
      for (std::string& line : entry) {
        if (with_text_) {
          part.text += line;
          part.text += "\r\n";
        }
        part.lines.push_back(std::move(line));
      }
      if ((k - part.first) % 64 == 63) progress_.fetch_add(64, std::memory_order_relaxed);
    }
  }

  TResultsPageRequest& request_;
  const std::vector<size_t>& order_;
  const bool with_text_;
  std::atomic<int>& progress_;
  std::vector<TPart> parts_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
};

// Head, parts and foot into one list of lines.
std::vector<std::string> JoinLines(const std::vector<std::string>& head, TPageParts& parts) {
  size_t total = head.size() + 1;
  for (size_t p = 0; p < parts.Count(); ++p) total += parts.Part(p).lines.size();
  std::vector<std::string> lines;
  lines.reserve(total);
  lines.insert(lines.end(), head.begin(), head.end());
  for (size_t p = 0; p < parts.Count(); ++p) {
    for (std::string& line : parts.Part(p).lines) lines.push_back(std::move(line));
  }
  lines.push_back(kFootLine);
  return lines;
}

[[noreturn]] void ThrowUnableToWrite(const std::string& result_file, const std::string& error) {
  throw std::runtime_error("Unable to write to " + result_file +
                           (error.empty() ? std::string() : ": " + error));
}

}  // namespace

std::vector<std::string> BuildResultsPage(const TResultsPageRequest& request,
                                          const TBeforeDocument& before_document) {
  TResultsPageRequest taken = request;
  const std::vector<size_t> order = ListOrder(taken.entries.size());
  std::atomic<int> progress{0};
  TPageParts parts(taken, order, PageJobs(taken.jobs, order.size()), false, before_document,
                   progress);
  return JoinLines(HeadLines(taken), parts);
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
  std::string old_page;
  bool saved = false;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread thread;

  void Run() {
    try {
      const int jobs = PageJobs(request.jobs, order.size());
      const std::vector<std::string> head = HeadLines(request);
      TPageParts parts(
          request, order, jobs, true, [this](int k) { progress.store(k); }, progress);
      // The lines are gathered on another thread while the file is written, part by part
      // while later parts are still being prepared.
      std::exception_ptr gather_failure;
      std::thread gather([&] {
        try {
          lines = JoinLines(head, parts);
        } catch (...) {
          gather_failure = std::current_exception();
        }
      });
      struct TJoin {
        std::thread& t;
        ~TJoin() {
          if (t.joinable()) t.join();
        }
      } join{gather};
      const auto write_page = [&](int fd) {
        TLineOutput out(fd);
        for (const std::string& line : head) out.Put(line);
        for (size_t p = 0; p < parts.Count(); ++p) out.PutText(parts.Part(p).text);
        out.Put(kFootLine);
        return out.Finish();
      };
      saved = WriteFileAtomically(result_file, write_page, &save_error, TDurability::Unsynced,
                                  &old_page);
      gather.join();
      if (gather_failure) std::rethrow_exception(gather_failure);
      progress.store(order.empty() ? 0 : static_cast<int>(order.size()) - 1);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    finished.notify_all();
    // The page replaced is removed once the new one is in use: freeing its space takes a while.
    if (!old_page.empty()) ::unlink(old_page.c_str());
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
  {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->finished.wait(lock, [this] { return impl_->done; });
  }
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
