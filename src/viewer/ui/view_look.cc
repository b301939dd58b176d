/*
 * Puts a chosen set of fonts and colours on a Qt text document and turns document files into text.
 * The palette and default font go in before the content; once the content is there, its text
 * fragments are walked and formats merged over them, and a further pass can take the foreground
 * colours off again. The passes over fragments note positions first and edit afterwards through a
 * cursor, which works because a format change never moves text. File bytes go through UTF-8 on
 * their way to a QString.
 */
#include "viewer/ui/view_look.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/regular_file.h"
#include "core/text_codec.h"
#include "platform/qt_text.h"
#include "viewer/ui/doc_browser.h"

namespace tevra {

void ApplyLook(TDocBrowser& browser, const TViewLook& look, bool plain_text) {
  QPalette palette = browser.palette();
  palette.setColor(QPalette::Base, look.background);
  palette.setColor(QPalette::Text, look.font_color);
  palette.setColor(QPalette::Link, look.hot_spot_color);
  browser.setPalette(palette);
  QTextDocument* doc = browser.document();
  // Without this the format edits made later would be recorded for undo, at a cost in memory.
  doc->setUndoRedoEnabled(false);
  doc->setDefaultFont(LookFont(look, plain_text));
}

QFont LookFont(const TViewLook& look, bool plain_text) {
  QFont font(plain_text ? look.pre_font_name : look.font_name);
  const int size = look.font_size > 0 ? look.font_size : 12;
  // A 12 point font at zoom 150 becomes 18 points. The floor of 1 is there because Qt refuses a
  // point size of zero or less.
  font.setPointSizeF(std::max(1.0, size * look.zoom / 100.0));
  if (plain_text) font.setStyleHint(QFont::TypeWriter);
  return font;
}

// Relies on kZoomLevels being in ascending order. Only the sign of `steps` counts, and `zoom` need
// not be a level itself: from 105 the way up gives 110 and the way down 100. At the ends it stays
// put, 300 going up and 50 going down.
int StepZoom(int zoom, int steps) {
  const int* begin = std::begin(kZoomLevels);
  const int* end = std::end(kZoomLevels);
  if (steps > 0) {
    const int* next = std::upper_bound(begin, end, zoom);
    return next == end ? end[-1] : *next;
  }
  const int* at = std::lower_bound(begin, end, zoom);
  return at == begin ? *begin : at[-1];
}

namespace {

// Frames (the page itself, tables) lose their backgrounds, so the view's shows through.
void ClearFrameBackgrounds(QTextFrame& frame, int from) {
  // A frame that ends before `from` holds only earlier text and is left alone; its children are
  // still visited.
  if (frame.lastPosition() >= from) {
    QTextFrameFormat format = frame.frameFormat();
    if (format.hasProperty(QTextFormat::BackgroundBrush) ||
        format.hasProperty(QTextFormat::BackgroundImageUrl)) {
      format.clearBackground();
      format.clearProperty(QTextFormat::BackgroundImageUrl);
      frame.setFrameFormat(format);
    }
  }
  for (QTextFrame* child : frame.childFrames()) ClearFrameBackgrounds(*child, from);
}

// Every colour the document gives its text, links and backgrounds yields to the look's.
void ForceLookColors(QTextDocument& doc, const TViewLook& look, int from) {
  QTextCursor cursor(&doc);
  cursor.beginEditBlock();
  ClearFrameBackgrounds(*doc.rootFrame(), from);
  // Links first found, as the text colour replaces their own.
  std::vector<std::pair<int, int>> links;
  for (QTextBlock block = from > 0 ? doc.findBlock(from) : doc.begin(); block.isValid();
       block = block.next()) {
    if (block.blockFormat().hasProperty(QTextFormat::BackgroundBrush)) {
      QTextCursor at(block);
      QTextBlockFormat format;
      // Merging can override a property but not remove one, so an empty brush is set in place of
      // the block's background.
      format.setBackground(Qt::NoBrush);
      at.mergeBlockFormat(format);
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      // An anchor without an address is only a jump target, so it takes the text colour.
      if (format.isAnchor() && !format.anchorHref().isEmpty())
        links.emplace_back(fragment.position(), fragment.position() + fragment.length());
    }
  }
  QTextCharFormat text;
  text.setForeground(look.font_color);
  text.setBackground(Qt::NoBrush);
  // characterCount() includes the final paragraph mark, so the last valid position is one less:
  // "abc" counts 4 and ends at 3.
  cursor.setPosition(std::min(from, doc.characterCount() - 1));
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  cursor.mergeCharFormat(text);
  QTextCharFormat link;
  link.setForeground(look.hot_spot_color);
  // Must follow the merge over the whole text, which would otherwise paint the links in the text
  // colour.
  for (const auto& [start, end] : links) {
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(link);
  }
  cursor.endEditBlock();
}

}  // namespace

void FinishLook(QTextDocument& doc, const TViewLook& look, int from) {
  if (look.own_colors) ForceLookColors(doc, look, from);
  // The importer gives links the application's link colour and <pre>, <code>, <tt>, <kbd> and
  // <samp> the system's fixed font; a default style sheet would do the same but makes the
  // importer match it against every element.
  const QColor app_link = QGuiApplication::palette().color(QPalette::Link);
  // Empty when the system names no family; `refont` is then off, as an empty name would match text
  // that has no family set.
  const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).families().value(0);
  // With `own_colors` the links already have their colour, so only the font may be left to do.
  const bool recolor = look.hot_spot_color != app_link && !look.own_colors;
  const bool refont = !fixed.isEmpty() && look.pre_font_name != fixed;
  if (!recolor && !refont) return;
  // Most documents set their own; looking at the few formats in use spares the walk. Text
  // added to a document is walked at once: its formats are all the document's.
  bool needed = from > 0;
  for (const QTextFormat& f : needed ? QList<QTextFormat>() : doc.allFormats()) {
    if (!f.isCharFormat()) continue;
    const QTextCharFormat format = f.toCharFormat();
    // The importer's settings are recognised by value. The brush style is tested too, because a
    // format without a foreground still reports black as its colour.
    if ((recolor && format.isAnchor() && format.foreground().style() != Qt::NoBrush &&
         format.foreground().color() == app_link) ||
        (refont && format.fontFamilies().toStringList().value(0) == fixed)) {
      needed = true;
      break;
    }
  }
  if (!needed) return;
  struct TChange {
    int from, to;
    QTextCharFormat format;
  };
  // Gathered first, since merging a format can split or join the fragments being iterated.
  std::vector<TChange> changes;
  for (QTextBlock block = from > 0 ? doc.findBlock(from) : doc.begin(); block.isValid();
       block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      // Holds only what is to change, so the merge keeps the fragment's size, weight and other
      // properties.
      QTextCharFormat change;
      bool any = false;
      if (recolor && format.isAnchor() && !format.anchorHref().isEmpty() &&
          format.foreground().style() != Qt::NoBrush && format.foreground().color() == app_link) {
        change.setForeground(look.hot_spot_color);
        any = true;
      }
      if (refont && format.fontFamilies().toStringList().value(0) == fixed) {
        change.setFontFamilies({look.pre_font_name});
        any = true;
      }
      if (any)
        changes.push_back({fragment.position(), fragment.position() + fragment.length(), change});
    }
  }
  if (changes.empty()) return;
  QTextCursor cursor(&doc);
  cursor.beginEditBlock();
  for (const TChange& c : changes) {
    cursor.setPosition(c.from);
    cursor.setPosition(c.to, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(c.format);
  }
  cursor.endEditBlock();
}

