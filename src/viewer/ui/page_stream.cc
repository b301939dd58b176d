#include "viewer/ui/page_stream.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "browser/html_scan.h"
#include "browser/html_slices.h"
#include "core/regular_file.h"
#include "core/text_codec.h"
#include "viewer/ui/page_loader.h"

namespace tevra {
namespace {

// The first slice is small, so the first screen shows soon; the others are large enough that
// the renderer's work per slice outweighs its cost per call, and small enough that the window
// answers its input between two of them.
constexpr size_t kFirstSliceBytes = 32 * 1024;
constexpr size_t kSliceBytes = 48 * 1024;
constexpr size_t kSlicesAhead = 16;  // prepared before the view takes them

// Where the head of a document ends: after its <body> start tag, else after </head>.
size_t HeadEnd(std::string_view html) {
  TTagScanner scanner(html);
  THtmlTag tag;
  size_t end = 0;
  while (scanner.Next(tag)) {
    if (tag.name == "body") return tag.end;
    if (tag.name == "/head") end = tag.end;
    if (tag.name == "script" || tag.name == "style" || tag.name == "title") {
      scanner.SkipRawText(tag.name);
    }
  }
  return end;
}

// The text of every <style> element.
std::string StyleText(std::string_view html) {
  TTagScanner scanner(html);
  THtmlTag tag;
  std::string css;
  while (scanner.Next(tag)) {
    if (tag.name == "style") {
      const size_t from = tag.end;
      const size_t to = scanner.SkipRawText("style");
      css.append(html.substr(from, to - from));
      css += "\n";
    } else if (tag.name == "script" || tag.name == "title") {
      scanner.SkipRawText(tag.name);
    }
  }
  return css;
}

// Private link addresses count from 0 in each slice; in the view they count on from the
// slices before.
void RenumberLinks(std::string& html, size_t first) {
  if (first == 0) return;
  std::string out;
  out.reserve(html.size() + 64);
  size_t pos = 0;
  for (size_t at = html.find(kLinkPrefix); at != std::string::npos;
       at = html.find(kLinkPrefix, pos)) {
    const size_t digits = at + kLinkPrefix.size();
    size_t end = digits;
    while (end < html.size() && html[end] >= '0' && html[end] <= '9') ++end;
    size_t n = 0;
    std::from_chars(html.data() + digits, html.data() + end, n);
    out.append(html, pos, digits - pos);
    out += std::to_string(n + first);
    pos = end;
  }
  out.append(html, pos);
  html = std::move(out);
}

std::atomic<qint64> g_streamed_from{0};
std::atomic<size_t> g_part_bytes{0};
std::atomic<int> g_read_delay_ms{0};

size_t PartBytes() {
  const size_t bytes = g_part_bytes.load();
  return bytes > 0 ? bytes : kPagePartBytes;
}

}  // namespace

qint64 StreamedDocumentBytes() {
  const qint64 bytes = g_streamed_from.load();
  return bytes > 0 ? bytes : kStreamedDocumentBytes;
}

void SetPageStreamSizes(qint64 streamed_from, size_t part_bytes) {
  g_streamed_from = streamed_from;
  g_part_bytes = part_bytes;
}

void SetDocumentReadDelay(int ms) {
  g_read_delay_ms = ms;
}

void WaitDocumentReadDelay(const std::stop_token& stop) {
  const int ms = g_read_delay_ms.load();
  if (ms <= 0) return;
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock<std::mutex> lock(mutex);
  never.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
}

TPageStream::TPageStream(const QString& path, int part) : path_(path), part_(part) {
  if (!thread_.Start([this](const std::stop_token& stop) { Run(stop); })) {
    Run(std::stop_token());  // no thread for it: the document is prepared here and now
  }
}

TPageStream::~TPageStream() {
  thread_.RequestStop();
  thread_.Join();
}

void TPageStream::Run(const std::stop_token& stop) {
  try {
    WaitDocumentReadDelay(stop);
    std::string raw;
    ReadRegularFile(path_.toStdString(), &raw);
    // The encoding is settled for the whole document, as if it were decoded at once.
    std::string charset = DeclaredCharset(raw);
    if (charset.empty()) charset = IsValidUtf8(raw) ? "utf-8" : "windows-1252";
    std::string base_dir = path_.left(path_.lastIndexOf('/') + 1).toStdString();
    const size_t part_bytes = PartBytes();
    THtmlSlicer slicer(raw);
    THtmlSlice slice;
    std::string head;  // the document's head, which begins a part after the first
    size_t target = kFirstSliceBytes;
    size_t part_begin = 0;
    int part = 0;
    size_t links = 0;
    // A slice that cannot be cut in a part's room (a long text without tags, a table larger
    // than a part) is cut there anyway: the renderer never gets more than a part at once.
    while (!stop.stop_requested() && slicer.Next(target, slice, part_bytes)) {
      target = kSliceBytes;
      const bool doc_first = slice.begin == 0;
      if (!doc_first && slice.begin - part_begin >= part_bytes) {
        ++part;
        part_begin = slice.begin;
      }
      if (part > part_) {
        std::lock_guard<std::mutex> lock(mutex_);
        has_next_ = true;
        break;
      }
      if (part < part_ && !doc_first) continue;
      const bool part_first = doc_first || slice.begin == part_begin;
      std::string text = slice.reopen;
      if (part_first && !doc_first) text = head + text;
      text.append(raw, slice.begin, slice.end - slice.begin);
      TPreparedHtml prepared = PrepareSliceUtf8(DecodeToUtf8(text, charset), base_dir);
      if (doc_first) {
        std::lock_guard<std::mutex> lock(mutex_);
        title_ = QString::fromStdString(prepared.title);
        base_target_ = prepared.base_target;
        frameset_ = prepared.frameset.has_value();
        // The renderer applies a style sheet to the whole document wherever it stands; those of
        // the first slice (the head's among them) go with the slices after it.
        head_css_ = QString::fromStdString(StyleText(prepared.html));
        head = raw.substr(0, HeadEnd(std::string_view(raw).substr(0, slice.end)));
        if (frameset_) break;
        if (part_ > 0) continue;
      }
      RenumberLinks(prepared.html, links);
      links += prepared.links.size();
      TPageSlice out;
      out.html =
          QString::fromUtf8(prepared.html.data(), static_cast<qsizetype>(prepared.html.size()));
      out.links = std::move(prepared.links);
      out.first = part_first;
      const size_t span = std::min(part_bytes, raw.size() - part_begin);
      percent_ = static_cast<int>(
          std::min<size_t>(100, (slice.end - part_begin) * 100 / std::max<size_t>(span, 1)));
      Push(std::move(out), stop);
    }
  } catch (...) {
    // Out of memory or an unreadable file: what was shown stays, the rest is not shown.
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  emit Ready();
}

void TPageStream::Push(TPageSlice slice, const std::stop_token& stop) {
  bool was_empty = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (thread_.Size() > 0) {
      room_.wait(lock, stop, [this] { return ready_.size() < kSlicesAhead; });
      if (stop.stop_requested()) return;
    }
    was_empty = ready_.empty();
    ready_.push_back(std::move(slice));
  }
  if (was_empty) emit Ready();
}

std::vector<TPageSlice> TPageStream::Take(size_t most) {
  std::vector<TPageSlice> out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!ready_.empty() && out.size() < most) {
      out.push_back(std::move(ready_.front()));
      ready_.pop_front();
    }
  }
  room_.notify_all();
  return out;
}

bool TPageStream::Done() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_ && ready_.empty();
}

QString TPageStream::Title() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return title_;
}

std::string TPageStream::BaseTarget() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return base_target_;
}

bool TPageStream::IsFrameset() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frameset_;
}

QString TPageStream::HeadCss() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return head_css_;
}

bool TPageStream::HasNextPart() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return has_next_;
}

int TPageStream::Percent() const {
  return percent_.load();
}

}  // namespace tevra
