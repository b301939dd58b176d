/*
 * Turns an HTML file or text into a TPreparedDocument: bytes are decoded to UTF-8, PrepareHtml
 * supplies the title, frameset, base target and links, and DecodeAnchor later maps a numbered link
 * back to its address and target.
 */
#include "browser/ui/page_loader.h"

#include <QFile>

#include "browser/ui/view_look.h"

namespace tevra {

void TPreparedDocument::DecodeAnchor(const QString& stored, QString& address,
                                     QString& target) const {
  address = stored;
  target = QString::fromStdString(base_target);
  QLatin1StringView prefix(kLinkPrefix.data(), static_cast<qsizetype>(kLinkPrefix.size()));
  if (!stored.startsWith(prefix)) return;
  bool ok = false;
  qsizetype index = stored.mid(prefix.size()).toLongLong(&ok);
  // With three links, the prefix followed by 2 gives links[2]; followed by 3, or by something that
  // is not a number, it leaves the stored text and the base target.
  if (!ok || index < 0 || index >= static_cast<qsizetype>(links.size())) return;
  address = QString::fromStdString(links[index].href);
  target = QString::fromStdString(links[index].target);
}

TPreparedDocument PrepareDocumentUtf8(const std::string& html, const QString& base_dir) {
  (void)base_dir;
  TPreparedHtml prepared = PrepareHtml(html, nullptr);
  TPreparedDocument doc;
  doc.title = QString::fromStdString(prepared.title);
  doc.frameset = std::move(prepared.frameset);
  doc.base_target = std::move(prepared.base_target);
  doc.links = std::move(prepared.links);
  const std::string& text = prepared.rewritten ? prepared.html : html;
  doc.html = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return doc;
}

TPreparedDocument PrepareDocumentFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  // The path /a/b.htm gives the base /a/; a path without a slash gives an empty one, since -1 + 1
  // is 0.
  return PrepareDocumentUtf8(DecodeDocumentToUtf8(bytes), path.left(path.lastIndexOf('/') + 1));
}

TPreparedDocument PrepareDocumentText(const QString& html, const QString& base_dir) {
  return PrepareDocumentUtf8(html.toStdString(), base_dir);
}

}  // namespace tevra