// Clears the foreground of links and plain text alike, whoever set it. Each fragment's whole
// format is written back without that property, because a merge could not take it out.
void DropLookColors(QTextDocument& doc) {
  struct TPart {
    int start, end;
    QTextCharFormat format;
  };
  std::vector<TPart> parts;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat format = fragment.charFormat();
      if (format.foreground().style() == Qt::NoBrush) continue;
      format.clearForeground();
      parts.push_back({fragment.position(), fragment.position() + fragment.length(), format});
    }
  }
  QTextCursor cursor(&doc);
  cursor.beginEditBlock();
  for (const TPart& part : parts) {
    cursor.setPosition(part.start);
    cursor.setPosition(part.end, QTextCursor::KeepAnchor);
    cursor.setCharFormat(part.format);
  }
  cursor.endEditBlock();
}

std::string DecodeDocumentToUtf8(const QByteArray& bytes) {
  return DecodeToUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QString DecodeDocumentBytes(const QByteArray& bytes) {
  std::string utf8 = DecodeDocumentToUtf8(bytes);
  // fromUtf8 copies, so the local string may go when this returns.
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString ReadDocumentText(const QString& path, bool* ok) {
  std::string bytes;
  const bool read = ReadRegularFile(Std(path), &bytes);
  if (ok) *ok = read;
  if (!read) return {};
  // The array only borrows the memory of `bytes`, which outlives the call, so a large file is not
  // copied an extra time.
  return DecodeDocumentBytes(
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace tevra
