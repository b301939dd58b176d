/*
 * Turns a document's bytes or text into HTML for the renderer, plus the title, frameset and link
 * table taken from it. Files pass from PrepareDocumentFile through PrepareDocumentBytes to
 * PrepareDocumentUtf8, where texts from memory join them; slices of large documents have their own
 * entry, PrepareSliceUtf8. Both ends build hooks with SheetHooks and hand them to PrepareHtml,
 * which calls them for stylesheets. The parsed sheets sit in one cache shared by all callers, used
 * only under SheetMutex.
 */
#include "viewer/ui/page_loader.h"

#include <QColor>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <mutex>

#include "browser/inline_styles.h"
#include "browser/stylesheets.h"
#include "browser/view_paths.h"
#include "core/regular_file.h"
#include "platform/qt_text.h"
#include "viewer/ui/view_look.h"

namespace tevra {

// A private address is kLinkPrefix followed by an index into links. The outputs are first set to
// the stored address and base_target, so an ordinary address, a bad number or an index out of
// range keeps those: with three links, index 2 is looked up and 3 is not.
void TPreparedDocument::DecodeAnchor(const QString& stored, QString& address,
                                     QString& target) const {
  address = stored;
  target = QString::fromStdString(base_target);
  QLatin1StringView prefix(kLinkPrefix.data(), static_cast<qsizetype>(kLinkPrefix.size()));
  if (!stored.startsWith(prefix)) return;
  bool ok = false;
  qsizetype index = stored.mid(prefix.size()).toLongLong(&ok);
  if (!ok || index < 0 || index >= static_cast<qsizetype>(links.size())) return;
  address = QString::fromStdString(links[index].href);
  target = QString::fromStdString(links[index].target);
}

namespace {

// Read when a document's hooks are built, so a change affects only documents prepared afterwards.
bool prune_sheets = true;
size_t inline_min_rules = 256;

// Swallows Qt's messages while ImporterReads probes an item.
void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// Asks Qt's importer itself whether it reads the item and goes on after it: a rule placed after
// the item applies only then.
bool ImporterReads(std::string_view item) {
  QString css = QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size()));
  // "</" could close the probe's style element early, so such an item is refused without a trial.
  if (css.contains(QLatin1String("</"))) return false;
  QtMessageHandler previous = qInstallMessageHandler(DropMessage);  // its warnings on bad values
  QTextDocument doc;
  // The probe rule stands after the item. If the importer stumbles over the item, the rule is lost
  // and the paragraph does not get its colour.
  doc.setHtml(
      QStringLiteral("<style>") + css +
      QStringLiteral("\n.tevra-probe{color:#010203}</style><p class=\"tevra-probe\">x</p>"));
  qInstallMessageHandler(previous);
  QTextCursor cursor(&doc);
  // charFormat describes the character before the cursor, so position 1 gives the format of the
  // "x".
  cursor.setPosition(1);
  return cursor.charFormat().foreground().color() == QColor(1, 2, 3);
}

// Built on first use. Callers must hold SheetMutex for as long as they use the cache.
TSheetCache& SheetCache() {
  static TSheetCache cache(16, ImporterReads);
  return cache;
}

// Large documents are prepared on threads of their own, slice by slice: the cache is used by
// one at a time.
std::mutex& SheetMutex() {
  static std::mutex mutex;
  return mutex;
}

