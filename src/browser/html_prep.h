// Prepares an HTML document for the renderer: finds its title, frameset and default link
// target, gives links with a target a private address so a click tells which link it was,
// turns the body's text and link colours into style, and hands each stylesheet that applies
// (<link rel=stylesheet> and <style>, in document order) to a hook that may prune it against
// the element names, classes and ids the document contains.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "browser/frameset.h"

namespace tevra {

// One kind of element of a document: its name with its classes and id, all lower case.
struct TElementKind {
  std::string name;
  std::vector<std::string> classes;  // sorted
  std::string id;
};

// What a document contains that a selector can name. Element names are lower case.
struct TDocTokens {
  std::unordered_set<std::string> elements, classes, ids;
  std::vector<TElementKind> kinds;  // every distinct kind of element
};

struct TPageLink {
  std::string href;    // as written (character references decoded)
  std::string target;  // the link's target, else the document's <base target>
};

struct TSheetHooks {
  // The CSS to put in place of a <link rel=stylesheet> with this href (as written).
  std::function<std::string(const std::string& href, const TDocTokens& tokens)> external;
  // The CSS to put in place of the text of a <style> element.
  std::function<std::string(const std::string& css, const TDocTokens& tokens)> inline_css;
  // The CSS of all the document's sheets, merged into one, as it goes to the renderer.
  std::function<std::string(const std::string& css, const TDocTokens& tokens)> merged;
  // Rewrites the prepared document once its sheets are in place: the merged sheet is the text
  // at [css_begin, css_end) of `html`; `own_sheets` are the texts of the <style> elements the
  // preparation made of the document's own attributes.
  std::function<void(std::string& html, size_t css_begin, size_t css_end,
                     const std::vector<std::string>& own_sheets)>
      finish;
};

struct TPreparedHtml {
  std::string title;
  std::optional<TFrameSpec> frameset;
  std::string base_target;
  std::vector<TPageLink> links;  // the link of private address kLinkPrefix + index
  bool rewritten = false;        // false: the document goes to the renderer as it is
  std::string html;              // the rewritten document when `rewritten`
};

inline constexpr std::string_view kLinkPrefix = "tevra-link:";
// Begins the title given to elements with an id (U+E000, a private-use character); the view
// shows no tool tip for such titles.
inline constexpr std::string_view kAnchorTitleMark = "\xEE\x80\x80";

// Without hooks, stylesheets stay as the document has them.
TPreparedHtml PrepareHtml(std::string_view html, const TSheetHooks* hooks = nullptr);

// Whether a <link> with these rel, type, media and disabled attributes applies its sheet:
// rel names "stylesheet" and not "alternate", not disabled, a CSS type, a screen medium.
bool LinkAppliesSheet(const std::string& rel, const std::string* type, const std::string* media,
                      bool disabled);

// CR LF and a lone CR become LF, as an HTML parser reads its input. The view's importer would
// keep a CR as text, so inline content after a heading that ends a CR LF line would stay on
// the heading's line.
std::string NormalizeNewlines(std::string_view html);

}  // namespace tevra
