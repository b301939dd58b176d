/*
 * Reads CSS into rules that a rich-text importer can use and writes them out again, fitted to one
 * document. ParseCss removes comments, cuts the text into items, asks a TCssReads test about each
 * and keeps usable selectors and known properties. SheetFileText and InlineSheetText write
 * imported sheets ahead of the importing one, leave out selectors the document cannot match when
 * asked to prune, and take parsed files from a TSheetCache. IndexedCss drops no selector; it adds
 * element names to class selectors where its check finds that the winning rule stays the same.
 * Selector names are held in lower case, so document tokens are lowered before matching.
 */
#include "browser/stylesheets.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "browser/view_paths.h"
#include "core/regular_file.h"

namespace tevra {

namespace {

// The outermost sheet has depth 1 and a sheet at depth 8 has its own rules written but its imports
// ignored, so a chain of imports reaches at most seven files below the outermost sheet.
constexpr int kMaxImportDepth = 8;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
// Changes ASCII letters alone, whatever the locale, so the bytes of a UTF-8 name pass through
// unharmed.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string LowerText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}
// Bytes from 0x80 up count as name characters, which keeps a UTF-8 name in one piece. The cast is
// needed because plain char may be signed and such bytes would then compare as negative.
bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Keeps the closing slash: "css/a.css" gives "css/", and a path without a slash gives an empty
// string.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string StripComments(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  for (size_t i = 0; i < css.size(); ++i) {
    char c = css[i];
    if (c == '"' || c == '\'') {
      size_t end = i + 1;
      while (end < css.size() && css[end] != c && css[end] != '\n') end += css[end] == '\\' ? 2 : 1;
      // An open string or a backslash as the last character can carry the offset past the end; it
      // is brought back to the last character before the length is taken.
      end = std::min(end, css.size() - 1);
      out.append(css.substr(i, end - i + 1));
      i = end;
    } else if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      size_t end = css.find("*/", i + 2);
      // An unclosed comment swallows the rest of the sheet.
      if (end == std::string_view::npos) break;
      out += ' ';
      i = end + 1;
    } else {
      out += c;
    }
  }
  return out;
}

// Offset of the first of `stops` at nesting level 0 (outside strings, (), [] and {}), from
// `pos`; npos when none.
size_t FindTopLevel(std::string_view text, size_t pos, std::string_view stops) {
  // One counter serves all three kinds of bracket, so their kinds are not matched against each
  // other.
  int depth = 0;
  for (size_t i = pos; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      size_t end = i + 1;
      while (end < text.size() && text[end] != c) end += text[end] == '\\' ? 2 : 1;
      i = end;
      continue;
    }
    // An escaped character is passed over, so "\{" neither opens a block nor counts as a stop.
    if (c == '\\') {
      ++i;
      continue;
    }
    // Tested before the depth changes, so a bracket can itself be a stop: "{" is found at level 0
    // before it would raise the level.
    if (depth == 0 && stops.find(c) != std::string_view::npos) return i;
    if (c == '(' || c == '[' || c == '{') ++depth;
    // A stray closing bracket at level 0 is ignored; a negative depth would keep later stops from
    // being found.
    if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
  }
  return std::string_view::npos;
}

// The offset of the "}" that closes the "{" at `open`; the end of the text when unclosed.
size_t MatchingBrace(std::string_view text, size_t open) {
  // The search starts behind the opening brace at level 0, so braces nested in the block cancel
  // out and the first "}" at that level is the partner.
  size_t close = FindTopLevel(text, open + 1, "}");
  return close == std::string_view::npos ? text.size() : close;
}

// Cuts the text at separators outside strings and brackets, so the ";" in "url(a;b)" does not cut.
// Empty parts are kept: "a;" gives "a" and "", and an empty text gives one empty part. The parts
// are views into the text, which must outlive them.
std::vector<std::string_view> SplitTopLevel(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  const char stops[2] = {separator, 0};
  // "<=" lets a separator at the very end yield its empty last part; once a part has reached the
  // end, the position moves beyond the size and the loop stops.
  while (pos <= text.size()) {
    size_t next = FindTopLevel(text, pos, std::string_view(stops, 1));
    if (next == std::string_view::npos) next = text.size();
    parts.push_back(text.substr(pos, next - pos));
    pos = next + 1;
  }
  return parts;
}

// A media list the importer applies: plain media types naming the screen. Queries with
// features ("(max-width: 700px)", "screen and (...)") are not read by it.
bool MediaForScreen(std::string_view prelude) {
  std::string_view list = Trim(prelude);
  if (list.empty()) return true;
  // The first part that decides gives the answer: "print, screen" passes at its second part, while
  // "only screen" fails because the space is not a name character.
  for (std::string_view part : SplitTopLevel(list, ',')) {
    std::string medium = LowerText(Trim(part));
    for (char c : medium)
      if (!IsIdentChar(c)) return false;
    if (medium == "screen") return true;
  }
  return false;
}

