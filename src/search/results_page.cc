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

#include "core/app_dirs.h"
#include "core/atomic_file.h"
#include "core/routines.h"
#include "core/text_codec.h"
#include "core/thread_group.h"
#include "search/document_summary.h"
#include "search/file_scan.h"

namespace tevra {
namespace {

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
    // A summary around a hit carries its marks beside its 255 bytes of text; cut, it could lose
    // half a mark.
    lines.push_back(doc.marked ? "<BLOCKQUOTE>" + BlankControls(doc.summary)
                               : CutUtf8("<BLOCKQUOTE>" + BlankControls(doc.summary), kTextLimit));
  }
  lines.push_back("<BR><I><A HREF=\"" + HrefForPath(ItalicLinkAddress(file_name)) + "\">" +
                  EscapeHtmlText(ShownPath(LowerCase(file_name))) + "</A></I><BR>");
  if (summary) lines.push_back("</BLOCKQUOTE><P>");
  return lines;
}

// The lines as the page's file holds them, each followed by CR LF.
std::string LinesText(const std::vector<std::string>& lines) {
  size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// The page's lines for one entry of the result list, and their text when `with_text`; none for
// a stop line or a file that no longer exists. An entry prepared already (during the scan) is
// taken from the request: each entry is prepared once.
TPreparedFile PrepareEntryOf(TResultsPageRequest& request, size_t i, bool with_text) {
  const std::string& file_name = request.entries.at(i);
  if (IsStopLine(file_name)) return {};
  TPreparedFile entry;
  if (i < request.prepared.size() && !request.prepared[i].lines.empty()) {
    TPreparedFile& prepared = request.prepared[i];
    // One look at the directory tells for all of its files whether any was removed since the
    // scan listed it; the files of a directory that changed are looked up one by one.
    const bool exists = (prepared.directory && InDirectory(file_name, prepared.directory->Path()) &&
                         prepared.directory->Unchanged()) ||
                        FileExists(file_name);
    if (!exists) return {};
    entry.lines = std::move(prepared.lines);
    entry.text = std::move(prepared.text);
  } else {
    TDocumentSummary doc;
    const TSummaryOptions options{request.hit_rules.get(), request.summary_around_hit};
    // With summaries, opening the document tells whether it still exists.
    if (request.summary ? !ReadTitleAndSummary(file_name, doc, options) : !FileExists(file_name)) {
      return {};
    }
    entry.lines = EntryLines(file_name, doc, request.summary);
  }
  if (with_text && entry.text.empty()) entry.text = LinesText(entry.lines);
  return entry;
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
    if (buffer_.size() + text.size() > kBufferSize) Flush();
    if (text.size() > kBufferSize) {
      Write(text);
    } else {
      buffer_ += text;
    }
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

int PageJobs(const TResultsPageRequest& request) {
  const size_t entries = request.entries.size();
  if (request.jobs == 1 || entries < 16) return 0;
  if (request.jobs > 1) return request.jobs;
  // Entries prepared during the scan only need a look at their folder, and a few threads do
  // that while the list is sorted; documents still to be read want more. Two processors are
  // left to the window and the thread writing the page.
  const size_t prepared =
      static_cast<size_t>(std::count_if(request.prepared.begin(), request.prepared.end(),
                                        [](const TPreparedFile& p) { return !p.lines.empty(); }));
  return WorkThreads(0, prepared >= entries / 2 ? 4 : 16);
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

TPreparedFile PrepareResultEntry(const std::string& path, int fd, bool summary,
                                 const TMatchSettings* keywords, bool around_hit,
                                 std::string_view head) {
  TDocumentSummary doc;
  const TSummaryOptions options{keywords, around_hit};
  // Keywords also ask whether the title holds one.
  if (summary || keywords != nullptr) {
    doc = fd >= 0 ? ReadTitleAndSummaryOf(fd, options, head) : ReadTitleAndSummary(path, options);
  }
  TPreparedFile entry;
  entry.lines = EntryLines(path, doc, summary);
  entry.text = LinesText(entry.lines);
  entry.title_hit = doc.title_hit;
  return entry;
}

std::vector<size_t> RelevanceOrder(std::vector<size_t> path_order,
                                   const std::vector<TPreparedFile>& prepared) {
  const auto key = [&prepared](size_t i) {
    return i < prepared.size() ? std::make_pair(prepared[i].title_hit, prepared[i].hits)
                               : std::make_pair(false, int64_t{0});
  };
  std::stable_sort(path_order.begin(), path_order.end(),
                   [&](size_t x, size_t y) { return key(x) > key(y); });
  return path_order;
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

namespace {

// Bytes that the link rules or the view read as more than part of a name: the program-link and
// message splits (blank, "?"), the anchor ("#"), escapes ("%"), the backslash separator, quotes and
// control bytes. Everything else of ASCII stays readable.
bool NeedsEscape(unsigned char byte) {
  return byte <= 0x20 || byte == 0x7F || byte == '%' || byte == '#' || byte == '?' ||
         byte == '\\' || byte == '"';
}

}  // namespace

std::string HrefForPath(const std::string& path) {
  // A path that does not begin with "/" could read as a web link ("http...") or a command word
  // ("EXIT"); its first byte escaped, it reads as neither.
  const bool relative = !path.empty() && path[0] != '/';
  const bool plain = !relative && std::all_of(path.begin(), path.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && !NeedsEscape(byte);
  });
  if (plain) return EscapeHtmlText(path);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size() + 16);
  auto escape = [&](unsigned char byte) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  };
  for (size_t i = 0; i < path.size();) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte < 0x80) {
      if (NeedsEscape(byte) || (relative && i == 0)) {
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
  lines.push_back("<TITLE>Search Results for " +
                  EscapeHtmlMarkup(BlankControls(ShownPath(request.keywords))) +
                  "</TITLE><META charset=\"utf-8\"><BODY>");
  lines.push_back(ExpandExeMacros(request.banner, request.exe_dir));
  lines.push_back("<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>" +
                  std::to_string(CountDocuments(request.entries)) + " documents found</H1>");
  if (request.aborted) lines.push_back("<H3>*** Search Aborted by User ***</H3>");
  return lines;
}

constexpr const char* kFootLine = "<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>";

// The entries of a page prepared in the order found, on a few threads when there are many, each
// into its lines and their text (each line followed by CR LF). Entries are independent, so
// they can be prepared while the list's order is still being found.
class TPreparedEntries {
 public:
  // With `jobs` of 1 or fewer the entries are prepared here and now, one by one, with
  // `before_entry` called before each; otherwise on threads, and `progress` counts them.
  // Once `cancel` is stopped no further entry is begun.
  TPreparedEntries(TResultsPageRequest& request, int jobs, bool with_text,
                   const TBeforeDocument& before_entry, std::atomic<int>& progress,
                   std::stop_token cancel = {})
      : request_(request),
        with_text_(with_text),
        entries_(request.entries.size()),
        progress_(progress),
        cancel_(std::move(cancel)) {
    const size_t n = entries_.size();
    if (jobs <= 1) {
      for (size_t i = 0; i < n; ++i) {
        if (cancel_.stop_requested()) break;
        if (before_entry) before_entry(static_cast<int>(i));
        entries_[i] = PrepareEntryOf(request_, i, with_text_);
      }
      next_ = n;
      return;
    }
    group_.Start(static_cast<size_t>(jobs),
                 [this](const std::stop_token& token, size_t) { Claim(token); });
  }

  // Waits until every entry is prepared, preparing those no thread has begun; throws what
  // preparing an entry threw.
  void Finish() {
    try {
      Claim(group_.Token());
    } catch (...) {
      group_.RequestStop();
      throw;  // the group joins its threads as it goes
    }
    group_.Join();
  }
  TPreparedFile& Entry(size_t i) { return entries_[i]; }

 private:
  void Claim(const std::stop_token& token) {
    constexpr size_t kClaim = 32;
    const size_t n = entries_.size();
    while (!token.stop_requested() && !cancel_.stop_requested()) {
      const size_t first = next_.fetch_add(kClaim);
      if (first >= n) return;
      const size_t end = std::min(n, first + kClaim);
      for (size_t i = first; i < end; ++i) entries_[i] = PrepareEntryOf(request_, i, with_text_);
      progress_.fetch_add(static_cast<int>(end - first), std::memory_order_relaxed);
    }
  }

  TResultsPageRequest& request_;
  const bool with_text_;
  std::vector<TPreparedFile> entries_;
  std::atomic<int>& progress_;
  std::atomic<size_t> next_{0};
  std::stop_token cancel_;
  TThreadGroup group_;  // last: its threads are joined before the entries go
};

// Head, entries in `order` and foot into one list of lines. A long page is gathered in parts
// on a few threads: the entries' lines lie all over memory.
std::vector<std::string> JoinLines(const std::vector<std::string>& head, TPreparedEntries& entries,
                                   const std::vector<size_t>& order) {
  std::vector<size_t> starts(order.size() + 1);
  starts[0] = head.size();
  for (size_t k = 0; k < order.size(); ++k) {
    starts[k + 1] = starts[k] + entries.Entry(order[k]).lines.size();
  }
  std::vector<std::string> lines(starts.back() + 1);
  std::copy(head.begin(), head.end(), lines.begin());
  lines.back() = kFootLine;
  const auto move_lines = [&](size_t first, size_t end) {
    for (size_t k = first; k < end; ++k) {
      std::vector<std::string>& from = entries.Entry(order[k]).lines;
      std::move(from.begin(), from.end(), lines.begin() + static_cast<ptrdiff_t>(starts[k]));
    }
  };
  const size_t parts = order.size() >= 4096 ? 4 : 1;
  RunInParallel(parts, WorkThreads(0, static_cast<int>(parts)), [&](size_t p) {
    move_lines(order.size() * p / parts, order.size() * (p + 1) / parts);
  });
  return lines;
}

// Thrown inside the writer when its cancel token stops it.
struct TCancelled {};

[[noreturn]] void ThrowUnableToWrite(const std::string& result_file, const std::string& error) {
  throw std::runtime_error("Unable to write to " + result_file +
                           (error.empty() ? std::string() : ": " + error));
}

}  // namespace

std::vector<std::string> BuildResultsPage(const TResultsPageRequest& request,
                                          const TBeforeDocument& before_document) {
  TResultsPageRequest taken = request;
  std::atomic<int> progress{0};
  TPreparedEntries entries(taken, PageJobs(taken), false, before_document, progress);
  entries.Finish();
  return JoinLines(HeadLines(taken), entries, ListOrder(taken.entries.size()));
}

void SaveResultsPage(const std::vector<std::string>& lines, const std::string& result_file,
                     TDurability durability) {
  const auto write_lines = [&lines](int fd) {
    TLineOutput out(fd);
    for (const auto& line : lines) out.Put(line);
    return out.Finish();
  };
  std::string error;
  TWriteOptions options;
  options.durability = durability;
  options.links = TLinkPolicy::Replace;
  if (!WriteFileAtomically(result_file, write_lines, &error, options)) {
    ThrowUnableToWrite(result_file, error);
  }
}

struct TResultsPageWriter::TImpl {
  TResultsPageRequest request;
  std::stop_token cancel;
  std::function<void()> on_done;
  std::atomic<bool> cancelled{false};
  std::atomic<int> progress{0};
  std::unique_ptr<TPreparedEntries> entries;
  std::vector<size_t> order;
  std::string result_file;
  std::vector<std::string> lines;
  std::string save_error;
  std::string old_page;
  bool saved = false;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable finished;
  bool started = false;
  bool done = false;
  TThreadGroup thread;  // the thread writing the page; last, so it is joined first

  void Run() {
    try {
      if (!entries) {  // one by one, on this thread
        entries = std::make_unique<TPreparedEntries>(
            request, 1, true, [this](int i) { progress.store(i); }, progress, cancel);
      }
      entries->Finish();
      if (cancel.stop_requested()) throw TCancelled();
      const std::vector<std::string> head = HeadLines(request);
      // The lines are gathered on another thread while the file is written, or after it when
      // there is no thread for that.
      TThreadGroup gather;
      const bool gathering =
          gather.Start([&](const std::stop_token&) { lines = JoinLines(head, *entries, order); });
      // A cancel during the write ends it: the temporary file goes and the old page stays.
      const auto write_page = [&](int fd) {
        TLineOutput out(fd);
        for (const std::string& line : head) out.Put(line);
        size_t written = 0;
        for (const size_t i : order) {
          if (++written % 1024 == 0 && cancel.stop_requested()) {
            errno = ECANCELED;
            return false;
          }
          out.PutText(entries->Entry(i).text);
        }
        out.Put(kFootLine);
        return out.Finish();
      };
      TWriteOptions options;
      options.durability = TDurability::Unsynced;
      options.links = TLinkPolicy::Replace;
      options.set_aside = &old_page;
      saved = WriteFileAtomically(result_file, write_page, &save_error, options);
      if (!saved && cancel.stop_requested()) {
        gather.RequestStop();
        throw TCancelled();
      }
      if (gathering) {
        gather.Join();
      } else {
        lines = JoinLines(head, *entries, order);
      }
      progress.store(order.empty() ? 0 : static_cast<int>(order.size()) - 1);
    } catch (const TCancelled&) {
      cancelled = true;
    } catch (...) {
      failure = std::current_exception();
    }
    // Told before the end is marked, so whoever sees the end (Wait) knows it was told.
    if (on_done) on_done();
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    finished.notify_all();
    entries.reset();
    request = TResultsPageRequest();  // the page is done with it
    // The page replaced is removed once the new one is in use: freeing its space takes a while.
    RemoveSetAside(old_page);
  }
};

TResultsPageWriter::TResultsPageWriter(TResultsPageRequest request, std::stop_token cancel)
    : impl_(std::make_unique<TImpl>()) {
  impl_->request = std::move(request);
  impl_->cancel = std::move(cancel);
  const int jobs = PageJobs(impl_->request);
  if (jobs > 1) {
    impl_->entries = std::make_unique<TPreparedEntries>(
        impl_->request, jobs, true, TBeforeDocument(), impl_->progress, impl_->cancel);
  }
}

// The writing thread is joined as the parts go.
TResultsPageWriter::~TResultsPageWriter() = default;

void TResultsPageWriter::Write(std::vector<size_t> order, std::string result_file,
                               std::function<void()> on_done) {
  if (impl_->started) throw std::logic_error("results page: written once only");
  CheckOrder(order, impl_->request.entries.size());
  impl_->started = true;
  impl_->order = std::move(order);
  impl_->result_file = std::move(result_file);
  impl_->on_done = std::move(on_done);
  // Without a thread for it the page is written here and now.
  TImpl* impl = impl_.get();
  if (!impl->thread.Start([impl](const std::stop_token&) { impl->Run(); })) impl->Run();
}

bool TResultsPageWriter::Cancelled() const {
  return impl_->cancelled.load();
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
  if (!impl_->started) throw std::logic_error("results page: not written");
  {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->finished.wait(lock, [this] { return impl_->done; });
  }
  if (impl_->failure) std::rethrow_exception(impl_->failure);
  if (impl_->cancelled) throw std::logic_error("results page: cancelled");
  lines = std::move(impl_->lines);
  if (!impl_->saved) ThrowUnableToWrite(impl_->result_file, impl_->save_error);
}

void WriteResultsPage(const TResultsPageRequest& request, std::vector<std::string>& result_lines,
                      const std::string& result_file, const TBeforeDocument& before_document) {
  result_lines = BuildResultsPage(request, before_document);
  SaveResultsPage(result_lines, result_file);
}

}  // namespace tevra
