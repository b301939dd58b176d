/*
 * Renders one document at a time in a single TDocBrowser, from either a file on disk or a text
 * held in memory. The load methods and followed links only store the source (file, html, base_dir)
 * and then call TImpl::Show, which renders whatever is stored. The look setters go the same way,
 * so a change of font or colour renders the document again. While it shows a page, the browser
 * calls back here for pictures, for the real address behind a link, and for clicks.
 */
#include "viewer/ui/html_viewer.h"

#include <QDir>
#include <QVBoxLayout>

#include "browser/view_paths.h"
#include "platform/qt_text.h"
#include "viewer/ui/doc_browser.h"
#include "viewer/ui/frame_viewer.h"
#include "viewer/ui/page_loader.h"
#include "viewer/ui/picture_cache.h"
#include "viewer/ui/view_look.h"

namespace tevra {

struct THTMLViewer::TImpl {
  THTMLViewer* q;
  // Owned by the widget as its Qt child, so TImpl does not delete it.
  TDocBrowser* browser = nullptr;
  TViewLook look;
  TPictureCache pictures;
  // Empty when the text came from memory; Show picks its source by this, so html counts only while
  // this is empty.
  QString file;
  QString html;  // the text shown when it came from memory
  // Either empty or ending in '/'; names are appended to it.
  QString base_dir;
  TPreparedDocument page;

  // Renders from the stored state alone. A file is read from disk again on each call, so its
  // current contents appear even when only a colour changed.
  void Show() {
    ApplyLook(*browser, look, DocKindOf(Std(file)) == TDocKind::Text && !file.isEmpty());
    browser->SetBaseDir(base_dir);
    if (!file.isEmpty()) {
      TDocKind kind = DocKindOf(Std(file));
      if (kind == TDocKind::Text) {
        browser->setPlainText(ReadDocumentText(file));
        return;
      }
      if (kind == TDocKind::Picture) {
        // The picture is named without its directory, as base_dir already holds that:
        // "/docs/a&b.png" becomes a src of "a&amp;b.png".
        browser->setHtml(QStringLiteral("<img src=\"%1\">")
                             .arg(file.mid(file.lastIndexOf('/') + 1).toHtmlEscaped()));
        return;
      }
      page = PrepareDocumentFile(file);
    } else {
      page = PrepareDocumentText(html, base_dir);
    }
    // page must be set before this: the links in its html can be private addresses that
    // DecodeAnchor looks up in page.links.
    browser->setHtml(page.html);
    // Must follow setHtml, which replaces the document's contents.
    FinishLook(*browser->document(), look);
  }

