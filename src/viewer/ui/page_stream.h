// TPageStream: a large HTML document read, decoded and prepared on a thread of its own, slice
// by slice, for a frame that shows each slice as it comes, so the window never waits for the
// whole document. A document too large to hold in the view at once is shown in parts of at
// most kPagePartBytes of its text; the stream yields the slices of one part.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "browser/html_prep.h"
#include "core/thread_group.h"

namespace tevra {

// Documents from this size on are streamed.
inline constexpr qint64 kStreamedDocumentBytes = 1536 * 1024;
// The most of a document's text one part shows: about 25,000 entries of a results page.
inline constexpr size_t kPagePartBytes = 12 * 1024 * 1024;
// The sizes in use; tests make them smaller (0: the default).
qint64 StreamedDocumentBytes();
void SetPageStreamSizes(qint64 streamed_from, size_t part_bytes);
// Tests: every read of a document by the view first waits `ms` (0: not at all), as on a slow
// medium; a stream that is stopped stops waiting.
void SetDocumentReadDelay(int ms);
// That wait, ended early by `stop`.
void WaitDocumentReadDelay(const std::stop_token& stop = {});

struct TPageSlice {
  QString html;                  // for the renderer
  std::vector<TPageLink> links;  // its links with a private address, numbered on from before
  bool first = false;            // the part's first slice, with the document's head
  std::string anchors;           // the slice's text, to tell which anchors it holds
};

class TPageStream : public QObject {
  Q_OBJECT
 public:
  // Starts reading `path` (an existing file) for part `part`.
  TPageStream(const QString& path, int part);
  // Stops the thread and waits for it (a slice at most).
  ~TPageStream() override;

  // No further slice is prepared; the thread ends soon.
  void Stop() { thread_.RequestStop(); }
  // Slices ready so far, in order, at most `most` of them.
  std::vector<TPageSlice> Take(size_t most);
  // Whether every slice of the part was taken.
  bool Done() const;
  // Known once the first slice is ready.
  QString Title() const;
  std::string BaseTarget() const;
  bool IsFrameset() const;  // a frameset document: shown as a whole, not streamed
  // The CSS of the document's head, for the slices after the first.
  QString HeadCss() const;
  int Part() const { return part_; }
  bool HasNextPart() const;
  // How much of the part is read, 0 to 100.
  int Percent() const;

 signals:
  // Slices are ready to be taken (queued to the stream's thread of creation).
  void Ready();

 private:
  void Run(const std::stop_token& stop);
  void Push(TPageSlice slice, const std::stop_token& stop);

  const QString path_;
  const int part_;
  mutable std::mutex mutex_;
  std::condition_variable_any room_;
  std::deque<TPageSlice> ready_;
  bool finished_ = false;  // no more slices will come
  bool has_next_ = false;
  bool frameset_ = false;
  QString title_;
  std::string base_target_;
  QString head_css_;
  std::atomic<int> percent_{0};
  TThreadGroup thread_;  // last: joined before the rest goes
};

}  // namespace tevra