// Takes the address from what follows "@import", written as url(...) or as a quoted string; what
// is left is read as the media list. With 'url("a.css") print' the result is "a.css" and
// for_screen is false. An empty result means that no address was recognised, and in that case
// for_screen may be left untouched.
std::string ImportAddress(std::string_view prelude, bool& for_screen) {
  std::string_view rest = Trim(prelude);
  std::string address;
  if (rest.size() > 4 && LowerText(rest.substr(0, 4)) == "url(") {
    size_t close = rest.find(')');
    if (close == std::string_view::npos) return {};
    address = std::string(Trim(rest.substr(4, close - 4)));
    rest = rest.substr(close + 1);
  } else if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
    size_t close = rest.find(rest[0], 1);
    if (close == std::string_view::npos) return {};
    address = std::string(rest.substr(0, close + 1));
    rest = rest.substr(close + 1);
  } else {
    return {};
  }
  // Both forms arrive here with their quotes still on. The size test keeps a lone quote character
  // from being taken as its own partner.
  if (address.size() >= 2 && (address[0] == '"' || address[0] == '\'') &&
      address.back() == address[0])
    address = address.substr(1, address.size() - 2);
  for_screen = MediaForScreen(rest);
  return address;
}

// The selector as the importer can use it, with what it needs of a document; false when it can
// never apply: the importer takes declarations only from selectors whose last part has no
// pseudo-class other than :link and :enabled and no pseudo-element. Pseudo-classes of the parts
// before are not tested by it.
bool ReadSelector(std::string_view text, TCssSelector& selector) {
  text = Trim(text);
  // Printed first in a rule, a selector beginning with "@" would read as an at-rule.
  if (text.empty() || text[0] == '@') return false;
  // Specificity is added to and not cleared here, so the caller must pass a fresh selector, as
  // ReadRuleset does. For "div.note > p:link" the result is two compounds starting at 0 and 11,
  // the needs "e:div", "c:note" and "e:p", and a specificity of 0x22: 1 for each name, 0x10 for
  // the class and 0x10 for the pseudo-class.
  selector.text = std::string(text);
  selector.needs.clear();
  selector.compounds.clear();
  bool compound_start = true;
  bool last_has_pseudo = false;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (IsSpace(c) || c == '>' || c == '+' || c == '~') {
      compound_start = true;
      // Forgotten at each combinator, so that what remains at the end speaks of the last compound:
      // "a:hover p" is kept and "p a:hover" is refused.
      last_has_pseudo = false;
      ++i;
      continue;
    }
    if (compound_start) {
      selector.compounds.emplace_back();
      // The offset counts from the start of the trimmed text stored in the selector; IndexedCss
      // inserts element names at this place.
      selector.compounds.back().start = i;
    }
    TCssCompound& compound = selector.compounds.back();
    if (c == '[') {
      size_t close = FindTopLevel(text, i + 1, "]");
      if (close == std::string_view::npos) return false;
      // Marks a condition that is not checked against the document. Matching treats it as possibly
      // true, and IndexedCss leaves a selector alone when its last compound has one.
      compound.other = true;
      selector.specificity += 0x10;
      i = close + 1;
      compound_start = false;
      continue;
    }
    if (c == ':') {
      size_t end = i + 1;
      while (end < text.size() && text[end] == ':') ++end;
      size_t name_start = end;
      while (end < text.size() && (IsIdentChar(text[end]) || text[end] == '!')) ++end;
      std::string name = LowerText(text.substr(name_start, end - name_start));
      if (end < text.size() && text[end] == '(') {
        size_t close = FindTopLevel(text, end + 1, ")");
        end = close == std::string_view::npos ? text.size() : close + 1;
        // The parentheses become part of the name, so a function called "link" is not mistaken for
        // the plain ":link".
        name += "()";
      }
      // More than one colon before the name means a pseudo-element, which is refused even if its
      // name is "link".
      if (!(name == "link" || name == "enabled") || name_start - i > 1) last_has_pseudo = true;
      compound.other = true;
      selector.specificity += 0x10;
      i = end;
      compound_start = false;
      continue;
    }
    if (c == '.' || c == '#') {
      size_t end = i + 1;
      bool escaped = false;
      while (end < text.size() && (IsIdentChar(text[end]) || text[end] == '\\')) {
        if (text[end] == '\\') {
          escaped = true;
          // Steps over the backslash and the character it protects; a backslash at the end
          // overshoots by one, which the limit after the loop corrects.
          end += 2;
        } else {
          ++end;
        }
      }
      end = std::min(end, text.size());
      if (end == i + 1) return false;
      selector.specificity += c == '.' ? 0x10 : 0x100;
      // An escaped name differs in writing from the name in the document, so it is recorded as an
      // unchecked condition and not as a need; otherwise pruning could remove a rule that applies.
      if (escaped) compound.other = true;
      if (!escaped) {
        std::string value = LowerText(text.substr(i + 1, end - i - 1));
        (c == '.' ? compound.classes : compound.ids).push_back(value);
        selector.needs.push_back((c == '.' ? "c:" : "i:") + value);
      }
      i = end;
      compound_start = false;
      continue;
    }
    if (c == '*') {
      ++i;
      compound_start = false;
      continue;
    }
    // A name is an element name at the start of a compound and nowhere else; class and id names
    // have been consumed together with their "." or "#".
    if (IsIdentChar(c) && compound_start) {
      size_t end = i;
      while (end < text.size() && IsIdentChar(text[end])) ++end;
      compound.name = LowerText(text.substr(i, end - i));
      selector.specificity += 1;
      selector.needs.push_back("e:" + compound.name);
      i = end;
      compound_start = false;
      continue;
    }
    ++i;
    compound_start = false;
  }
  // A selector made of combinators alone names nothing.
  return !last_has_pseudo && !selector.compounds.empty();
}

