/*
 * Prepares a page for the renderer: it reads the title, base target and frameset, renumbers links
 * that have a target, and gathers the stylesheets into one style element. PrepareHtml scans the
 * tags once and records each change as an edit on a byte range, in document order. The sheets go
 * through the hooks only after that scan, because the hooks are given the names used in the whole
 * document. A second pass then copies the source and applies the edits; with no edits it is
 * skipped and the html field is left unfilled.
 */
#include "browser/html_prep.h"

#include <algorithm>

#include "browser/html_scan.h"

namespace tevra {

namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::vector<std::string> Words(const std::string& text, bool commas) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || (commas && c == ',')) {
      if (!word.empty()) words.push_back(std::move(word));
      // The string was just moved from; clearing it gives it a known empty state before it is
      // filled again.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// A missing or blank media attribute applies to the screen. Only whole words are compared and
// conditions are not evaluated: "print, screen" passes and "print" does not.
bool MediumIsScreen(const std::string* media) {
  if (!media) return true;
  std::vector<std::string> words = Words(Lower(*media), true);
  if (words.empty()) return true;
  for (const auto& w : words)
    if (w == "screen" || w == "all") return true;
  return false;
}

// The result is written between double quotes, where a bare quote would end the value; escaping
// the ampersand keeps text such as "&lt;" from being decoded into another character.
std::string EscapeAttr(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else if (c == '<')
      out += "&lt;";
    else
      out += c;
  }
  return out;
}

// A CSS text made safe to sit inside <style>...</style>.
std::string GuardStyleText(const std::string& css) {
  std::string out;
  out.reserve(css.size());
  for (size_t i = 0; i < css.size(); ++i) {
    if (css[i] == '<' && i + 1 < css.size() && css[i + 1] == '/' &&
        Lower(css.substr(i + 2, 5)) == "style") {
      // The backslash stops an HTML parser from seeing an end tag here, while CSS reads the
      // escaped slash as a plain one. The slash is already written, so the index steps over it.
      out += "<\\/";
      ++i;
    } else {
      out += css[i];
    }
  }
  return out;
}

// The value is pasted into a CSS rule, so only letters, digits and "#" pass: a semicolon or brace
// would end the declaration. A form such as rgb(1,2,3) is therefore refused.
bool SafeColor(const std::string& value) {
  if (value.empty() || value.size() > 40) return false;
  for (char c : value)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#'))
      return false;
  return true;
}

char LowerChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` holds `word` (lower case, not empty) in any letter case.
bool ContainsNoCase(std::string_view text, std::string_view word) {
  const char first = word[0];
  // Written as a sum because the sizes are unsigned: subtracting the word's size from that of a
  // shorter text would wrap around.
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (LowerChar(text[i]) != first) continue;
    size_t k = 1;
    while (k < word.size() && LowerChar(text[i + k]) == word[k]) ++k;
    if (k == word.size()) return true;
  }
  return false;
}

// Adds what the tag contributes to what a selector can name.
void CollectTokens(const THtmlTag& tag, TDocTokens& tokens,
                   std::unordered_set<std::string>& kind_keys) {
  tokens.elements.insert(tag.name);
  TElementKind kind;
  kind.name = tag.name;
  if (const auto* cls = tag.Attr("class")) {
    for (auto& w : Words(*cls, false)) {
      // The lower-case copy has to be made first, since the next line moves the word away.
      kind.classes.push_back(Lower(w));
      tokens.classes.insert(std::move(w));
    }
    // Sorted so that the classes "b a" and "a b" count as the same kind of element.
    std::sort(kind.classes.begin(), kind.classes.end());
  }
  if (const auto* id = tag.Attr("id")) {
    tokens.ids.insert(*id);
    kind.id = Lower(*id);
  }
  // The separator keeps the parts distinct: an element with id "x" and one with class "x" get
  // different keys. A kind is stored the first time its key appears.
  std::string key = kind.name + '\x01' + kind.id;
  for (const auto& c : kind.classes) key += '\x01' + c;
  if (kind_keys.insert(std::move(key)).second) tokens.kinds.push_back(std::move(kind));
}

// A replacement for the source bytes from `begin` up to but not including `end`. Equal ends insert
// text, and an empty text deletes the range.
struct TEdit {
  size_t begin, end;
  std::string text;
  // A stylesheet to fill in once the whole document is known.
  enum { Plain, External, Inline } kind = Plain;
  std::string source;
  bool merged_here = false;  // the place of the one <style> that holds every sheet
};

}  // namespace

// An alternate sheet is one the reader would have to choose, so it does not apply even though it
// is also a stylesheet. A missing or empty type counts as CSS.
bool LinkAppliesSheet(const std::string& rel, const std::string* type, const std::string* media,
                      bool disabled) {
  if (disabled) return false;
  bool sheet = false, alternate = false;
  for (const auto& w : Words(Lower(rel), false)) {
    if (w == "stylesheet") sheet = true;
    if (w == "alternate") alternate = true;
  }
  if (!sheet || alternate) return false;
  if (type && !type->empty() && Lower(*type) != "text/css") return false;
  return MediumIsScreen(media);
}

TPreparedHtml PrepareHtml(std::string_view html, const TSheetHooks* hooks) {
  TPreparedHtml out;
  out.frameset = ParseFrameset(html);
  TDocTokens tokens;
  std::unordered_set<std::string> kind_keys;
  // Only a document with sheets needs to be known to them.
  const bool collect_tokens =
      hooks && (ContainsNoCase(html, "<style") || ContainsNoCase(html, "stylesheet"));
  std::vector<TEdit> edits;
  std::vector<std::string> own_sheets;  // made of the body's colour attributes
  bool have_title = false;
  TTagScanner scanner(html);
  THtmlTag tag;
  while (scanner.Next(tag)) {
    const std::string& name = tag.name;
    if (name[0] == '/') continue;
    if (collect_tokens) CollectTokens(tag, tokens, kind_keys);
    // Qt's format table hashes no anchor names, so every element with its own id lands in one
    // hash chain and a page with many of them loads in quadratic time; a title of its own (a
    // hashed property, never shown as a tool tip) keeps the chains short.
    const std::string* anchor_id = tag.Attr("id");
    if (!anchor_id && name == "a") anchor_id = tag.Attr("name");
    // The title is inserted just before the closing bracket, so a tag cut off by the end of the
    // document gets none.
    bool wants_title = anchor_id && !anchor_id->empty() && !tag.Attr("title") &&
                       tag.end > tag.begin && html[tag.end - 1] == '>' && name != "style" &&
                       name != "link" && name != "script" && name != "title" && name != "meta";
    if (name == "title") {
      size_t from = tag.end;
      size_t to = scanner.SkipRawText("title");
      // Later title elements are skipped over but do not replace the first.
      if (!have_title) out.title = CollapseBlanks(DecodeEntities(html.substr(from, to - from)));
      have_title = true;
    } else if (name == "script") {
      scanner.SkipRawText("script");
    } else if (name == "style") {
      size_t from = tag.end;
      size_t to = scanner.SkipRawText("style");
      if (hooks && hooks->inline_css) {
        // The raw text stops at the end tag, so the edit is extended past that tag's bracket, or
        // to the end of the document when there is none.
        size_t close = html.find('>', to);
        size_t end = close == std::string_view::npos ? html.size() : close + 1;
        TEdit edit{tag.begin, end, {}, TEdit::Inline, std::string(html.substr(from, to - from))};
        // A sheet for another medium becomes a plain edit without text, which removes the element
        // from the page.
        if (!MediumIsScreen(tag.Attr("media"))) edit.kind = TEdit::Plain;
        edits.push_back(std::move(edit));
      }
    } else if (name == "base") {
      // Links read this value as the scan meets them, so it affects those that come after the base
      // tag.
      if (const auto* target = tag.Attr("target")) out.base_target = *target;
    } else if (name == "link") {
      const std::string* rel = tag.Attr("rel");
      if (!hooks || !hooks->external || !rel) continue;
      bool applies = LinkAppliesSheet(*rel, tag.Attr("type"), tag.Attr("media"),
                                      tag.Attr("disabled") != nullptr);
      bool sheet_link = false;
      for (const auto& w : Words(Lower(*rel), false))
        if (w == "stylesheet") sheet_link = true;
      if (!sheet_link) continue;  // icons, preloads, fonts: the renderer ignores them anyway
      const std::string* href = tag.Attr("href");
      // A sheet that does not apply is cut out of the page, so the renderer does not see the link
      // either.
      if (applies && href && !href->empty())
        edits.push_back({tag.begin, tag.end, {}, TEdit::External, *href});
      else
        edits.push_back({tag.begin, tag.end, {}, TEdit::Plain, {}});
    } else if (name == "body") {
      std::string css;
      const std::string* text = tag.Attr("text");
      const std::string* link = tag.Attr("link");
      if (text && SafeColor(*text)) css += "body { color: " + *text + " } ";
      if (link && SafeColor(*link)) css += "a { color: " + *link + " } ";
      if (!css.empty()) {
        // Inserted ahead of the body tag, which itself stays as it is. These rules are not merged
        // with the other sheets; they are handed to the finish hook as a separate list.
        edits.push_back({tag.begin, tag.begin, "<style>" + css + "</style>", TEdit::Plain, {}});
        own_sheets.push_back(std::move(css));
      }
    } else if (name == "a") {
      const std::string* href = tag.Attr("href");
      const std::string* target = tag.Attr("target");
      // A link with no target of its own and no base target keeps its original tag.
      if (href && (target || !out.base_target.empty())) {
        // The number is the link's index in `out.links`, so it must be taken before the push
        // below: the third such link gets number 2 and is found at links[2].
        std::string rewritten =
            "<a href=\"" + std::string(kLinkPrefix) + std::to_string(out.links.size()) + "\"";
        for (const auto& attr : tag.attrs) {
          if (attr.name == "href" || attr.name == "target") continue;
          rewritten += " " + attr.name + "=\"" + EscapeAttr(attr.value) + "\"";
        }
        if (wants_title)
          rewritten += " title=\"" + std::string(kAnchorTitleMark) + EscapeAttr(*anchor_id) + "\"";
        // The new tag already carries the title; a second edit for it would fall inside the range
        // replaced here.
        wants_title = false;
        rewritten += ">";
        out.links.push_back({*href, target ? *target : out.base_target});
        edits.push_back({tag.begin, tag.end, std::move(rewritten), TEdit::Plain, {}});
      }
    }
    if (wants_title) {
      size_t at = tag.end - 1;
      // In a self-closing tag the title has to go before the slash, not between the slash and the
      // bracket.
      if (at > tag.begin && html[at - 1] == '/') --at;
      edits.push_back({at,
                       at,
                       " title=\"" + std::string(kAnchorTitleMark) + EscapeAttr(*anchor_id) + "\"",
                       TEdit::Plain,
                       {}});
    }
  }
  if (edits.empty()) return out;
  // Every sheet goes into one <style> where the first one was: the importer's work for each
  // sheet grows with the elements and their depth, whatever the sheet holds.
  std::string merged;
  bool first_sheet = true;
  // Runs in document order, which matters because a later CSS rule wins over an earlier one of
  // equal weight. The hooks can be called unchecked: edits of these two kinds are recorded only
  // when the matching hook is set.
  for (auto& edit : edits) {
    if (edit.kind == TEdit::External) merged += hooks->external(edit.source, tokens) + "\n";
    if (edit.kind == TEdit::Inline) merged += hooks->inline_css(edit.source, tokens) + "\n";
    if (edit.kind == TEdit::Plain) continue;
    // The first sheet marks where the merged style goes; the later ones write nothing in the
    // second pass, so their elements disappear.
    edit.merged_here = first_sheet;
    first_sheet = false;
  }
  out.rewritten = true;
  out.html.reserve(html.size() + merged.size() + 1024);
  if (hooks && hooks->merged) merged = hooks->merged(merged, tokens);
  const bool blank = merged.find_first_not_of(" \n") == std::string::npos;
  size_t pos = 0;
  size_t css_begin = std::string::npos, css_end = std::string::npos;
  for (auto& edit : edits) {
    // An edit that starts inside a range already replaced is dropped; applying it would make the
    // copied length below negative.
    if (edit.begin < pos) continue;
    out.html.append(html.substr(pos, edit.begin - pos));
    if (edit.merged_here && !blank) {
      out.html += "<style>";
      // The two offsets enclose the text as written, after guarding, which can be longer than
      // `merged`.
      css_begin = out.html.size();
      out.html += GuardStyleText(merged);
      css_end = out.html.size();
      out.html += "</style>";
    }
    if (edit.kind == TEdit::Plain) out.html += edit.text;
    pos = edit.end;
  }
  out.html.append(html.substr(pos));
  // Called once the rest of the page has been appended, so the hook gets the complete text;
  // appending did not move the offsets. With no style text written there is nothing to point at
  // and the hook is not called.
  if (hooks && hooks->finish && css_begin != std::string::npos)
    hooks->finish(out.html, css_begin, css_end, own_sheets);
  return out;
}

// A carriage return, alone or with a line feed after it, becomes one line feed: "a\r\n\rb" turns
// into "a\n\nb".
std::string NormalizeNewlines(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  for (size_t i = 0; i < html.size(); ++i) {
    if (html[i] != '\r') {
      out.push_back(html[i]);
    } else {
      out.push_back('\n');
      if (i + 1 < html.size() && html[i + 1] == '\n') ++i;
    }
  }
  return out;
}

}  // namespace tevra
