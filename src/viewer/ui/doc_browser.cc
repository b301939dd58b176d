#include "viewer/ui/doc_browser.h"

#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolTip>
#include <QWheelEvent>

namespace tevra {

TDocBrowser::TDocBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setMouseTracking(true);
  // Lines break between words, as in a web browser: a word longer than the line runs on and
  // the view scrolls across. Breaking it anywhere instead takes Qt time in the square of the
  // word's length (a 300 KB run of letters without a blank held the window for 14 s).
  setWordWrapMode(QTextOption::WordWrap);
  connect(this, &QTextBrowser::anchorClicked, this, &TDocBrowser::LinkActivated);
  // Qt rounds the columns of a table to whole pixels, so a table that fills the width can end a
  // pixel past it, in the blank right margin of the document. Nothing is hidden then, and a bar
  // that moves the page by a pixel would only be in the way.
  QScrollBar* across = horizontalScrollBar();
  connect(across, &QScrollBar::rangeChanged, this, [this, across](int min, int max) {
    if (max > min && max <= document()->documentMargin()) across->setRange(0, 0);
  });
}

QVariant TDocBrowser::loadResource(int type, const QUrl& name) {
  QVariant found;
  if (ResourceLoader) found = ResourceLoader(type, name, base_dir_);
  if (found.isValid()) return found;
  // Qt reads a resource it is not given from the file its name points to, whatever it is (a
  // FIFO blocks, /dev/zero fills memory): what the loader refused is shown as missing.
  if (type == QTextDocument::ImageResource) {
    static const QImage missing = [] {
      QImage image(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
      if (image.isNull()) {
        image = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
      }
      return image;
    }();
    return missing;
  }
  return QByteArray("");
}

void TDocBrowser::Decode(const QString& stored, QString& address, QString& target) const {
  address = stored;
  target.clear();
  if (AnchorDecoder) AnchorDecoder(stored, address, target);
}

void TDocBrowser::mouseMoveEvent(QMouseEvent* event) {
  QTextBrowser::mouseMoveEvent(event);
  QString stored = anchorAt(event->position().toPoint());
  if (stored == covered_) return;
  keyboard_link_ = false;
  Cover(stored);
}

void TDocBrowser::Cover(const QString& stored) {
  covered_ = stored;
  QString address, target;
  Decode(stored, address, target);
  if (OnCovered) OnCovered(target, address);
}

void TDocBrowser::mousePressEvent(QMouseEvent* event) {
  pressed_link_ = anchorAt(event->position().toPoint());
  if (OnFocused) OnFocused();  // a click makes the frame active even before focus arrives
  QTextBrowser::mousePressEvent(event);
}

void TDocBrowser::mouseReleaseEvent(QMouseEvent* event) {
  QTextBrowser::mouseReleaseEvent(event);  // emits anchorClicked for a click on a link
  pressed_link_.clear();
}

void TDocBrowser::leaveEvent(QEvent* event) {
  QTextBrowser::leaveEvent(event);
  if (covered_.isEmpty() || keyboard_link_) return;
  Cover(QString());
}

bool TDocBrowser::focusNextPrevChild(bool next) {
  // Tab and Shift+Tab move between the links first; the link they reach is reported as the
  // mouse's is, so the status line names it and the pop-up menu's link commands act on it.
  const bool moved = QTextBrowser::focusNextPrevChild(next);
  const QTextCursor cursor = textCursor();
  QString stored;
  if (hasFocus() && cursor.hasSelection() && cursor.charFormat().isAnchor())
    stored = cursor.charFormat().anchorHref();
  if (!stored.isEmpty() || keyboard_link_) {
    keyboard_link_ = !stored.isEmpty();
    if (stored != covered_) Cover(stored);
  }
  return moved;
}

void TDocBrowser::focusOutEvent(QFocusEvent* event) {
  QTextBrowser::focusOutEvent(event);
  // A pop-up menu opened on the link keeps it.
  if (!keyboard_link_ || event->reason() == Qt::PopupFocusReason) return;
  keyboard_link_ = false;
  Cover(QString());
}

void TDocBrowser::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && OnEscape &&
      OnEscape()) {
    event->accept();
    return;
  }
  // Ctrl+Home and Ctrl+End go to the top and the end of the document, as in other viewers; a
  // read-only view would otherwise leave them unanswered.
  if (event->modifiers() == Qt::ControlModifier &&
      (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(event->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    event->accept();
    return;
  }
  QTextBrowser::keyPressEvent(event);
}

void TDocBrowser::wheelEvent(QWheelEvent* event) {
  // The widget's own Ctrl+wheel zoom would replace the document's fonts with its own.
  if ((event->modifiers() & Qt::ControlModifier) && OnZoomWheel) {
    const int delta = event->angleDelta().y();
    if (delta != 0) OnZoomWheel(delta > 0 ? 1 : -1);
    event->accept();
    return;
  }
  QTextBrowser::wheelEvent(event);
}

void TDocBrowser::focusInEvent(QFocusEvent* event) {
  QTextBrowser::focusInEvent(event);
  if (OnFocused) OnFocused();
}

bool TDocBrowser::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    // Titles the view gave elements with an id are bookkeeping, not tool tips.
    auto* help = static_cast<QHelpEvent*>(event);
    QTextCursor cursor = cursorForPosition(viewport()->mapFromGlobal(help->globalPos()));
    if (cursor.charFormat().toolTip().startsWith(QChar(0xE000))) {
      QToolTip::hideText();
      return true;
    }
  }
  return QTextBrowser::event(event);
}

void TDocBrowser::LinkActivated(const QUrl& url) {
  // Qt hands the address over as a QUrl, which re-encodes it; the text stored in the document
  // is the address as written.
  QString stored = pressed_link_;
  pressed_link_.clear();
  if (stored.isEmpty()) {
    QTextCursor cursor = textCursor();
    if (cursor.charFormat().isAnchor()) stored = cursor.charFormat().anchorHref();
  }
  if (stored.isEmpty()) stored = url.toString();
  QString address, target;
  Decode(stored, address, target);
  if (OnActivated) OnActivated(target, address);
}

}  // namespace tevra