// Rewrites a block as "name:value" pairs joined by ";", with names in lower case and values as
// written: " COLOR : Red ; foo: 1 " becomes "color:Red". An empty result means that nothing in the
// block is usable.
std::string ReadDeclarations(std::string_view block) {
  std::string out;
  for (std::string_view decl : SplitTopLevel(block, ';')) {
    // The first colon divides name and value, so a value such as "url(http:...)" keeps its own
    // colon.
    size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = LowerText(Trim(decl.substr(0, colon)));
    std::string_view value = Trim(decl.substr(colon + 1));
    if (value.empty() || !KnownCssProperty(name)) continue;
    // Dropping the declaration whole lets an earlier plain one stand: "color:red;color:var(--x)"
    // leaves "color:red".
    if (LowerText(value).find("var(") != std::string::npos) continue;
    // A brace in the value would upset the block when it is printed again.
    if (value.find_first_of("{}") != std::string_view::npos) continue;
    if (!out.empty()) out += ';';
    out += name;
    out += ':';
    out += value;
  }
  return out;
}

// Returns one rule or none. A selector that cannot be used is left out alone, so "p, a:hover"
// still yields a rule for p; without a usable selector or declaration there is no rule.
std::vector<TCssRule> ReadRuleset(std::string_view selectors, std::string_view block) {
  TCssRule rule;
  for (std::string_view part : SplitTopLevel(selectors, ',')) {
    TCssSelector selector;
    if (ReadSelector(part, selector)) rule.selectors.push_back(std::move(selector));
  }
  if (rule.selectors.empty()) return {};
  rule.declarations = ReadDeclarations(block);
  if (rule.declarations.empty()) return {};
  return {std::move(rule)};
}

// Reads the rules of a block (a sheet, or an @media block); `items` is null inside @media.
void ParseRules(std::string_view css, TCssSheet& sheet, const TCssReads& reads) {
  size_t pos = 0;
  const size_t n = css.size();
  bool leading = true;  // @charset and @import come before every other item
  while (pos < n) {
    while (pos < n && (IsSpace(css[pos]) || css.compare(pos, 4, "<!--") == 0 ||
                       css.compare(pos, 3, "-->") == 0))
      pos += IsSpace(css[pos]) ? 1 : (css[pos] == '<' ? 4 : 3);
    if (pos >= n) break;
    // Each round delimits one item, from pos up to item_end, with stop at the "{" or ";" that ends
    // its head. Leaving the loop early gives up the rest of the sheet but keeps what was read
    // before.
    size_t item_end;
    bool is_at = css[pos] == '@';
    std::string name;
    size_t stop;
    if (is_at) {
      size_t name_end = pos + 1;
      while (name_end < n && IsIdentChar(css[name_end])) ++name_end;
      name = LowerText(css.substr(pos + 1, name_end - pos - 1));
      stop = FindTopLevel(css, name_end, ";{");
      if (stop == std::string_view::npos) break;
      item_end = css[stop] == ';' ? stop + 1 : MatchingBrace(css, stop) + 1;
    } else {
      stop = FindTopLevel(css, pos, "{;}");
      if (stop == std::string_view::npos || css[stop] != '{') break;  // the importer stops
      item_end = MatchingBrace(css, stop) + 1;
    }
    // For an unclosed block MatchingBrace gives the size of the text, and the one added to it
    // would point beyond the end.
    item_end = std::min(item_end, n);
    std::string_view item = css.substr(pos, item_end - pos);
    bool leading_item = is_at && (name == "import" || name == "charset");
    if (leading_item && !leading) break;  // out of place: the importer stops
    if (!leading_item) leading = false;
    // A refusal ends the reading of the whole sheet and not just of this item, because the
    // importer would not get past it either.
    if (!reads(item)) break;
    if (is_at && name == "import") {
      bool for_screen = false;
      // Seven is the length of "@import"; the head runs from there up to the ";" or "{".
      std::string address = ImportAddress(css.substr(pos + 7, stop - pos - 7), for_screen);
      if (!address.empty() && for_screen) sheet.imports.push_back(address);
    } else if (is_at && name == "media") {
      std::string_view prelude = css.substr(pos + 6, stop - pos - 6);
      if (MediaForScreen(prelude)) {
        TCssItem media;
        media.media = true;
        media.prelude = std::string(Trim(prelude));
        // The last character of the item. For "@media screen;" it is the stop itself, and the test
        // below then yields an empty body where the subtraction would wrap around.
        size_t close = item_end - 1;
        std::string_view body = css.substr(stop + 1, close > stop ? close - stop - 1 : 0);
        size_t p = 0;
        while (p < body.size()) {
          size_t open = FindTopLevel(body, p, "{");
          if (open == std::string_view::npos) break;
          size_t end = MatchingBrace(body, open);
          for (auto& rule :
               ReadRuleset(body.substr(p, open - p), body.substr(open + 1, end - open - 1)))
            media.rules.push_back(std::move(rule));
          p = end + 1;
        }
        if (!media.rules.empty()) sheet.items.push_back(std::move(media));
      }
    } else if (!is_at) {
      TCssItem rule_item;
      rule_item.rules =
          ReadRuleset(css.substr(pos, stop - pos), css.substr(stop + 1, item_end - stop - 2));
      if (!rule_item.rules.empty()) sheet.items.push_back(std::move(rule_item));
    }
    // At-rules that add nothing to the sheet, such as @charset or @font-face, arrive here too and
    // are stepped over whole.
    pos = item_end;
  }
}

