#include "viewer/ui/frame_viewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include "browser/history_model.h"
#include "browser/hit_finder.h"
#include "browser/view_paths.h"
#include "core/regular_file.h"
#include "platform/qt_text.h"
#include "viewer/ui/doc_browser.h"
#include "viewer/ui/page_loader.h"
#include "viewer/ui/page_stream.h"
#include "viewer/ui/picture_cache.h"
#include "viewer/ui/view_look.h"

namespace tevra {

namespace {

constexpr int kCopyLimit = 31999;
// Slices of a large document are shown for at most this long before the window answers its
// input again.
constexpr qint64 kSliceTimeMs = 25;
// The address of the links between the parts of a document shown in parts.
constexpr const char* kPartPrefix = "tevra-part:";

QString DirOf(const QString& file) {
  int slash = file.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : file.left(slash + 1);
}

// Splitter of a frameset: its panes take the sizes the frameset asks for until the user drags
// a border.
class TFrameSplitter : public QSplitter {
 public:
  TFrameSplitter(Qt::Orientation orientation, std::vector<TFrameLength> lengths)
      : QSplitter(orientation), lengths_(std::move(lengths)) {
    setChildrenCollapsible(false);
    // A frame border the user sees and can drag.
    setStyleSheet(QStringLiteral("QSplitter::handle { background-color: palette(mid); }"));
    connect(this, &QSplitter::splitterMoved, this, [this] { dragged_ = true; });
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QSplitter::resizeEvent(event);
    if (dragged_ || count() == 0) return;
    int total =
        (orientation() == Qt::Horizontal ? width() : height()) - handleWidth() * (count() - 1);
    std::vector<int> sizes = ComputeFrameSizes(lengths_, total);
    QList<int> list(sizes.begin(), sizes.end());
    while (list.size() < count()) list.append(0);
    setSizes(list);
  }

 private:
  std::vector<TFrameLength> lengths_;
  bool dragged_ = false;
};

// A results page of a search: its title and the link back to the search page.
bool IsResultsPage(const TPreparedDocument& page) {
  if (!page.title.startsWith(QLatin1String("Search Results for "))) return false;
  return page.html.contains(QLatin1String(">New Search</A>"), Qt::CaseInsensitive);
}

// The results page written for any browser leaves an empty line after each title and each path
// (their closing <BR>) and wide margins round each summary: a screen holds about three
// entries. The view lays the entries out closer, the page's text as it is.
// `from`: only the blocks from that position on, for a page that was added to.
void CompactResultsLayout(QTextDocument& doc, int from = 0) {
  const qreal base_points =
      doc.defaultFont().pointSizeF() > 0 ? doc.defaultFont().pointSizeF() : 12;
  QTextCursor cursor(&doc);
  cursor.beginEditBlock();
  QTextBlock block = from > 0 ? doc.findBlock(from) : doc.begin();
  while (block.isValid()) {
    const QTextBlock next = block.next();
    const QString text = block.text();
    if (text.endsWith(QChar(QChar::LineSeparator))) {
      const bool summary = block.blockFormat().leftMargin() > 0;
      QTextBlockFormat format = block.blockFormat();
      format.setTopMargin(summary ? 0 : 6);
      format.setBottomMargin(0);
      cursor.setPosition(block.position());
      if (summary) {
        // Summary and path in a slightly smaller type under their title, as a list of
        // results is read.
        format.setLeftMargin(24);
        cursor.setPosition(block.position() + text.size(), QTextCursor::KeepAnchor);
        QTextCharFormat smaller;
        smaller.setFontPointSize(base_points * 0.9);
        cursor.mergeCharFormat(smaller);
      }
      cursor.setBlockFormat(format);
      // The break that ends the block only adds an empty line; a block of nothing else goes.
      if (text.size() == 1 && block != doc.begin()) {
        cursor.setPosition(block.position() - 1);
        cursor.setPosition(block.position() + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
      } else {
        cursor.setPosition(block.position() + text.size() - 1);
        cursor.deleteChar();
      }
    }
    block = next;
  }
  cursor.endEditBlock();
}

}  // namespace

// One frame of the view: the whole view (the root), or a FRAME of a frameset. It shows either a
// document in its browser or a frameset made of child frames.
struct TFrameNode {
  QString name;
  QString id;  // child positions from the root, "" for the root, else "0", "0.1", ...
  TFrameNode* parent = nullptr;
  int depth = 0;  // frameset levels above this frame, of its document and the ones holding it
  std::vector<std::unique_ptr<TFrameNode>> children;
  QWidget* widget = nullptr;  // the browser or the splitter shown for this frame
  TDocBrowser* browser = nullptr;
  QString file;    // the document or frameset shown, full path
  QString anchor;  // anchor it was opened at
  QString title;
  TPreparedDocument page;  // link targets of the document shown
  // A large document still coming, slice by slice; its anchor and scroll position wait until
  // the slice that holds them is shown.
  QPointer<TPageStream> stream;
  QPointer<QTimer> pump;  // shows the next slices once the window has answered its input
  QString pending_anchor;
  int pending_scroll = 0;
  bool results_page = false;  // laid out closer, slice by slice
  int part = 0;               // of a document shown in parts
};

struct TFrameViewer::TImpl {
  TFrameViewer* q;
  QVBoxLayout* layout = nullptr;
  QProgressBar* progress = nullptr;  // shown while a large document comes in
  QString load_whole;                // a streamed document that turned out to be a frameset
  int reload_part = -1;              // while the shown document is read again
  std::unique_ptr<TFrameNode> root;
  THistoryModel history;
  TFrameLog frame_log;
  TPictureCache pictures;
  TViewLook look;
  bool view_images = true;
  TDocBrowser* active = nullptr;
  TDocBrowser* link_browser = nullptr;  // the browser of the link last clicked or covered
  int processing_depth = 0;
  // The load under way: begun by the first document shown in it, ended once nothing of it is
  // still coming (a large document comes on after the processing event).
  bool load_begun = false;
  bool load_fresh = false;  // the next document shown begins a load of its own
  bool load_told_long = false;
  QElapsedTimer load_clock;
  struct TShownHit {
    TDocBrowser* browser;
    int start, length;
  };
  std::vector<TShownHit> hits;
  int current_hit = -1;
  // The frames with hits: their range in `hits`, the marks' format and what keeps them current.
  struct TMarks {
    size_t first = 0, end = 0;
    QTextCharFormat format;
    std::vector<QMetaObject::Connection> connections;
  };
  std::map<TDocBrowser*, TMarks> marked;

  explicit TImpl(TFrameViewer* viewer) : q(viewer) {}

