// TFrameViewer: the document view of the browser page. It shows local HTML documents
// (framesets included), pictures and text files, each frame a QTextBrowser whose link handling,
// history and resource loading are ours. Everything the window relies on is here; the rest is
// the view's own business. Events are plain callbacks, called synchronously on the UI thread.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <stdexcept>

#include "browser/load_time.h"

class QPrinter;

namespace tevra {

struct THitRules;

// Raised by loads: "Can't locate file: <file part>".
class TViewerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The speed of the layouts measured in this run, shared by every view.
TLayoutEstimate& LayoutEstimate();

class TFrameViewer : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameViewer(QWidget* parent = nullptr);
  ~TFrameViewer() override;

  // Loads a file with an optional "#anchor". Throws TViewerError when the file part names no
  // existing regular file. Records the document in the history and fires OnHistoryChange;
  // fires OnProcessing(true/false) around the load.
  void LoadFromFile(const QString& location);
  // Shows an HTML text held in memory; relative links resolve against `base_dir`.
  void LoadFromString(const QString& html, const QString& base_dir = QString());
  void Reload();  // keeps the scroll position
  void Clear();   // no document, empty history; fires OnHistoryChange

  QString CurrentFile() const;    // full path of the document or frameset shown, no anchor
  QString DocumentTitle() const;  // <title> of the document, empty when none

  // History: entries newest first (full paths without anchor), position 0 = newest.
  int HistoryMaxCount() const;
  void SetHistoryMaxCount(int count);
  QStringList History() const;
  int HistoryIndex() const;
  void SetHistoryIndex(int index);  // out of range or current: ignored
  void GoBack();                    // frame-aware; ignored when impossible
  void GoFwd();
  bool BackButtonEnabled() const;  // frames included
  bool FwdButtonEnabled() const;

  // Full path of a link address as the view itself resolves it, relative to the document of
  // the frame that holds the link last clicked or covered (else the active frame).
  QString ExpandLinkPath(const QString& url) const;

  // Active frame: the one last clicked or focused.
  // Forward (or backward) from the caret.
  bool FindText(const QString& text, bool match_case, bool backward = false);
  void CopyToClipboard();  // throws TViewerError("Selected text exceeds buffer size") > 31999
  void SelectAll();
  // False when the printer does not start; with no frame nothing is printed.
  bool Print(QPrinter& printer, int from_page, int to_page);
  QWidget* ActiveViewer() const;  // the QTextBrowser of the active frame, may be null
  QString SelectedText() const;

  // Marks every occurrence of the rules' keywords in every frame in `color`, as an overlay: the
  // document, its selection and what is copied, saved, exported or printed stay as they are.
  // Replaces the marks before; gives the number of hits, in frame order, then by position.
  // Showing another document in any frame drops the marks.
  int HighlightHits(const THitRules& rules, const QColor& color);
  void ClearHits();
  int HitCount() const;
  int CurrentHit() const;         // -1 before the first is shown
  void SetCurrentHit(int index);  // without moving to it
  // Selects hit `index` (0 to HitCount() - 1), makes its frame the active one and scrolls it to
  // about a third from the top.
  void ShowHit(int index);

  double PrintMarginLeft = 2.0, PrintMarginRight = 2.0, PrintMarginTop = 2.0,
         PrintMarginBottom = 2.0;  // centimetres

  bool ViewImages() const;
  void SetViewImages(bool on);
  int ImageCacheCount() const;
  void SetImageCacheCount(int count);  // 0 drops every cached picture
  QString DefFontName() const;
  void SetDefFontName(const QString& name);
  QString DefPreFontName() const;
  void SetDefPreFontName(const QString& name);
  int DefFontSize() const;
  void SetDefFontSize(int points);
  QColor DefFontColor() const;
  void SetDefFontColor(const QColor& color);
  QColor DefHotSpotColor() const;
  void SetDefHotSpotColor(const QColor& color);
  QColor DefBackground() const;
  void SetDefBackground(const QColor& color);
  // "Use my colours for every page": the default colours replace the document's own.
  bool OwnColors() const;
  void SetOwnColors(bool on);
  // Zoom in percent of the fonts' sizes, for every frame at once; kept across documents.
  int Zoom() const;
  void SetZoom(int percent);
  // Told of each change of the zoom (Ctrl+wheel included).
  std::function<void(int percent)> OnZoomChange;

  // Called before any link is followed; set `handled` to keep the view from following it.
  std::function<void(const QString& target, const QString& url, bool& handled)>
      OnHotSpotTargetClick;
  // The link under the mouse changed; empty url when the mouse left a link.
  std::function<void(const QString& target, const QString& url)> OnHotSpotTargetCovered;
  std::function<void()> OnHistoryChange;
  std::function<void(bool processing)> OnProcessing;
  // A document starts to load (`file`, `bytes` its size), or the load ended (an empty `file`):
  // shown, failed or stopped. A large document shown slice by slice ends once it is whole or
  // stopped. The frames of a frameset load as part of it.
  std::function<void(const QString& file, qint64 bytes)> OnLoading;
  // The load under way will take long, and the window waits for the step that comes now: what
  // shows it must be painted at once.
  std::function<void()> OnLoadLong;
  // A document has been shown (opened, reloaded, or moved to in the history, in any frame); a
  // large one shown slice by slice reports again once it is whole.
  std::function<void()> OnDocumentShown;
  // A link the view follows itself names no existing file: "Can't locate file: <path>". The
  // view keeps its document; the window shows the text as an error.
  std::function<void(const QString& text)> OnError;

 private:
  struct TImpl;
  TImpl* d_;
};

}  // namespace tevra