// These names count as present even if the document does not write them, so "body p" survives
// pruning for a page without a body tag.
bool IsImplicitElement(std::string_view name) {
  return name == "html" || name == "body" || name == "head" || name == "tbody" || name == "thead" ||
         name == "tr";
}

// The document's kinds of element by id, class and name, so a compound is tried only on the
// kinds that have its first id, class or name.
struct TKindIndex {
  using TMap = std::unordered_map<std::string, std::vector<const TElementKind*>>;
  // The maps hold pointers into the tokens' kinds, so the tokens must outlive the index and their
  // kinds must not change meanwhile.
  TMap by_id, by_class, by_name;
  explicit TKindIndex(const TDocTokens& tokens) {
    for (const TElementKind& kind : tokens.kinds) {
      by_name[kind.name].push_back(&kind);
      if (!kind.id.empty()) by_id[kind.id].push_back(&kind);
      for (const auto& cls : kind.classes) by_class[cls].push_back(&kind);
    }
  }
  // Chooses the map by the compound's first id, else its first class, else its name. The list is a
  // preselection: for ".a.b" it holds the kinds with class a, and the caller still has to test for
  // b.
  const std::vector<const TElementKind*>& Candidates(const TCssCompound& compound) const {
    static const std::vector<const TElementKind*> kNone;
    const TMap& map = !compound.ids.empty()       ? by_id
                      : !compound.classes.empty() ? by_class
                                                  : by_name;
    const std::string& key = !compound.ids.empty()       ? compound.ids[0]
                             : !compound.classes.empty() ? compound.classes[0]
                                                         : compound.name;
    auto it = map.find(key);
    return it == map.end() ? kNone : it->second;
  }
};

// Whether some element of the document is what the compound asks for.
bool Satisfiable(const TCssCompound& compound, const TKindIndex& index) {
  // A compound such as "*" or "[href]" offers nothing to test and is taken as possible.
  if (compound.classes.empty() && compound.ids.empty() &&
      (compound.name.empty() || IsImplicitElement(compound.name)))
    return true;
  for (const TElementKind* kind_ptr : index.Candidates(compound)) {
    const TElementKind& kind = *kind_ptr;
    if (!compound.name.empty() && compound.name != kind.name) continue;
    bool ok = true;
    for (const auto& id : compound.ids)
      if (id != kind.id) ok = false;
    // The binary search relies on the classes of a kind being sorted.
    for (const auto& cls : compound.classes)
      if (ok && !std::binary_search(kind.classes.begin(), kind.classes.end(), cls)) ok = false;
    if (ok) return true;
  }
  // Reached when no single kind has everything asked for: with "p.a" and "p.b" in the document,
  // "p.a.b" is refused although both classes occur.
  return false;
}

