// Stylesheets for the renderer. Qt's importer matches every rule against every element and
// gives up on the rest of a sheet at the first construct it cannot read, so a sheet is read
// here first: what the importer cannot use is left out (at-rules other than @media for the
// screen, media queries with features, selectors with functions or pseudo-elements, properties
// it does not know, custom properties), and then every rule whose selectors name an element,
// class or id the document lacks. Parsed sheets are kept in a small cache shared by the pages
// of a tree; @import is followed relative to the importing sheet.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "browser/html_prep.h"

namespace tevra {

// One part of a selector between combinators, lower case.
struct TCssCompound {
  std::string name;  // empty for none or "*"
  std::vector<std::string> classes, ids;
  bool other = false;  // attribute selectors or pseudo-classes
  size_t start = 0;    // offset in the selector's text
};

struct TCssSelector {
  std::string text;
  int specificity = 0;  // as the importer weighs it: names 1, classes and the like 0x10, ids 0x100
  std::vector<TCssCompound> compounds;
  // What an element must be for the selector to match anything in a document: "e:" element
  // names (lower case), "c:" classes and "i:" ids (lower case: the comparison ignores case).
  std::vector<std::string> needs;
};

struct TCssRule {
  std::vector<TCssSelector> selectors;
  std::string declarations;  // the declarations the importer reads, ";"-separated
};

// A rule, or an @media block for the screen with its rules.
struct TCssItem {
  bool media = false;
  std::string prelude;  // of the @media block, as written
  std::vector<TCssRule> rules;
};

struct TCssSheet {
  std::vector<std::string> imports;  // addresses of @import, in order, as written
  std::vector<TCssItem> items;
};

// Tells whether the importer reads a top-level rule or at-rule of a sheet and goes on after it.
// The importer gives up on the rest of a sheet at the first one it cannot read.
using TCssReads = std::function<bool(std::string_view item)>;
// A reckoning of the importer's limits made without it (media queries with features, selectors
// with functions other than one name, custom properties).
bool GuessImporterReads(std::string_view item);

// Reads a sheet as the importer would, leaving out what can never apply: at-rules other than
// @media for the screen, selectors whose last part carries a pseudo-class or pseudo-element,
// properties the importer does not know.
TCssSheet ParseCss(std::string_view css, const TCssReads& reads = GuessImporterReads);
// The sheet's rules that can apply to a document with these tokens, as CSS text.
std::string PruneCss(const TCssSheet& sheet, const TDocTokens& tokens);
// The same without the token test.
std::string CssText(const TCssSheet& sheet);
// The sheet (one sheet: every sheet of a document merged) with selectors whose last part names
// only classes given the element names that carry those classes in the document, so the
// importer looks them up by name instead of testing them on every element and its ancestors.
// Every such selector weighs one more; one is left as it is where that could change which
// declaration wins on an element of the document.
std::string IndexedCss(const TCssSheet& sheet, const TDocTokens& tokens);

// Whether the importer knows the property (lower case).
bool KnownCssProperty(std::string_view name);

// Parsed sheets by file, checked against the file's time and size.
class TSheetCache {
 public:
  explicit TSheetCache(size_t capacity = 16, TCssReads reads = GuessImporterReads)
      : capacity_(capacity), reads_(std::move(reads)) {}
  const TCssReads& Reads() const { return reads_; }
  // The parsed sheet in `path`; null when it cannot be read.
  std::shared_ptr<const TCssSheet> Get(const std::string& path);
  size_t Size() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

 private:
  struct TEntry {
    std::string path;
    int64_t mtime_ns = 0;
    int64_t size = 0;
    std::shared_ptr<const TCssSheet> sheet;
  };
  std::list<TEntry> entries_;  // most recently used first
  size_t capacity_;
  TCssReads reads_;
};

// The CSS of the sheet file `path` with its imports put in place (at most 8 levels, a sheet
// importing itself is read once), pruned against `tokens` unless `prune` is false. Empty when
// the file cannot be read.
std::string SheetFileText(const std::string& path, const TDocTokens& tokens, TSheetCache& cache,
                          bool prune = true);
// The same for the text of a <style> element whose imports resolve against `base_dir`.
std::string InlineSheetText(std::string_view css, const std::string& base_dir,
                            const TDocTokens& tokens, TSheetCache& cache, bool prune = true);

}  // namespace tevra