  // Fires OnProcessing(true) now and OnProcessing(false) when it goes out of scope; nested
  // loads report once.
  struct TProcessing {
    TImpl* d;
    explicit TProcessing(TImpl* impl) : d(impl) {
      if (d->processing_depth++ == 0) {
        d->load_fresh = true;
        if (d->q->OnProcessing) d->q->OnProcessing(true);
      }
    }
    ~TProcessing() {
      if (--d->processing_depth > 0) return;
      d->load_fresh = false;
      if (d->q->OnProcessing) d->q->OnProcessing(false);
      d->EndLoadIfDone();
    }
  };

  void BeginLoad(const QString& file) {
    if (load_begun && !load_fresh) return;  // a frame of the document being loaded
    load_begun = true;
    load_fresh = false;
    load_told_long = false;
    load_clock.start();
    if (q->OnLoading) q->OnLoading(file, QFileInfo(file).size());
  }

  void EndLoadIfDone() {
    if (!load_begun || processing_depth > 0 || AnyStream(root.get())) return;
    load_begun = false;
    if (q->OnLoading) q->OnLoading(QString(), 0);
  }

  // Runs `read` (the reading of a document's file) on a thread of its own while the window
  // waits for it, so that a read that outlasts the time left of kLongLoadMs (a slow medium) is
  // told while it goes on.
  template <typename F>
  auto Watched(F&& read) -> decltype(read()) {
    if (!load_begun || load_told_long) {
      WaitDocumentReadDelay();
      return read();
    }
    std::future<decltype(read())> result;
    try {
      result = std::async(std::launch::async, [&read] {
        WaitDocumentReadDelay();
        return read();
      });
    } catch (const std::system_error&) {  // no thread for it: read here
      WaitDocumentReadDelay();
      return read();
    }
    const qint64 left = static_cast<qint64>(kLongLoadMs) - load_clock.elapsed();
    if (result.wait_for(std::chrono::milliseconds(std::max<qint64>(left, 0))) ==
        std::future_status::timeout) {
      load_told_long = true;
      if (q->OnLoadLong) q->OnLoadLong();
    }
    return result.get();
  }