// Errs towards keeping a selector. Each compound must fit some element, but how the elements nest
// is not tested: "ul > p" stays if the document has a ul and a p anywhere.
bool Applies(const TCssSelector& selector, const TDocTokens& tokens, const TKindIndex& index) {
  if (!tokens.kinds.empty()) {
    for (const TCssCompound& compound : selector.compounds)
      if (!Satisfiable(compound, index)) return false;
  }
  // The plain name lists are tested as well; they are the sole test when the document's kinds are
  // not known.
  for (const std::string& need : selector.needs) {
    // A need is a letter, a colon and the name, as ReadSelector wrote it: "c:note" asks for the
    // class "note".
    std::string_view value = std::string_view(need).substr(2);
    const auto& set = need[0] == 'e'   ? tokens.elements
                      : need[0] == 'c' ? tokens.classes
                                       : tokens.ids;
    if (!set.count(std::string(value))) {
      // The renderer always has these, whether the document writes them or not.
      if (need[0] == 'e' && IsImplicitElement(value)) continue;
      return false;
    }
  }
  return true;
}

// Prints the rule with the selectors that apply, or nothing if none does: "p,.gone{color:red}"
// shrinks to "p{color:red}". Null tokens switch the test off; with tokens given, the index must be
// given too.
void AppendRule(const TCssRule& rule, const TDocTokens* tokens, const TKindIndex* index,
                std::string& out) {
  bool first = true;
  for (const TCssSelector& selector : rule.selectors) {
    if (tokens && !Applies(selector, *tokens, *index)) continue;
    if (!first) out += ',';
    out += selector.text;
    first = false;
  }
  if (first) return;
  out += '{';
  out += rule.declarations;
  out += "}\n";
}

// Prints the rules of this one sheet in their order. Imports are not followed here; AppendSheet
// does that.
std::string SheetText(const TCssSheet& sheet, const TDocTokens* tokens) {
  std::string out;
  std::optional<TKindIndex> index;
  if (tokens) index.emplace(*tokens);
  const TKindIndex* kinds = index ? &*index : nullptr;
  for (const TCssItem& item : sheet.items) {
    if (!item.media) {
      for (const TCssRule& rule : item.rules) AppendRule(rule, tokens, kinds, out);
      continue;
    }
    // The rules of an @media block are gathered apart, so a block that loses all of them leaves no
    // empty shell behind.
    std::string rules;
    for (const TCssRule& rule : item.rules) AppendRule(rule, tokens, kinds, rules);
    if (rules.empty()) continue;
    out += "@media " + item.prelude + " {\n" + rules + "}\n";
  }
  return out;
}

// ReadSelector lowers class and id names, so the document's must be lowered too, or "Note" in the
// page would miss ".Note" in the sheet. Element names are copied as they come and must be lower
// case already.
TDocTokens LowerTokens(const TDocTokens& tokens) {
  TDocTokens lower;
  lower.elements = tokens.elements;
  for (const auto& c : tokens.classes) lower.classes.insert(LowerText(c));
  for (const auto& i : tokens.ids) lower.ids.insert(LowerText(i));
  lower.kinds = tokens.kinds;  // lower case already
  return lower;
}

// Writes the imported sheets before the sheet's own rules, since CSS lets the later of two equal
// rules win and the importing sheet must be able to override. The list of seen paths is shared by
// the whole recursion, so a file imported twice is written once, at its first place, and circular
// imports end.
void AppendSheet(const TCssSheet& sheet, const std::string& dir, const TDocTokens* tokens,
                 TSheetCache& cache, int depth, std::vector<std::string>& seen, std::string& out) {
  for (const std::string& address : sheet.imports) {
    if (depth >= kMaxImportDepth) break;
    std::string path = FindExistingFile(LinkFilePath(SplitAnchor(address).file, dir));
    if (path.empty() || std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
    // Noted before the file is read, so that an import leading back to it finds it in the list.
    seen.push_back(path);
    // The shared pointer keeps the sheet alive during the recursion, even if nested calls push it
    // out of the cache.
    if (auto imported = cache.Get(path))
      AppendSheet(*imported, DirectoryOf(path), tokens, cache, depth + 1, seen, out);
  }
  out += SheetText(sheet, tokens);
}

}  // namespace