// The hooks that put the stylesheets a document links and holds in its place, pruned against
// the document's contents when `prune`.
TSheetHooks SheetHooks(const std::string& dir, bool prune) {
  TSheetHooks hooks;
  // dir and prune are captured by value because the hooks outlive this call. A sheet that is not
  // found gives an empty text, and the lock is taken only after the file lookup.
  hooks.external = [dir, prune](const std::string& href, const TDocTokens& tokens) {
    std::string path = FindExistingFile(LinkFilePath(SplitAnchor(href).file, dir));
    if (path.empty()) return std::string();
    std::lock_guard<std::mutex> lock(SheetMutex());
    return SheetFileText(path, tokens, SheetCache(), prune);
  };
  hooks.inline_css = [dir, prune](const std::string& css, const TDocTokens& tokens) {
    std::lock_guard<std::mutex> lock(SheetMutex());
    return InlineSheetText(css, dir, tokens, SheetCache(), prune);
  };
  // Without pruning these two hooks stay unset, which is the case for every slice.
  if (prune) {
    hooks.merged = [](const std::string& css, const TDocTokens& tokens) {
      // The filter accepts every item, so the importer is not asked at this step; the cache is not
      // touched either, hence no lock.
      return IndexedCss(ParseCss(css, [](std::string_view) { return true; }), tokens);
    };
    hooks.finish = [](std::string& html, size_t css_begin, size_t css_end,
                      const std::vector<std::string>& own_sheets) {
      // The threshold is read when the hook runs, not when it is made.
      InlineSimpleRules(html, css_begin, css_end, own_sheets, inline_min_rules);
    };
  }
  return hooks;
}

}  // namespace

void SetStylesheetPruning(bool on) {
  prune_sheets = on;
}

void SetStyleInliningThreshold(size_t min_rules) {
  inline_min_rules = min_rules;
}

// Waits for a sheet being worked on by another thread, since the hooks hold the same lock.
void ClearStylesheetCache() {
  std::lock_guard<std::mutex> lock(SheetMutex());
  SheetCache().Clear();
}

TPreparedDocument PrepareDocumentUtf8(const std::string& raw_html, const QString& base_dir) {
  const std::string html = NormalizeNewlines(raw_html);
  std::string dir = Std(base_dir);
  // With no base directory, relative stylesheet links resolve from the root.
  if (dir.empty()) dir.push_back('/');
  const TSheetHooks hooks = SheetHooks(dir, prune_sheets);
  TPreparedHtml prepared = PrepareHtml(html, &hooks);
  TPreparedDocument doc;
  doc.title = QString::fromStdString(prepared.title);
  doc.frameset = std::move(prepared.frameset);
  doc.base_target = std::move(prepared.base_target);
  doc.links = std::move(prepared.links);
  // prepared.html counts only when the text was rewritten; otherwise the normalized input is the
  // result. Both are locals that live until the conversion below has copied the text.
  const std::string& text = prepared.rewritten ? prepared.html : html;
  doc.html = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return doc;
}

TPreparedHtml PrepareSliceUtf8(const std::string& html, const std::string& base_dir) {
  // Its sheets are kept whole: a slice does not show which rules the rest of the document uses.
  const TSheetHooks hooks = SheetHooks(base_dir.empty() ? std::string("/") : base_dir, false);
  std::string normalized = NormalizeNewlines(html);
  TPreparedHtml prepared = PrepareHtml(normalized, &hooks);
  // Moved only after PrepareHtml has read it. Callers can then use html without checking
  // rewritten.
  if (!prepared.rewritten) prepared.html = std::move(normalized);
  return prepared;
}

TPreparedDocument PrepareDocumentFile(const QString& path) {
  std::string bytes;
  if (!ReadRegularFile(Std(path), &bytes)) return {};
  return PrepareDocumentBytes(bytes, path);
}

// fromRawData wraps the bytes without copying, so they must stay alive during the call. The base
// directory keeps its slash: "/docs/a.html" gives "/docs/".
TPreparedDocument PrepareDocumentBytes(const std::string& bytes, const QString& path) {
  return PrepareDocumentUtf8(DecodeDocumentToUtf8(QByteArray::fromRawData(
                                 bytes.data(), static_cast<qsizetype>(bytes.size()))),
                             path.left(path.lastIndexOf('/') + 1));
}

// The text is already Unicode, so the charset decoding done for files is skipped.
TPreparedDocument PrepareDocumentText(const QString& html, const QString& base_dir) {
  return PrepareDocumentUtf8(html.toStdString(), base_dir);
}

}  // namespace tevra