  // Lays out `chars` characters with `lay_out`, telling first when the load will be long: the
  // window cannot show anything while the layout runs.
  template <typename F>
  void TimedLayout(qsizetype chars, F&& lay_out) {
    const size_t n = static_cast<size_t>(std::max<qsizetype>(chars, 0));
    if (load_begun && !load_told_long &&
        LayoutEstimate().LongAhead(static_cast<double>(load_clock.elapsed()), n)) {
      load_told_long = true;
      if (q->OnLoadLong) q->OnLoadLong();
    }
    QElapsedTimer clock;
    clock.start();
    lay_out();
    LayoutEstimate().Learn(n, static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }

  void HistoryChanged() {
    if (q->OnHistoryChange) q->OnHistoryChange();
    DocumentShown();
  }

  void DocumentShown() {
    if (q->OnDocumentShown) q->OnDocumentShown();
  }

  void ClearHits() {
    for (auto& [browser, marks] : marked) {
      for (const QMetaObject::Connection& c : marks.connections) QObject::disconnect(c);
      if (BrowserAlive(browser)) browser->setExtraSelections({});
    }
    marked.clear();
    hits.clear();
    current_hit = -1;
  }

  // Only the hits in and near the visible part of a frame carry marks: a mark costs the
  // layout of its text, and a long document may have thousands of hits.
  void UpdateMarks(TDocBrowser* browser) {
    auto it = marked.find(browser);
    if (it == marked.end() || !BrowserAlive(browser)) return;
    const TMarks& marks = it->second;
    QWidget* port = browser->viewport();
    constexpr int kMargin = 4000;  // characters before and after the visible part
    const int first = browser->cursorForPosition(QPoint(0, 0)).position() - kMargin;
    const int last =
        browser->cursorForPosition(QPoint(port->width(), port->height())).position() + kMargin;
    auto from =
        std::lower_bound(hits.begin() + marks.first, hits.begin() + marks.end, first,
                         [](const TShownHit& h, int pos) { return h.start + h.length < pos; });
    QList<QTextEdit::ExtraSelection> selections;
    QTextDocument* doc = browser->document();
    for (auto h = from; h != hits.begin() + marks.end && h->start <= last; ++h) {
      QTextEdit::ExtraSelection mark;
      mark.cursor = QTextCursor(doc);
      mark.cursor.setPosition(h->start);
      mark.cursor.setPosition(h->start + h->length, QTextCursor::KeepAnchor);
      mark.format = marks.format;
      selections.append(mark);
    }
    browser->setExtraSelections(selections);
  }

  void Browsers(TFrameNode* node, std::vector<TDocBrowser*>& out) {
    if (!node) return;
    if (node->browser) out.push_back(node->browser);
    for (auto& child : node->children) Browsers(child.get(), out);
  }

  TFrameNode* NodeOf(TDocBrowser* browser, TFrameNode* node = nullptr) {
    if (!node) node = root.get();
    if (!node || !browser) return nullptr;
    if (node->browser == browser) return node;
    for (auto& child : node->children)
      if (TFrameNode* found = NodeOf(browser, child.get())) return found;
    return nullptr;
  }

  TFrameNode* NodeById(const QString& id) {
    TFrameNode* node = root.get();
    if (id.isEmpty()) return node;
    for (const QString& part : id.split(QLatin1Char('.'))) {
      int index = part.toInt();
      if (!node || index < 0 || index >= static_cast<int>(node->children.size())) return nullptr;
      node = node->children[index].get();
    }
    return node;
  }

  TFrameNode* NodeByName(const QString& name, TFrameNode* node) {
    if (!node) return nullptr;
    if (node != root.get() && node->name.compare(name, Qt::CaseInsensitive) == 0) return node;
    for (auto& child : node->children)
      if (TFrameNode* found = NodeByName(name, child.get())) return found;
    return nullptr;
  }

  TDocBrowser* FirstBrowser(TFrameNode* node) {
    if (!node) return nullptr;
    if (node->browser) return node->browser;
    for (auto& child : node->children)
      if (TDocBrowser* b = FirstBrowser(child.get())) return b;
    return nullptr;
  }

  bool BrowserAlive(TDocBrowser* browser) { return browser && NodeOf(browser); }

  TDocBrowser* Active() {
    if (!BrowserAlive(active)) active = FirstBrowser(root.get());
    return active;
  }

  // Empties a frame: its widget and child frames go.
  void ResetNode(TFrameNode* node) {
    if (active && NodeOf(active, node)) active = nullptr;
    if (link_browser && NodeOf(link_browser, node)) link_browser = nullptr;
    DropStream(node);
    node->children.clear();
    if (node->widget) {
      node->widget->hide();
      node->widget->deleteLater();
      node->widget->setParent(nullptr);
    }
    node->widget = nullptr;
    node->browser = nullptr;
    node->file.clear();
    node->anchor.clear();
    node->title.clear();
    node->page = TPreparedDocument();
  }

  TDocBrowser* NewBrowser() {
    auto* browser = new TDocBrowser;
    browser->setFrameShape(QFrame::NoFrame);
    browser->ResourceLoader = [this](int type, const QUrl& address, const QString& base_dir) {
      return LoadResource(type, address, base_dir);
    };
    browser->AnchorDecoder = [this, browser](const QString& stored, QString& address,
                                             QString& target) {
      TFrameNode* node = NodeOf(browser);
      if (node) node->page.DecodeAnchor(stored, address, target);
    };
    browser->OnCovered = [this, browser](const QString& target, const QString& address) {
      link_browser = browser;
      if (q->OnHotSpotTargetCovered) q->OnHotSpotTargetCovered(target, address);
    };
    browser->OnActivated = [this, browser](const QString& target, const QString& address) {
      link_browser = browser;
      active = browser;
      LinkClicked(browser, target, address);
    };
    browser->OnFocused = [this, browser] { active = browser; };
    browser->OnZoomWheel = [this](int steps) { q->SetZoom(StepZoom(look.zoom, steps)); };
    // Esc while a large document comes in: what is shown stays, the rest is not read.
    browser->OnEscape = [this] {
      if (!AnyStream(root.get())) return false;
      StopLoading(root.get());
      UpdateProgress();
      return true;
    };
    return browser;
  }

  QVariant LoadResource(int type, const QUrl& address, const QString& base_dir) {
    if (type == QTextDocument::ImageResource) {
      QString path = ResolveResource(address, base_dir);
      if (path.isEmpty()) return {};
      if (!view_images) return PlaceholderImage(TPictureCache::PeekSize(path));
      QImage image = pictures.Load(path);
      if (image.isNull()) return {};
      return image;
    }
    return {};
  }

  static QImage PlaceholderImage(QSize size) {
    if (!size.isValid() || size.isEmpty()) size = QSize(16, 16);
    size = size.boundedTo(QSize(4000, 4000));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return image;
  }

  static QString ResolveResource(const QUrl& address, const QString& base_dir) {
    // Qt re-encodes what the document wrote; try the text as Qt keeps it, then decoded.
    for (const QString& text :
         {address.toString(QUrl::FullyEncoded),
          QUrl::fromPercentEncoding(address.toString(QUrl::FullyEncoded).toUtf8())}) {
      std::string file = SplitAnchor(Std(text)).file;
      std::string found = FindExistingFile(LinkFilePath(file, Std(base_dir)));
      if (!found.empty()) return Qs(found);
    }
    return {};
  }

  // Shows `file` (an existing regular file) in `node`, at `anchor`. A frame that shows a
  // document keeps its browser for the next one.
  void ShowFile(TFrameNode* node, const QString& file, const QString& anchor, QWidget* container) {
    if (!hits.empty()) ClearHits();
    DropStream(node);
    BeginLoad(file);
    TDocKind kind = DocKindOf(Std(file));
    if (kind == TDocKind::Html && file != load_whole &&
        QFileInfo(file).size() >= StreamedDocumentBytes()) {
      // A document read again shows the part it showed.
      const int part = reload_part >= 0 && node->file == file ? reload_part : 0;
      StreamFile(node, file, anchor, container, part);
      return;
    }
    TPreparedDocument page;
    if (kind == TDocKind::Html) {
      std::string bytes;
      // An unreadable file shows as an empty document.
      if (Watched([&] { return ReadRegularFile(Std(file), &bytes); }))
        page = PrepareDocumentBytes(bytes, file);
    }
    // The frameset at the depth limit shows its innermost frames' documents; deeper than that
    // a frameset document shows as a plain one.
    const bool frameset = page.frameset && node->depth < kMaxFrameDepth;
    TDocBrowser* browser = !frameset && node->children.empty() ? node->browser : nullptr;
    if (browser) {
      browser->ResetLinkState();
    } else {
      ResetNode(node);
    }
    node->file = file;
    node->anchor = anchor;
    node->page = std::move(page);
    node->title = kind == TDocKind::Html ? node->page.title : QString();
    if (frameset) {
      node->widget = BuildFrameset(node, *node->page.frameset, node->id, node->depth + 1);
      Attach(node, container);
      return;
    }
    const bool attach = browser == nullptr;
    if (!browser) {
      browser = NewBrowser();
      node->browser = browser;
      node->widget = browser;
    }
    browser->SetBaseDir(DirOf(file));
    ApplyLook(*browser, look, kind == TDocKind::Text);
    // A large document shown here before left its head's rules for its later slices.
    browser->document()->setDefaultStyleSheet(QString());
    if (attach) Attach(node, container);
    if (kind == TDocKind::Text) {
      const QString text = Watched([file] { return ReadDocumentText(file); });
      TimedLayout(text.size(), [&] { browser->setPlainText(text); });
    } else if (kind == TDocKind::Picture) {
      QString name = QFileInfo(file).fileName().toHtmlEscaped();
      browser->setHtml(QStringLiteral("<html><body><img src=\"%1\"></body></html>").arg(name));
    } else {
      TimedLayout(node->page.html.size(), [&] { browser->setHtml(node->page.html); });
      FinishLook(*browser->document(), look);
      if (IsResultsPage(node->page)) CompactResultsLayout(*browser->document());
      node->page.html.clear();  // the document holds it now
    }
    if (!anchor.isEmpty()) browser->scrollToAnchor(anchor);
  }

  // Shows part `part` of a large document in `node` as it is read: the window goes on while
  // the slices come.
  void StreamFile(TFrameNode* node, const QString& file, const QString& anchor, QWidget* container,
                  int part) {
    BeginLoad(file);
    TDocBrowser* browser = node->children.empty() ? node->browser : nullptr;
    if (browser) {
      DropStream(node);
      browser->ResetLinkState();
    } else {
      ResetNode(node);
    }
    // Another part of the same document keeps its kind.
    const bool results_page = part > 0 && node->file == file && node->results_page;
    node->file = file;
    node->anchor = anchor;
    node->page = TPreparedDocument();
    node->title.clear();
    node->results_page = results_page;
    node->part = part;
    const bool attach = browser == nullptr;
    if (!browser) {
      browser = NewBrowser();
      node->browser = browser;
      node->widget = browser;
    }
    browser->SetBaseDir(DirOf(file));
    ApplyLook(*browser, look, false);
    browser->document()->setDefaultStyleSheet(QString());
    browser->clear();
    if (attach) Attach(node, container);
    node->pending_anchor = anchor;
    node->pending_scroll = 0;
    auto* stream = new TPageStream(file, part);
    stream->setParent(q);
    node->stream = stream;
    // Slices are shown from a timer, so input waiting in the window's queue comes first.
    auto* pump = new QTimer(stream);
    pump->setSingleShot(true);
    pump->setInterval(0);
    node->pump = pump;
    QObject::connect(pump, &QTimer::timeout, q, [this, stream] { Pump(stream); });
    QObject::connect(stream, &TPageStream::Ready, pump, [pump] {
      if (!pump->isActive()) pump->start();
    });
    Pump(stream);
  }

  TFrameNode* NodeOfStream(const TPageStream* stream, TFrameNode* node) {
    if (!node) return nullptr;
    if (node->stream == stream) return node;
    for (auto& child : node->children)
      if (TFrameNode* found = NodeOfStream(stream, child.get())) return found;
    return nullptr;
  }

  // Shows the slices that are ready, for a few dozen milliseconds at most, then lets the
  // window answer its input before the next ones.
  void Pump(TPageStream* stream) {
    TFrameNode* node = NodeOfStream(stream, root.get());
    if (!node || !node->browser) return;
    TDocBrowser* browser = node->browser;
    QTextDocument* doc = browser->document();
    QElapsedTimer clock;
    clock.start();
    bool more = false;
    while (!(more = clock.elapsed() >= kSliceTimeMs)) {
      std::vector<TPageSlice> slices = stream->Take(1);
      if (slices.empty()) break;
      TPageSlice& slice = slices.front();
      if (slice.first) {
        node->title = stream->Title();
        node->page.base_target = stream->BaseTarget();
        browser->setHtml(slice.html);
        FinishLook(*doc, look);
        if (stream->Part() == 0) {
          TPreparedDocument head;
          head.title = node->title;
          head.html = slice.html;
          node->results_page = IsResultsPage(head);
        }
        if (node->results_page) CompactResultsLayout(*doc);
        // The rules of the document's head apply to the slices after the first too.
        doc->setDefaultStyleSheet(stream->HeadCss());
        if (stream->Part() > 0) {
          QTextCursor top(doc);
          top.insertHtml(PartLinks(stream->Part(), true, true));
        }
        if (node == root.get()) HistoryChanged();  // the title is known now
      } else {
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        const int from = cursor.position();
        cursor.insertHtml(slice.html);
        FinishLook(*doc, look, from);
        if (node->results_page) CompactResultsLayout(*doc, from);
      }
      for (TPageLink& link : slice.links) node->page.links.push_back(std::move(link));
      if (!node->pending_anchor.isEmpty() && HoldsAnchor(slice.html, node->pending_anchor)) {
        browser->scrollToAnchor(node->pending_anchor);
        node->pending_anchor.clear();
      }
      ApplyPendingScroll(node, false);
    }
    if (stream->Done()) {
      if (stream->IsFrameset()) {
        // A frameset is shown as a whole, as every other one.
        const QString file = node->file, anchor = node->anchor;
        load_whole = file;
        ReplaceFrame(node, file, anchor);
        load_whole.clear();
        HistoryChanged();
        UpdateProgress();
        return;
      }
      if (!node->pending_anchor.isEmpty()) browser->scrollToAnchor(node->pending_anchor);
      node->pending_anchor.clear();
      ApplyPendingScroll(node, true);
      if (stream->HasNextPart() || stream->Part() > 0)
        AppendLine(node, PartLinks(stream->Part(), stream->HasNextPart(), false));
      DropStream(node);
      // The whole document is there now: what was marked on its first slices is marked anew.
      DocumentShown();
    } else if (more && node->pump) {
      node->pump->start();
    }
    UpdateProgress();
  }

  static bool HoldsAnchor(const QString& html, const QString& anchor) {
    for (const QString& attr : {QStringLiteral("name="), QStringLiteral("id=")}) {
      for (const QString& quote : {QStringLiteral("\""), QStringLiteral("'"), QString()}) {
        if (html.contains(attr + quote + anchor + quote, Qt::CaseInsensitive)) return true;
      }
    }
    return false;
  }

  // The links between the parts of a document too large to show at once.
  static QString PartLinks(int part, bool next, bool top) {
    QString text =
        QStringLiteral("<p><i>%1</i>")
            .arg(TFrameViewer::tr("This document is long and shown in parts: this is part %1.")
                     .arg(part + 1)
                     .toHtmlEscaped());
    if (part > 0)
      text += QStringLiteral(" <a href=\"%1%2\">%3</a>")
                  .arg(kPartPrefix)
                  .arg(part - 1)
                  .arg(TFrameViewer::tr("Previous part").toHtmlEscaped());
    if (next)
      text += QStringLiteral(" <a href=\"%1%2\">%3</a>")
                  .arg(kPartPrefix)
                  .arg(part + 1)
                  .arg(TFrameViewer::tr("Next part").toHtmlEscaped());
    text += QStringLiteral("</p>");
    return top ? text + QStringLiteral("<hr>") : QStringLiteral("<hr>") + text;
  }

  void AppendLine(TFrameNode* node, const QString& html) {
    QTextCursor cursor(node->browser->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertHtml(html);
  }

  // A scroll position asked for before the document was that long is taken once it is, or
  // as far as it goes when the document is complete.
  void ApplyPendingScroll(TFrameNode* node, bool complete) {
    if (node->pending_scroll <= 0 || !node->browser) return;
    QScrollBar* bar = node->browser->verticalScrollBar();
    if (!complete && bar->maximum() < node->pending_scroll) return;
    bar->setValue(node->pending_scroll);
    node->pending_scroll = 0;
  }

  void DropStream(TFrameNode* node) {
    if (!node->stream) return;
    TPageStream* stream = node->stream;
    node->stream = nullptr;
    stream->disconnect(q);
    stream->Stop();
    stream->deleteLater();
    UpdateProgress();
    EndLoadIfDone();
  }

  bool AnyStream(TFrameNode* node) {
    if (!node) return false;
    if (node->stream) return true;
    return std::any_of(node->children.begin(), node->children.end(),
                       [this](const auto& child) { return AnyStream(child.get()); });
  }

  int StreamPercent(TFrameNode* node) {
    if (!node) return 100;
    int percent = node->stream ? node->stream->Percent() : 100;
    for (auto& child : node->children) percent = std::min(percent, StreamPercent(child.get()));
    return percent;
  }

  void UpdateProgress() {
    if (!progress) return;
    const bool loading = AnyStream(root.get());
    if (loading) progress->setValue(StreamPercent(root.get()));
    progress->setVisible(loading);
  }

  // Esc while a large document comes in: what is shown stays, the rest is not read.
  void StopLoading(TFrameNode* node) {
    if (!node) return;
    if (node->stream && node->browser) {
      DropStream(node);
      AppendLine(
          node,
          QStringLiteral("<p><i>%1</i></p>")
              .arg(TFrameViewer::tr("The rest of this document was not loaded.").toHtmlEscaped()));
    }
    for (auto& child : node->children) StopLoading(child.get());
  }

  // Puts the frame's widget where it belongs: the view itself for the root, else the slot
  // prepared by the frameset.
  void Attach(TFrameNode* node, QWidget* container) {
    if (!container) {
      layout->insertWidget(0, node->widget);
    } else if (auto* splitter = qobject_cast<QSplitter*>(container)) {
      int index = container->property("tevra_slot").toInt();
      splitter->insertWidget(index, node->widget);
    }
    node->widget->show();
  }

  // The frameset `frameset` at nesting level `level` (the outermost frameset of the view is level
  // 1); its frames are that deep. At the depth limit it shows its innermost frames alone.
  QWidget* BuildFrameset(TFrameNode* node, const TFrameSpec& frameset, const QString& id_prefix,
                         int level) {
    const TFrameSpec flat = level >= kMaxFrameDepth ? FlattenFrameset(frameset) : TFrameSpec();
    const TFrameSpec& shape = level >= kMaxFrameDepth ? flat : frameset;
    int rows = static_cast<int>(shape.rows.size());
    int cols = static_cast<int>(shape.cols.size());
    bool by_rows = rows > 1 || cols == 1;
    auto* outer = new TFrameSplitter(by_rows ? Qt::Vertical : Qt::Horizontal,
                                     by_rows ? shape.rows : shape.cols);
    outer->setHandleWidth(shape.border ? 4 : 0);
    size_t child_index = 0;
    int outer_count = by_rows ? rows : cols;
    for (int r = 0; r < outer_count; ++r) {
      QSplitter* row = outer;
      int inner_count = 1;
      if (by_rows && cols > 1) {
        auto* inner = new TFrameSplitter(Qt::Horizontal, shape.cols);
        inner->setHandleWidth(shape.border ? 4 : 0);
        outer->addWidget(inner);
        row = inner;
        inner_count = cols;
      }
      for (int c = 0; c < inner_count; ++c) {
        if (child_index >= shape.children.size()) {
          row->addWidget(new QWidget);  // a frameset with fewer frames than panes
          continue;
        }
        const TFrameSpec& part = shape.children[child_index++];
        if (part.is_frameset) {
          row->addWidget(BuildFrameset(node, part, id_prefix, level + 1));
          continue;
        }
        auto child = std::make_unique<TFrameNode>();
        child->parent = node;
        child->name = Qs(part.name);
        child->depth = level;
        int index = static_cast<int>(node->children.size());
        child->id = node->id.isEmpty() ? QString::number(index)
                                       : node->id + QLatin1Char('.') + QString::number(index);
        TFrameNode* raw = child.get();
        node->children.push_back(std::move(child));
        row->setProperty("tevra_slot", row->count());
        LoadFrameSource(raw, Qs(part.src), node, row);
      }
    }
    return outer;
  }

  bool IncludedAbove(TFrameNode* node, const QString& file) {
    for (TFrameNode* up = node->parent; up; up = up->parent)
      if (up->file == file) return true;
    return false;
  }

  // Loads a FRAME's src into a new frame; a missing file, a frameset that includes itself or
  // one nested too deep leaves the frame empty.
  void LoadFrameSource(TFrameNode* node, const QString& src, TFrameNode* holder,
                       QSplitter* container) {
    TLocationParts parts = SplitAnchor(Std(src));
    std::string path = FindExistingFile(LinkFilePath(parts.file, Std(DirOf(holder->file))));
    QString file = Qs(path);
    if (path.empty() || parts.file.empty() || IncludedAbove(node, file) ||
        node->depth > kMaxFrameDepth) {
      TDocBrowser* browser = NewBrowser();
      ApplyLook(*browser, look, false);
      node->browser = browser;
      node->widget = browser;
      Attach(node, container);
      return;
    }
    ShowFile(node, file, Qs(parts.anchor), container);
  }

  // Loads a file into a frame that is already shown, in the same place.
  void ReplaceFrame(TFrameNode* node, const QString& file, const QString& anchor) {
    if (node == root.get()) {
      ShowFile(node, file, anchor, nullptr);
      return;
    }
    QWidget* old = node->widget;
    auto* splitter = old ? qobject_cast<QSplitter*>(old->parentWidget()) : nullptr;
    int index = splitter ? splitter->indexOf(old) : 0;
    QList<int> sizes = splitter ? splitter->sizes() : QList<int>();
    if (splitter) splitter->setProperty("tevra_slot", index);
    ShowFile(node, file, anchor, splitter);
    if (splitter) splitter->setSizes(sizes);
  }

  int ScrollOf(TFrameNode* node) {
    return node && node->browser ? node->browser->verticalScrollBar()->value() : 0;
  }

  void ScrollTo(TDocBrowser* browser, int y) {
    if (!browser || y <= 0) return;
    if (TFrameNode* node = NodeOf(browser); node && node->stream) {
      node->pending_scroll = y;
      return;
    }
    // The layout runs lazily; lay the document out so the scroll range is known.
    QTextDocument* doc = browser->document();
    doc->documentLayout()->blockBoundingRect(doc->lastBlock());
    browser->verticalScrollBar()->setValue(y);
  }

  // Loads a document as the view's new main document.
  // Shows a document as the view's main document. The document shown already is read again
  // when asked to load it (it may have changed, like a results page written anew) and is only
  // moved to the anchor when a link leads into it; either way it stays one history entry.
  void LoadMain(const QString& file, const QString& anchor, bool read_again) {
    const bool same = root && !file.isEmpty() && root->file == file;
    if (same && !read_again && root->browser) {
      if (!anchor.isEmpty())
        root->browser->scrollToAnchor(anchor);
      else
        root->browser->verticalScrollBar()->setValue(0);
      root->anchor = anchor;
      if (THistoryEntry* current = history.Current()) current->anchor = Std(anchor);
      HistoryChanged();
      return;
    }
    THistoryEntry* current = history.Current();
    if (current && !same) current->scroll_y = ScrollOf(root.get());
    ShowFile(root.get(), file, anchor, nullptr);
    frame_log.Clear();
    if (same && current && current->file == Std(file)) {
      current->anchor = Std(anchor);
      current->scroll_y = 0;
    } else {
      history.Add(THistoryEntry{Std(file), Std(anchor), 0});
    }
    active = FirstBrowser(root.get());
    HistoryChanged();
  }

  // Shows the current history entry.
  void ShowEntry() {
    THistoryEntry* entry = history.Current();
    if (!entry) return;
    QString file = Qs(entry->file);
    if (!IsRegularFile(entry->file)) throw TViewerError("Can't locate file: " + entry->file);
    TProcessing processing(this);
    ShowFile(root.get(), file, Qs(entry->anchor), nullptr);
    frame_log.Clear();
    active = FirstBrowser(root.get());
    if (entry->scroll_y > 0) ScrollTo(root->browser, entry->scroll_y);
    HistoryChanged();
  }

  bool MoveMain(int index) {
    int old = history.Index();
    if (THistoryEntry* current = history.Current()) current->scroll_y = ScrollOf(root.get());
    if (!history.SetIndex(index)) return false;
    try {
      ShowEntry();
    } catch (...) {
      history.SetIndex(old);
      throw;
    }
    return true;
  }

  void ShowFrameLocation(const TFrameStep& step, bool forward) {
    TFrameNode* node = NodeById(Qs(step.frame));
    if (!node) return;
    TLocationParts parts = SplitAnchor(forward ? step.to : step.from);
    TProcessing processing(this);
    if (node->file == Qs(parts.file) && node->browser) {
      if (!parts.anchor.empty()) node->browser->scrollToAnchor(Qs(parts.anchor));
    } else if (IsRegularFile(parts.file)) {
      ReplaceFrame(node, Qs(parts.file), Qs(parts.anchor));
    }
    HistoryChanged();
  }

  void LinkClicked(TDocBrowser* browser, const QString& target, const QString& address) {
    if (address.startsWith(QLatin1String(kPartPrefix))) {
      bool ok = false;
      const int part = address.mid(static_cast<int>(strlen(kPartPrefix))).toInt(&ok);
      TFrameNode* node = NodeOf(browser);
      if (ok && part >= 0 && node && !node->file.isEmpty()) {
        StreamFile(node, node->file, QString(), nullptr, part);
      }
      return;
    }
    bool handled = false;
    if (q->OnHotSpotTargetClick) q->OnHotSpotTargetClick(target, address, handled);
    if (handled || !BrowserAlive(browser)) return;
    try {
      Follow(browser, target, address);
    } catch (const std::exception& e) {
      ReportError(QString::fromUtf8(e.what()));
    }
  }

  void ReportError(const QString& text) {
    if (q->OnError) q->OnError(text);
  }

  TFrameNode* TargetNode(TFrameNode* source, const QString& target) {
    QString t = target.trimmed();
    if (t.isEmpty()) t = Qs(source->page.base_target);
    if (t.isEmpty() || t.compare(QLatin1String("_self"), Qt::CaseInsensitive) == 0) return source;
    if (t.compare(QLatin1String("_parent"), Qt::CaseInsensitive) == 0)
      return source->parent ? source->parent : root.get();
    if (t.startsWith(QLatin1Char('_'))) return root.get();  // _top, _blank and the like
    TFrameNode* named = NodeByName(t, root.get());
    return named ? named : root.get();
  }

  void Follow(TDocBrowser* browser, const QString& target, const QString& address) {
    TFrameNode* source = NodeOf(browser);
    if (!source) return;
    TFrameNode* node = TargetNode(source, target);
    TLocationParts parts = SplitAnchor(Std(address));
    QString anchor = Qs(parts.anchor);
    TProcessing processing(this);
    if (parts.file.empty()) {
      // "#name": an anchor in the document holding the link.
      if (node == source || !node->browser) {
        browser->scrollToAnchor(anchor);
        return;
      }
      parts.file = Std(source->file);
    }
    std::string wanted = LinkFilePath(parts.file, Std(DirOf(source->file)));
    std::string path = FindExistingFile(wanted);
    if (path.empty()) throw TViewerError("Can't locate file: " + DecodePercent(wanted));
    QString file = Qs(path);
    if (node == root.get()) {
      LoadMain(file, anchor, false);
      return;
    }
    if (node->file == file && node->browser) {
      if (!anchor.isEmpty()) node->browser->scrollToAnchor(anchor);
      return;
    }
    TFrameStep step{Std(node->id),
                    Std(node->file) + (node->anchor.isEmpty() ? "" : "#" + Std(node->anchor)),
                    path + (anchor.isEmpty() ? "" : "#" + Std(anchor))};
    if (IncludedAbove(node, file)) return;
    ReplaceFrame(node, file, anchor);
    frame_log.Push(std::move(step));
    if (TDocBrowser* b = FirstBrowser(node)) active = b;
    HistoryChanged();
  }

  // Lays out and paints pages `from`..`to` (1-based, clamped) of `source` onto the printer;
  // false when the printer does not start.
  bool PrintDocument(QTextDocument* source, QPrinter& printer, int from, int to) {
    std::unique_ptr<QTextDocument> doc(source->clone());
    if (look.own_colors) DropLookColors(*doc);
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(q->PrintMarginLeft * 10, q->PrintMarginTop * 10,
                                     q->PrintMarginRight * 10, q->PrintMarginBottom * 10),
                           QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Lay the clone out at the printer's resolution, page by page.
    doc->documentLayout()->setPaintDevice(&printer);
    QTextFrameFormat root_format = doc->rootFrame()->frameFormat();
    root_format.setMargin(0);
    doc->rootFrame()->setFrameFormat(root_format);
    doc->setPageSize(page.size());
    int pages = doc->pageCount();
    if (from < 1) from = 1;
    if (to < from || to > pages) to = pages;
    bool first = true;
    for (int p = from; p <= to; ++p) {
      if (!first) printer.newPage();
      first = false;
      painter.save();
      painter.translate(0, -(p - 1) * page.height());
      QAbstractTextDocumentLayout::PaintContext context;
      context.clip = QRectF(0, (p - 1) * page.height(), page.width(), page.height());
      painter.setClipRect(context.clip);
      doc->documentLayout()->draw(&painter, context);
      painter.restore();
    }
    return painter.end();
  }
};

TLayoutEstimate& LayoutEstimate() {
  static TLayoutEstimate estimate;
  return estimate;
}

TFrameViewer::TFrameViewer(QWidget* parent) : QWidget(parent), d_(new TImpl(this)) {
  setObjectName(QStringLiteral("HTMLViewer1"));
  d_->layout = new QVBoxLayout(this);
  d_->layout->setContentsMargins(0, 0, 0, 0);
  d_->root = std::make_unique<TFrameNode>();
  d_->root->browser = d_->NewBrowser();
  d_->root->widget = d_->root->browser;
  ApplyLook(*d_->root->browser, d_->look, false);
  d_->layout->addWidget(d_->root->widget);
  d_->progress = new QProgressBar(this);
  d_->progress->setObjectName(QStringLiteral("PB_Loading"));
  d_->progress->setRange(0, 100);
  d_->progress->setFormat(tr("Loading the document: %p % (Esc stops)"));
  d_->progress->hide();
  d_->layout->addWidget(d_->progress);
}

TFrameViewer::~TFrameViewer() {
  delete d_;
}

void TFrameViewer::LoadFromFile(const QString& location) {
  TLocationParts parts = SplitAnchor(Std(location));
  std::string path = parts.file.empty()
                         ? std::string()
                         : FindExistingFile(LinkFilePath(parts.file, Std(QDir::currentPath())));
  if (path.empty()) throw TViewerError("Can't locate file: " + parts.file);
  TImpl::TProcessing processing(d_);
  d_->LoadMain(Qs(path), Qs(parts.anchor), true);
}

void TFrameViewer::LoadFromString(const QString& html, const QString& base_dir) {
  TImpl::TProcessing processing(d_);
  d_->ClearHits();
  TFrameNode* root = d_->root.get();
  QString dir = base_dir;
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  TPreparedDocument page = PrepareDocumentText(html, dir);
  TDocBrowser* browser = root->children.empty() ? root->browser : nullptr;
  if (browser) {
    browser->ResetLinkState();
  } else {
    d_->ResetNode(root);
    browser = d_->NewBrowser();
    root->browser = browser;
    root->widget = browser;
    d_->Attach(root, nullptr);
  }
  root->file.clear();
  root->anchor.clear();
  root->page = std::move(page);
  root->title = root->page.title;
  browser->SetBaseDir(dir);
  ApplyLook(*browser, d_->look, false);
  browser->setHtml(root->page.html);
  FinishLook(*browser->document(), d_->look);
  root->page.html.clear();
  d_->active = browser;
}

void TFrameViewer::Reload() {
  TFrameNode* root = d_->root.get();
  if (!root || root->file.isEmpty()) return;
  if (!IsRegularFile(Std(root->file))) throw TViewerError("Can't locate file: " + Std(root->file));
  TImpl::TProcessing processing(d_);
  d_->reload_part = root->part;
  struct TReloaded {
    TImpl* d;
    ~TReloaded() { d->reload_part = -1; }
  } reloaded{d_};
  // Remember what every frame shows and where it is scrolled.
  struct TState {
    QString id, file, anchor;
    int scroll;
  };
  std::vector<TState> states;
  std::function<void(TFrameNode*)> collect = [&](TFrameNode* node) {
    states.push_back({node->id, node->file, node->anchor, d_->ScrollOf(node)});
    for (auto& child : node->children) collect(child.get());
  };
  collect(root);
  QString active_id;
  if (TFrameNode* a = d_->NodeOf(d_->active)) active_id = a->id;
  d_->ShowFile(root, root->file, root->anchor, nullptr);
  for (const TState& state : states) {
    TFrameNode* node = d_->NodeById(state.id);
    if (!node) continue;
    if (node->file != state.file && !state.file.isEmpty() && IsRegularFile(Std(state.file)))
      d_->ReplaceFrame(node, state.file, state.anchor);
  }
  for (const TState& state : states) {
    TFrameNode* node = d_->NodeById(state.id);
    if (node && node->browser) d_->ScrollTo(node->browser, state.scroll);
  }
  TFrameNode* active = d_->NodeById(active_id);
  d_->active = active && active->browser ? active->browser : d_->FirstBrowser(root);
  d_->DocumentShown();
}

void TFrameViewer::Clear() {
  d_->ClearHits();
  TFrameNode* root = d_->root.get();
  d_->ResetNode(root);
  root->browser = d_->NewBrowser();
  root->widget = root->browser;
  ApplyLook(*root->browser, d_->look, false);
  d_->Attach(root, nullptr);
  d_->history.Clear();
  d_->frame_log.Clear();
  d_->HistoryChanged();
}

QString TFrameViewer::CurrentFile() const {
  return d_->root ? d_->root->file : QString();
}

QString TFrameViewer::DocumentTitle() const {
  return d_->root ? d_->root->title : QString();
}

int TFrameViewer::HistoryMaxCount() const {
  return d_->history.MaxCount();
}

void TFrameViewer::SetHistoryMaxCount(int count) {
  d_->history.SetMaxCount(count);
}

QStringList TFrameViewer::History() const {
  QStringList list;
  for (const auto& entry : d_->history.Entries()) list << Qs(entry.file);
  return list;
}

int TFrameViewer::HistoryIndex() const {
  return d_->history.Index();
}

void TFrameViewer::SetHistoryIndex(int index) {
  d_->MoveMain(index);
}

void TFrameViewer::GoBack() {
  if (d_->frame_log.CanBack()) {
    d_->ShowFrameLocation(d_->frame_log.Back(), false);
    return;
  }
  if (d_->history.CanBack()) d_->MoveMain(d_->history.Index() + 1);
}

void TFrameViewer::GoFwd() {
  if (d_->frame_log.CanFwd()) {
    d_->ShowFrameLocation(d_->frame_log.Fwd(), true);
    return;
  }
  if (d_->history.CanFwd()) d_->MoveMain(d_->history.Index() - 1);
}

bool TFrameViewer::BackButtonEnabled() const {
  return d_->frame_log.CanBack() || d_->history.CanBack();
}

bool TFrameViewer::FwdButtonEnabled() const {
  return d_->frame_log.CanFwd() || d_->history.CanFwd();
}

QString TFrameViewer::ExpandLinkPath(const QString& url) const {
  TDocBrowser* browser = d_->BrowserAlive(d_->link_browser) ? d_->link_browser : d_->Active();
  TFrameNode* node = d_->NodeOf(browser);
  QString dir = node && !node->file.isEmpty() ? DirOf(node->file)
                : browser                     ? browser->BaseDir()
                                              : QString();
  if (dir.isEmpty()) dir = QDir::currentPath() + QLatin1Char('/');
  std::string wanted = LinkFilePath(SplitAnchor(Std(url)).file, Std(dir));
  std::string found = FindExistingFile(wanted);
  return Qs(found.empty() ? DecodePercent(wanted) : found);
}

bool TFrameViewer::FindText(const QString& text, bool match_case, bool backward) {
  TDocBrowser* browser = d_->Active();
  if (!browser || text.isEmpty()) return false;
  QTextDocument::FindFlags flags;
  if (match_case) flags |= QTextDocument::FindCaseSensitively;
  if (backward) flags |= QTextDocument::FindBackward;
  return browser->find(text, flags);
}

int TFrameViewer::HighlightHits(const THitRules& rules, const QColor& color) {
  d_->ClearHits();
  std::vector<TDocBrowser*> browsers;
  d_->Browsers(d_->root.get(), browsers);
  QTextCharFormat format;
  format.setBackground(color);
  // The marked text stays readable whatever the colours of the page.
  format.setForeground(color.lightness() >= 128 ? QColor(Qt::black) : QColor(Qt::white));
  for (TDocBrowser* browser : browsers) {
    QTextDocument* doc = browser->document();
    // The document's characters by position: blocks end in a paragraph separator.
    const QString text = doc->toRawText();
    const std::vector<THit> found =
        FindHits(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                     static_cast<size_t>(text.size())),
                 rules);
    if (found.empty()) continue;
    TImpl::TMarks& marks = d_->marked[browser];
    marks.first = d_->hits.size();
    for (const THit& hit : found) {
      d_->hits.push_back({browser, static_cast<int>(hit.start), static_cast<int>(hit.length)});
    }
    marks.end = d_->hits.size();
    marks.format = format;
    const auto update = [d = d_, browser] { d->UpdateMarks(browser); };
    for (QScrollBar* bar : {browser->verticalScrollBar(), browser->horizontalScrollBar()}) {
      marks.connections.push_back(
          QObject::connect(bar, &QScrollBar::valueChanged, browser, update));
      marks.connections.push_back(
          QObject::connect(bar, &QScrollBar::rangeChanged, browser, update));
    }
    d_->UpdateMarks(browser);
  }
  return static_cast<int>(d_->hits.size());
}

void TFrameViewer::ClearHits() {
  d_->ClearHits();
}

int TFrameViewer::HitCount() const {
  return static_cast<int>(d_->hits.size());
}

int TFrameViewer::CurrentHit() const {
  return d_->current_hit;
}

void TFrameViewer::SetCurrentHit(int index) {
  if (index >= 0 && index < HitCount()) d_->current_hit = index;
}

void TFrameViewer::ShowHit(int index) {
  if (index < 0 || index >= HitCount()) return;
  const TImpl::TShownHit& hit = d_->hits[static_cast<size_t>(index)];
  if (!d_->BrowserAlive(hit.browser)) return;
  d_->current_hit = index;
  d_->active = hit.browser;
  TDocBrowser* browser = hit.browser;
  QTextCursor cursor(browser->document());
  cursor.setPosition(hit.start);
  cursor.setPosition(hit.start + hit.length, QTextCursor::KeepAnchor);
  browser->setTextCursor(cursor);
  // About a third from the top, where the eye looks first; the layout is made up to the hit.
  QScrollBar* bar = browser->verticalScrollBar();
  const QRect at = browser->cursorRect(cursor);
  const int top = bar->value() + at.top() - browser->viewport()->height() / 3;
  bar->setValue(std::clamp(top, bar->minimum(), bar->maximum()));
  QScrollBar* across = browser->horizontalScrollBar();
  if (at.left() < 0 || at.right() > browser->viewport()->width()) {
    across->setValue(across->value() + at.left() - browser->viewport()->width() / 3);
  }
  d_->UpdateMarks(browser);
}

QString TFrameViewer::SelectedText() const {
  TDocBrowser* browser = d_->Active();
  if (!browser) return {};
  QString text = browser->textCursor().selectedText();
  text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
  text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
  text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
  return text;
}

void TFrameViewer::CopyToClipboard() {
  QString text = SelectedText();
  if (text.isEmpty()) return;
  if (text.size() > kCopyLimit) throw TViewerError("Selected text exceeds buffer size");
  QApplication::clipboard()->setText(text);
}

void TFrameViewer::SelectAll() {
  if (TDocBrowser* browser = d_->Active()) browser->selectAll();
}

bool TFrameViewer::Print(QPrinter& printer, int from_page, int to_page) {
  TDocBrowser* browser = d_->Active();
  if (!browser) return true;
  return d_->PrintDocument(browser->document(), printer, from_page, to_page);
}

QWidget* TFrameViewer::ActiveViewer() const {
  return d_->Active();
}

bool TFrameViewer::ViewImages() const {
  return d_->view_images;
}

void TFrameViewer::SetViewImages(bool on) {
  if (d_->view_images == on) return;
  d_->view_images = on;
  // The document shown gains or loses its pictures at once, where it is scrolled to.
  if (IsRegularFile(Std(CurrentFile()))) Reload();
}

int TFrameViewer::ImageCacheCount() const {
  return d_->pictures.Count();
}

void TFrameViewer::SetImageCacheCount(int count) {
  d_->pictures.SetCount(count);
}

QString TFrameViewer::DefFontName() const {
  return d_->look.font_name;
}
void TFrameViewer::SetDefFontName(const QString& name) {
  d_->look.font_name = name;
}
QString TFrameViewer::DefPreFontName() const {
  return d_->look.pre_font_name;
}
void TFrameViewer::SetDefPreFontName(const QString& name) {
  d_->look.pre_font_name = name;
}
int TFrameViewer::DefFontSize() const {
  return d_->look.font_size;
}
void TFrameViewer::SetDefFontSize(int points) {
  d_->look.font_size = points;
}
QColor TFrameViewer::DefFontColor() const {
  return d_->look.font_color;
}
void TFrameViewer::SetDefFontColor(const QColor& color) {
  d_->look.font_color = color;
}
QColor TFrameViewer::DefHotSpotColor() const {
  return d_->look.hot_spot_color;
}
void TFrameViewer::SetDefHotSpotColor(const QColor& color) {
  d_->look.hot_spot_color = color;
}
QColor TFrameViewer::DefBackground() const {
  return d_->look.background;
}
void TFrameViewer::SetDefBackground(const QColor& color) {
  d_->look.background = color;
}
bool TFrameViewer::OwnColors() const {
  return d_->look.own_colors;
}
void TFrameViewer::SetOwnColors(bool on) {
  d_->look.own_colors = on;
}

int TFrameViewer::Zoom() const {
  return d_->look.zoom;
}

void TFrameViewer::SetZoom(int percent) {
  percent = std::clamp(percent, kZoomLevels[0], std::end(kZoomLevels)[-1]);
  if (percent == d_->look.zoom) return;
  d_->look.zoom = percent;
  // Every document shown takes the new size of its own font; the page's fonts stay.
  for (TDocBrowser* browser : findChildren<TDocBrowser*>()) {
    QTextDocument* doc = browser->document();
    QFont font = doc->defaultFont();
    const int size = d_->look.font_size > 0 ? d_->look.font_size : 12;
    font.setPointSizeF(std::max(1.0, size * percent / 100.0));
    doc->setDefaultFont(font);
  }
  if (OnZoomChange) OnZoomChange(percent);
}

}  // namespace tevra