// Expects the name in lower case, as ReadDeclarations passes it. Properties not listed here,
// "display" for instance, are dropped from the rules.
bool KnownCssProperty(std::string_view name) {
  static const std::unordered_set<std::string_view> kKnown = {
      "-qt-background-role",
      "-qt-block-indent",
      "-qt-fg-texture-cachekey",
      "-qt-line-height-type",
      "-qt-list-indent",
      "-qt-list-number-prefix",
      "-qt-list-number-suffix",
      "-qt-paragraph-type",
      "-qt-style-features",
      "-qt-table-type",
      "-qt-user-state",
      "background",
      "background-attachment",
      "background-clip",
      "background-color",
      "background-image",
      "background-origin",
      "background-position",
      "background-repeat",
      "border",
      "border-bottom",
      "border-bottom-color",
      "border-bottom-left-radius",
      "border-bottom-right-radius",
      "border-bottom-style",
      "border-bottom-width",
      "border-collapse",
      "border-color",
      "border-image",
      "border-left",
      "border-left-color",
      "border-left-style",
      "border-left-width",
      "border-radius",
      "border-right",
      "border-right-color",
      "border-right-style",
      "border-right-width",
      "border-style",
      "border-top",
      "border-top-color",
      "border-top-left-radius",
      "border-top-right-radius",
      "border-top-style",
      "border-top-width",
      "border-width",
      "bottom",
      "color",
      "float",
      "font",
      "font-family",
      "font-kerning",
      "font-size",
      "font-style",
      "font-variant",
      "font-weight",
      "height",
      "left",
      "letter-spacing",
      "line-height",
      "list-style",
      "list-style-type",
      "margin",
      "margin-bottom",
      "margin-left",
      "margin-right",
      "margin-top",
      "max-height",
      "max-width",
      "min-height",
      "min-width",
      "padding",
      "padding-bottom",
      "padding-left",
      "padding-right",
      "padding-top",
      "page-break-after",
      "page-break-before",
      "position",
      "right",
      "text-align",
      "text-decoration",
      "text-decoration-color",
      "text-indent",
      "text-transform",
      "text-underline-style",
      "top",
      "vertical-align",
      "white-space",
      "width",
      "word-spacing",
  };
  return kKnown.count(name) > 0;
}

// Stands in for the importer's own verdict when ParseCss is given no test. It looks at one item: a
// ruleset is judged by its head and its declarations, an @media block by its media list and then
// by each ruleset inside, through a call to itself. Other at-rules are accepted unseen.
bool GuessImporterReads(std::string_view item) {
  size_t open = FindTopLevel(item, 0, "{");
  std::string_view head = item.substr(0, open == std::string_view::npos ? item.size() : open);
  if (!item.empty() && item[0] == '@') {
    std::string name;
    for (size_t i = 1; i < head.size() && IsIdentChar(head[i]); ++i) name += Lower(head[i]);
    if (name == "media") {
      // Six is the length of "@media". A missing medium or one with a feature query makes the
      // answer false, which ends the reading of the sheet in ParseRules.
      for (std::string_view part : SplitTopLevel(head.substr(6), ',')) {
        std::string_view medium = Trim(part);
        if (medium.empty()) return false;
        for (char c : medium)
          if (!IsIdentChar(c)) return false;
      }
      if (open == std::string_view::npos) return false;
      std::string_view body = item.substr(open + 1, MatchingBrace(item, open) - open - 1);
      size_t p = 0;
      while (p < body.size()) {
        while (p < body.size() && IsSpace(body[p])) ++p;
        if (p >= body.size()) break;
        if (body[p] == '@') return false;  // only rulesets inside @media
        size_t rule_open = FindTopLevel(body, p, "{");
        if (rule_open == std::string_view::npos) return false;
        // Limited to the body, as the brace of an unclosed ruleset is reported at its end.
        size_t rule_end = std::min(MatchingBrace(body, rule_open) + 1, body.size());
        if (!GuessImporterReads(body.substr(p, rule_end - p))) return false;
        p = rule_end;
      }
      return true;
    }
    return true;
  }
  if (open == std::string_view::npos) return false;
  // A function in a selector must hold one name: ":lang(en)" is read, ":not(.a)" is not.
  for (size_t p = head.find('('); p != std::string_view::npos; p = head.find('(', p + 1)) {
    size_t close = head.find(')', p);
    if (close == std::string_view::npos) return false;
    std::string_view arg = Trim(head.substr(p + 1, close - p - 1));
    if (arg.empty() || !(std::isalpha(static_cast<unsigned char>(arg[0])) || arg[0] == '_'))
      return false;
    for (char c : arg)
      if (!IsIdentChar(c)) return false;
  }
  // Custom properties end the importer's reading of the block.
  std::string_view body = item.substr(open + 1);
  // The last part may still carry the closing brace; that does no harm, since just the first two
  // characters of a declaration matter.
  for (std::string_view decl : SplitTopLevel(body, ';'))
    if (Trim(decl).substr(0, 2) == "--") return false;
  return true;
}

// The parser works on views into the cleaned text, which lasts until this function returns; what
// goes into the sheet is copied to strings. An empty test is replaced by GuessImporterReads.
TCssSheet ParseCss(std::string_view css, const TCssReads& reads) {
  TCssSheet sheet;
  std::string clean = StripComments(css);
  ParseRules(clean, sheet, reads ? reads : TCssReads(GuessImporterReads));
  return sheet;
}

// Covers this sheet alone; the addresses it imports are not resolved here.
std::string PruneCss(const TCssSheet& sheet, const TDocTokens& tokens) {
  TDocTokens lower = LowerTokens(tokens);
  return SheetText(sheet, &lower);
}