  // Only pictures are served; other types get an invalid QVariant. The address is tried fully
  // encoded, then percent-decoded, so "a%20b.png" is looked up under that spelling before "a
  // b.png". A file that exists but gives no image does not end the search.
  QVariant LoadResource(int type, const QUrl& address, const QString& dir) {
    if (type != QTextDocument::ImageResource) return {};
    for (const QString& text :
         {address.toString(QUrl::FullyEncoded),
          QUrl::fromPercentEncoding(address.toString(QUrl::FullyEncoded).toUtf8())}) {
      std::string found = FindExistingFile(LinkFilePath(SplitAnchor(Std(text)).file, Std(dir)));
      if (!found.empty()) {
        QImage image = pictures.Load(Qs(found));
        if (!image.isNull()) return image;
      }
    }
    return {};
  }
};

THTMLViewer::THTMLViewer(QWidget* parent) : QWidget(parent), d_(new TImpl) {
  d_->q = this;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  d_->browser = new TDocBrowser(this);
  d_->browser->setFrameShape(QFrame::NoFrame);
  layout->addWidget(d_->browser);
  d_->browser->ResourceLoader = [this](int type, const QUrl& address, const QString& dir) {
    return d_->LoadResource(type, address, dir);
  };
  // Reads page at the time of the call, so links are decoded against the page prepared last.
  d_->browser->AnchorDecoder = [this](const QString& stored, QString& address, QString& target) {
    d_->page.DecodeAnchor(stored, address, target);
  };
  // The owner's callback comes first and can stop the link by setting handled. The target is
  // passed to that callback only; whatever it names, the document opens in this same view.
  d_->browser->OnActivated = [this](const QString& target, const QString& address) {
    bool handled = false;
    if (OnHotSpotTargetClick) OnHotSpotTargetClick(target, address, handled);
    if (handled) return;
    TLocationParts parts = SplitAnchor(Std(address));
    // An address such as "#top" has no file part, so the view scrolls without loading.
    if (parts.file.empty()) {
      d_->browser->scrollToAnchor(Qs(parts.anchor));
      return;
    }
    std::string found = FindExistingFile(LinkFilePath(parts.file, Std(d_->base_dir)));
    if (found.empty()) return;  // the pane keeps its text
    d_->file = Qs(found);
    // Later relative links must resolve against the new document: "/docs/a/b.html" gives
    // "/docs/a/".
    d_->base_dir = d_->file.left(d_->file.lastIndexOf('/') + 1);
    d_->html.clear();
    d_->Show();
    if (!parts.anchor.empty()) d_->browser->scrollToAnchor(Qs(parts.anchor));
  };
  d_->Show();
}

THTMLViewer::~THTMLViewer() {
  delete d_;
}

// A relative name resolves against the process's current directory, not against the document
// shown. The check comes before any state changes, so a throw leaves the old document in place.
void THTMLViewer::LoadFromFile(const QString& file) {
  TLocationParts parts = SplitAnchor(Std(file));
  std::string found = parts.file.empty()
                          ? std::string()
                          : FindExistingFile(LinkFilePath(parts.file, Std(QDir::currentPath())));
  if (found.empty()) throw TViewerError("Can't locate file: " + parts.file);
  d_->file = Qs(found);
  d_->base_dir = d_->file.left(d_->file.lastIndexOf('/') + 1);
  d_->html.clear();
  d_->Show();
  // The anchor can be found only once Show has set the new text.
  if (!parts.anchor.empty()) d_->browser->scrollToAnchor(Qs(parts.anchor));
}

void THTMLViewer::LoadFromString(const QString& html, const QString& base_dir) {
  // Without this Show would go on rendering the earlier file.
  d_->file.clear();
  d_->html = html;
  d_->base_dir = base_dir;
  // "/docs" becomes "/docs/"; an empty directory stays empty and is treated as "/" when the page
  // is prepared.
  if (!d_->base_dir.isEmpty() && !d_->base_dir.endsWith('/')) d_->base_dir += '/';
  d_->Show();
}

QString THTMLViewer::CurrentFile() const {
  return d_->file;
}

QString THTMLViewer::DefFontName() const {
  return d_->look.font_name;
}
void THTMLViewer::SetDefFontName(const QString& name) {
  d_->look.font_name = name;
  d_->Show();
}
QString THTMLViewer::DefPreFontName() const {
  return d_->look.pre_font_name;
}
void THTMLViewer::SetDefPreFontName(const QString& name) {
  d_->look.pre_font_name = name;
  d_->Show();
}
int THTMLViewer::DefFontSize() const {
  return d_->look.font_size;
}
void THTMLViewer::SetDefFontSize(int points) {
  d_->look.font_size = points;
  d_->Show();
}
QColor THTMLViewer::DefFontColor() const {
  return d_->look.font_color;
}
void THTMLViewer::SetDefFontColor(const QColor& color) {
  d_->look.font_color = color;
  d_->Show();
}
QColor THTMLViewer::DefHotSpotColor() const {
  return d_->look.hot_spot_color;
}
void THTMLViewer::SetDefHotSpotColor(const QColor& color) {
  d_->look.hot_spot_color = color;
  d_->Show();
}
QColor THTMLViewer::DefBackground() const {
  return d_->look.background;
}
void THTMLViewer::SetDefBackground(const QColor& color) {
  d_->look.background = color;
  d_->Show();
}
bool THTMLViewer::OwnColors() const {
  return d_->look.own_colors;
}
void THTMLViewer::SetOwnColors(bool on) {
  // Skips a needless reload when nothing changes; the other look setters render each time.
  if (d_->look.own_colors == on) return;
  d_->look.own_colors = on;
  d_->Show();
}

}  // namespace tevra
