// Reading a document for a frame: the file decoded, prepared (title, frameset, link targets,
// stylesheets pruned against the document) and turned into the text the renderer is given.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "browser/frameset.h"
#include "browser/html_prep.h"

namespace tevra {

struct TPreparedDocument {
  QString title;
  std::optional<TFrameSpec> frameset;
  std::string base_target;
  std::vector<TPageLink> links;
  QString html;
  // The address as written and the target of a link, from the address the renderer keeps.
  void DecodeAnchor(const QString& stored, QString& address, QString& target) const;
};

// `path` must name a readable file; an unreadable one gives an empty document.
TPreparedDocument PrepareDocumentFile(const QString& path);
// The same from the file's bytes, read already.
TPreparedDocument PrepareDocumentBytes(const std::string& bytes, const QString& path);
// An HTML text held in memory; its stylesheets resolve against `base_dir`.
TPreparedDocument PrepareDocumentText(const QString& html, const QString& base_dir);
// Stylesheets are pruned against each document unless switched off (to compare the two).
void SetStylesheetPruning(bool on);
// Sheets of at least this many rules have their simple rules put into the elements' style
// attributes (256 unless told; SIZE_MAX never); with pruning only.
void SetStyleInliningThreshold(size_t min_rules);
// Drops the parsed stylesheets kept for the pages of a tree.
void ClearStylesheetCache();

// The same from UTF-8 bytes.
TPreparedDocument PrepareDocumentUtf8(const std::string& html, const QString& base_dir);
// A slice of a large document (UTF-8), its stylesheets kept whole; its `html` is the text for
// the renderer, rewritten or not. Safe to call on any thread.
TPreparedHtml PrepareSliceUtf8(const std::string& html, const std::string& base_dir);

}  // namespace tevra