namespace {

// Properties that may set the same thing: one family per first word ("border-left-color" and
// "border"), the font shorthand also setting the line height.
std::string PropertyFamily(std::string_view name) {
  // These names begin with a dash, so their first word would be empty and all of them would fall
  // into one family.
  if (name.substr(0, 4) == "-qt-") return std::string(name);
  std::string family(name.substr(0, name.find('-')));
  if (family == "line") return "font";
  return family;
}

// The distinct families of a rule's declarations: "border-left:0;border-color:red;line-height:1"
// gives "border" and "font".
std::vector<std::string> Families(const std::string& declarations) {
  std::vector<std::string> families;
  for (std::string_view decl : SplitTopLevel(declarations, ';')) {
    size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    std::string family = PropertyFamily(Trim(decl.substr(0, colon)));
    if (std::find(families.begin(), families.end(), family) == families.end())
      families.push_back(family);
  }
  return families;
}

bool SharesFamily(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const auto& x : a)
    if (std::find(b.begin(), b.end(), x) != b.end()) return true;
  return false;
}

// Compares names, ids and classes but not conditions marked as other, so "p[title]" fits each kind
// of p. For the comparison of weights this is the cautious side: it finds too many clashes and not
// too few.
bool KindSatisfies(const TElementKind& kind, const TCssCompound& compound) {
  if (!compound.name.empty() && compound.name != kind.name) return false;
  for (const auto& id : compound.ids)
    if (id != kind.id) return false;
  for (const auto& cls : compound.classes)
    if (!std::binary_search(kind.classes.begin(), kind.classes.end(), cls)) return false;
  return true;
}

// One selector of the sheet with what IndexedCss needs to decide about it. The pointers lead into
// the sheet and into the list of families, both of which must stay in place while it is used.
struct TFlatSelector {
  const TCssSelector* selector;
  int order;  // the importer's: the rule's place among the sheet's rules, 0 inside @media
  const std::vector<std::string>* families;
  std::vector<size_t> kinds;  // the document's kinds of element its last part fits
  bool candidate = false;
  std::vector<std::string> names;  // the element names to give it
};

}  // namespace

std::string IndexedCss(const TCssSheet& sheet, const TDocTokens& input_tokens) {
  const TDocTokens tokens = LowerTokens(input_tokens);
  // The importer weighs a rule by its place plus its specificity times 0x100; with 256 rules
  // or more the place spills into the specificity and weights no longer shift alike.
  int top_rules = 0;
  for (const TCssItem& item : sheet.items)
    if (!item.media) top_rules += static_cast<int>(item.rules.size());
  if (top_rules >= 0x100 || tokens.kinds.empty()) return CssText(sheet);

  std::vector<std::vector<std::string>> families;
  std::vector<TFlatSelector> flat;
  std::vector<std::pair<size_t, size_t>> rule_span;  // per rule: its selectors in `flat`
  // Filled completely before the next loop takes addresses of its elements; a vector that still
  // grows would move them.
  for (const TCssItem& item : sheet.items)
    for (const TCssRule& rule : item.rules) families.push_back(Families(rule.declarations));
  int order = 0;
  size_t rule_index = 0;
  for (const TCssItem& item : sheet.items) {
    for (const TCssRule& rule : item.rules) {
      size_t first = flat.size();
      for (const TCssSelector& selector : rule.selectors) {
        TFlatSelector f{&selector, item.media ? 0 : order, &families[rule_index], {}, false, {}};
        const TCssCompound& last = selector.compounds.back();
        for (size_t k = 0; k < tokens.kinds.size(); ++k)
          if (KindSatisfies(tokens.kinds[k], last)) f.kinds.push_back(k);
        // A candidate ends in a compound made of classes alone that fits some element of the
        // document. Rules inside @media are left as written.
        f.candidate = !item.media && last.name.empty() && last.ids.empty() && !last.other &&
                      !last.classes.empty() && !f.kinds.empty();
        // Names are collected once each: the kinds "p.note" and "p.note.big" give a single "p".
        for (size_t k : f.kinds) {
          const std::string& name = tokens.kinds[k].name;
          if (std::find(f.names.begin(), f.names.end(), name) == f.names.end())
            f.names.push_back(name);
        }
        flat.push_back(std::move(f));
      }
      rule_span.push_back({first, flat.size()});
      if (!item.media) ++order;
      ++rule_index;
    }
  }
  // A selector that weighs one more keeps its place against every other that weighs one more;
  // against one that stays, the order can turn where both fit an element and set one thing.
  auto turns = [](const TFlatSelector& shifted, const TFlatSelector& other) {
    // Adding a name raises s to s + 1. A later rule of specificity s used to win and would now
    // lose; an earlier rule of s + 1 used to win and would now tie and lose by its place. For
    // example, ".note" at 0x10 would overtake a later "[title]" at 0x10, or an earlier "p.tip" at
    // 0x11.
    const int s = shifted.selector->specificity, so = other.selector->specificity;
    if (!((so == s && other.order > shifted.order) || (so == s + 1 && other.order < shifted.order)))
      return false;
    if (!SharesFamily(*shifted.families, *other.families)) return false;
    for (size_t k : shifted.kinds)
      if (std::find(other.kinds.begin(), other.kinds.end(), k) != other.kinds.end()) return true;
    return false;
  };
  // A selector that loses its candidacy stays at its old weight and may then clash with candidates
  // checked before, so the passes repeat until one changes nothing. They must end, because
  // candidacy is lost and not regained.
  for (bool changed = true; changed;) {
    changed = false;
    for (TFlatSelector& f : flat) {
      if (!f.candidate) continue;
      for (const TFlatSelector& other : flat) {
        if (&other == &f || other.candidate || !turns(f, other)) continue;
        f.candidate = false;
        changed = true;
        break;
      }
    }
  }
  std::string out;
  // Spans are consumed in the order they were recorded, so the output loop must visit items and
  // rules exactly as the loop that filled them did.
  size_t next = 0;
  auto append_rule = [&](const TCssRule& rule, std::string& to) {
    auto [first, end] = rule_span[next++];
    bool first_selector = true;
    for (size_t i = first; i < end; ++i) {
      const TFlatSelector& f = flat[i];
      const std::string& text = f.selector->text;
      std::vector<std::string> texts;
      if (f.candidate) {
        size_t at = f.selector->compounds.back().start;
        // A written "*" is replaced by the name; without one the name is inserted. If the names
        // are p and li, "ul .note" becomes "ul p.note,ul li.note", and "*.note" becomes
        // "p.note,li.note".
        bool star = text[at] == '*';
        for (const std::string& name : f.names)
          texts.push_back(text.substr(0, at) + name + text.substr(at + (star ? 1 : 0)));
      } else {
        texts.push_back(text);
      }
      for (const std::string& t : texts) {
        if (!first_selector) to += ',';
        to += t;
        first_selector = false;
      }
    }
    to += '{';
    to += rule.declarations;
    to += "}\n";
  };
  for (const TCssItem& item : sheet.items) {
    if (!item.media) {
      for (const TCssRule& rule : item.rules) append_rule(rule, out);
      continue;
    }
    out += "@media " + item.prelude + " {\n";
    for (const TCssRule& rule : item.rules) append_rule(rule, out);
    out += "}\n";
  }
  return out;
}

std::string CssText(const TCssSheet& sheet) {
  return SheetText(sheet, nullptr);
}

// Returns the parsed sheet, from the cache if the file's time and size are unchanged, or null if
// it is no regular file or cannot be read. Entries are ordered by last use with the newest in
// front. The time is taken before the content, so a file rewritten in between is stored under its
// old time and read again at the next call.
std::shared_ptr<const TCssSheet> TSheetCache::Get(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  int64_t size = static_cast<int64_t>(st.st_size);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->path != path) continue;
    if (it->mtime_ns == mtime && it->size == size) {
      // Moves the entry to the front without copying it.
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front().sheet;
    }
    // The entry is out of date. Erasing invalidates the iterator, so the loop has to be left at
    // once.
    entries_.erase(it);
    break;
  }
  std::string text;
  if (!ReadRegularFile(path, &text)) return nullptr;
  auto sheet = std::make_shared<const TCssSheet>(ParseCss(text, reads_));
  // With a capacity of zero nothing is kept, and each call parses the file anew.
  if (capacity_ > 0) {
    entries_.push_front({path, mtime, size, sheet});
    while (entries_.size() > capacity_) entries_.pop_back();
  }
  return sheet;
}

// The text of a sheet file with its imports written into it, or an empty string if the file cannot
// be read. Without pruning, null tokens are passed on and all the selectors kept by the parser are
// printed.
std::string SheetFileText(const std::string& path, const TDocTokens& tokens, TSheetCache& cache,
                          bool prune) {
  auto sheet = cache.Get(path);
  if (!sheet) return {};
  TDocTokens lower = LowerTokens(tokens);
  // The file itself counts as seen, so an import that leads back to it is skipped.
  std::vector<std::string> seen{path};
  std::string out;
  AppendSheet(*sheet, DirectoryOf(path), prune ? &lower : nullptr, cache, 1, seen, out);
  return out;
}

// Does the same for CSS written in a document: imports are resolved against base_dir, and the text
// itself is parsed at each call, while the files it imports go through the cache.
std::string InlineSheetText(std::string_view css, const std::string& base_dir,
                            const TDocTokens& tokens, TSheetCache& cache, bool prune) {
  // Uses the cache's own test, so inline CSS and imported files are judged alike.
  TCssSheet sheet = ParseCss(css, cache.Reads());
  TDocTokens lower = LowerTokens(tokens);
  std::vector<std::string> seen;
  std::string out;
  AppendSheet(sheet, base_dir, prune ? &lower : nullptr, cache, 1, seen, out);
  return out;
}

}  // namespace tevra
