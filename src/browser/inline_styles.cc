#include "browser/inline_styles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "browser/stylesheets.h"

namespace tevra {

namespace {

// ---- The document as the importer reads it ----------------------------------------------------

// The length of the blank at `i` as the importer's QChar::isSpace sees it (0: none); `para` tells
// U+2029, which the importer's skipping of blanks stops at.
size_t QtSpace(std::string_view s, size_t i, bool* para = nullptr) {
  if (para) *para = false;
  const auto c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  if (c < 0xc2 || i + 1 >= s.size()) return 0;
  const auto c1 = static_cast<unsigned char>(s[i + 1]);
  if (c == 0xc2) return (c1 == 0x85 || c1 == 0xa0) ? 2 : 0;
  if (i + 2 >= s.size()) return 0;
  const auto c2 = static_cast<unsigned char>(s[i + 2]);
  if (c == 0xe1) return (c1 == 0x9a && c2 == 0x80) ? 3 : 0;  // U+1680
  if (c == 0xe2 && c1 == 0x80) {
    if (c2 <= 0x8a || c2 == 0xa8 || c2 == 0xaf) return 3;  // U+2000..200A, U+2028, U+202F
    if (c2 == 0xa9) {
      if (para) *para = true;
      return 3;
    }
    return 0;
  }
  if (c == 0xe2 && c1 == 0x81 && c2 == 0x9f) return 3;  // U+205F
  if (c == 0xe3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  return 0;
}

bool Ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

struct TQtTag {
  size_t begin = 0;         // the "<"
  size_t name_end = 0;      // just after the element name
  size_t end = 0;           // just after the ">"
  std::string name;         // lower case
  bool insertable = false;  // an attribute can go right after the name
  bool has_class = false, has_id = false;
  std::string cls, id;  // the first of each, as the importer decodes them
};

// Reads tags the way Qt's HTML importer does (every "<" opens a tag, comments end at "-->",
// words quoted or not), far enough to know each element's name, class and id and where its
// name ends. `doubtful` is set where the importer's reading could differ from this one
// (entities or non-ASCII letters in names, keys, classes or ids; stylesheets it would load).
class TQtTagReader {
 public:
  explicit TQtTagReader(std::string_view s) : s_(s) {}

  bool Next(TQtTag& tag) {
    const size_t n = s_.size();
    while (pos_ < n) {
      if (s_[pos_++] != '<') continue;
      const size_t begin = pos_ - 1;
      EatSpace();
      if (pos_ < n && s_[pos_] == '!') {
        ++pos_;
        if (s_.compare(pos_, 2, "--") == 0) {
          size_t close = s_.find("-->", pos_ + 2);
          pos_ = close == std::string_view::npos ? n : close + 3;
        } else {
          if (pos_ < n && s_[pos_] == '-') doubtful = true;  // "<!-": read differently by versions
          SkipPastClose();
        }
        continue;
      }
      if (pos_ < n && s_[pos_] == '/') {
        ++pos_;
        Word();
        SkipPastClose();
        continue;
      }
      tag = TQtTag();
      tag.begin = begin;
      bool amp = false;
      std::string name = Word(&amp);
      if (amp || !Ascii(name)) doubtful = true;
      tag.name = AsciiLower(name);
      tag.name_end = pos_;
      tag.insertable = pos_ >= n || QtSpace(s_, pos_) > 0 || s_[pos_] == '>' || s_[pos_] == '/';
      if (pos_ < n && QtSpace(s_, pos_) > 0) Attributes(tag);
      while (pos_ < n && s_[pos_] != '>') ++pos_;
      if (pos_ < n) ++pos_;
      tag.end = pos_;
      return true;
    }
    return false;
  }

  bool doubtful = false;
  bool loads_sheet = false;  // a <link type="text/css" href=...> the importer would follow

 private:
  void EatSpace() {
    bool para = false;
    while (pos_ < s_.size()) {
      size_t len = QtSpace(s_, pos_, &para);
      if (len == 0 || para) return;
      pos_ += len;
    }
  }

  void SkipPastClose() {
    while (pos_ < s_.size() && s_[pos_++] != '>') {
    }
  }

  // One word, quoted or not; entities are left as they stand, `amp` tells there were some.
  std::string Word(bool* amp = nullptr) {
    const size_t n = s_.size();
    std::string word;
    bool had_amp = false;
    if (pos_ < n && s_[pos_] == '"') {
      ++pos_;
      while (pos_ < n) {
        char c = s_[pos_++];
        if (c == '"') break;
        if (c == '&') had_amp = true;
        word += c;
      }
    } else if (pos_ < n && s_[pos_] == '\'') {
      ++pos_;
      while (pos_ < n) {
        char c = s_[pos_++];
        if (c == '\'') {
          if (s_[pos_ - 2] != '\\') break;
          doubtful = true;  // an escaped quote: read differently by versions
        }
        word += c;
      }
    } else {
      while (pos_ < n) {
        char c = s_[pos_];
        if (c == '>' || c == '<' || c == '=' || QtSpace(s_, pos_) > 0 ||
            (c == '/' && pos_ + 1 < n && s_[pos_ + 1] == '>'))
          break;
        ++pos_;
        if (c == '&') had_amp = true;
        word += c;
      }
    }
    if (amp) *amp = had_amp;
    return word;
  }

  void Attributes(TQtTag& tag) {
    const size_t n = s_.size();
    bool css_type = false, href = false;  // the importer takes the last of each
    while (pos_ < n) {
      EatSpace();
      if (pos_ < n && (s_[pos_] == '>' || s_[pos_] == '/')) break;
      bool key_amp = false, value_amp = false;
      std::string key = Word(&key_amp);
      if (key.empty()) break;
      if (key_amp || !Ascii(key)) doubtful = true;
      key = AsciiLower(key);
      std::string value = "1";
      EatSpace();
      if (pos_ < n && s_[pos_] == '=') {
        ++pos_;
        EatSpace();
        value = Word(&value_amp);
      }
      if (value.empty()) continue;
      if (key == "class" && !tag.has_class) {
        tag.has_class = true;
        tag.cls = value;
        if (value_amp) doubtful = true;
      } else if (key == "id" && !tag.has_id) {
        tag.has_id = true;
        tag.id = value;
        if (value_amp) doubtful = true;
      } else if (key == "type") {
        css_type = css_type || value == "text/css" || value_amp;
      } else if (key == "href") {
        href = true;
      }
    }
    if (tag.name == "link" && href && css_type) loads_sheet = true;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// ---- Rules --------------------------------------------------------------------------------------

// Groups of properties whose effects the importer keeps apart: within a group the order of the
// declarations decides, across groups it does not. The importer also applies the inherited
// properties of the rules an element's ancestors match to the element itself (before its own),
// which a style attribute would not do: those groups stay with it. Lengths in em or ex depend on
// the font declared alongside, an inherited group.
enum : uint32_t {
  kFont = 1u << 0,  // and line heights, capitals
  kDecoration = 1u << 1,
  kSpacing = 1u << 2,
  kColor = 1u << 3,
  kBackground = 1u << 4,
  kBorder = 1u << 5,
  kMargin = 1u << 6,
  kPadding = 1u << 7,
  kTextAlign = 1u << 8,
  kTextIndent = 1u << 9,
  kBlockIndent = 1u << 10,
  kListStyle = 1u << 11,
  kListNumbers = 1u << 12,
  kWhiteSpace = 1u << 13,
  kVerticalAlign = 1u << 14,
  kPageBreak = 1u << 15,
  kBox = 1u << 16,
  kQtMisc = 1u << 17,
  kOther = 1u << 18,
  kAllGroups = (1u << 19) - 1,
  kInherited = kFont | kTextAlign | kTextIndent | kListStyle | kWhiteSpace,
  // Groups whose declarations the importer applies one after the other, each replacing what
  // the one before set: one of its declarations applied after the sheet does what it does in
  // the sheet when it outweighs every declaration of the group the importer keeps there.
  kInOrder = kColor | kMargin | kPadding | kVerticalAlign | kPageBreak | kSpacing | kBlockIndent |
             kListNumbers | kQtMisc,
};
constexpr int kGroupCount = 19;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

uint32_t GroupOf(std::string_view name) {
  if (StartsWith(name, "font") || name == "line-height" || name == "-qt-line-height-type" ||
      name == "text-transform" || name == "-qt-style-features")
    return kFont;
  if (StartsWith(name, "text-decoration") || name == "text-underline-style") return kDecoration;
  if (name == "letter-spacing" || name == "word-spacing") return kSpacing;
  if (name == "color" || name == "-qt-fg-texture-cachekey") return kColor;
  if (StartsWith(name, "background") || name == "-qt-background-role") return kBackground;
  if (StartsWith(name, "border")) return kBorder;
  if (StartsWith(name, "margin")) return kMargin;
  if (StartsWith(name, "padding")) return kPadding;
  if (name == "text-align") return kTextAlign;
  if (name == "text-indent") return kTextIndent;
  if (name == "-qt-block-indent") return kBlockIndent;
  if (StartsWith(name, "list-style")) return kListStyle;
  if (StartsWith(name, "-qt-list-")) return kListNumbers;
  if (name == "white-space") return kWhiteSpace;
  if (name == "vertical-align") return kVerticalAlign;
  if (StartsWith(name, "page-break")) return kPageBreak;
  if (name == "width" || name == "height" || StartsWith(name, "min-") || StartsWith(name, "max-") ||
      name == "top" || name == "left" || name == "right" || name == "bottom" ||
      name == "position" || name == "float")
    return kBox;
  if (name == "-qt-paragraph-type" || name == "-qt-table-type" || name == "-qt-user-state")
    return kQtMisc;
  return kOther;
}

bool UsesFontLengths(std::string_view value) {
  for (size_t i = 0; i + 2 < value.size(); ++i) {
    const char d = value[i], e = value[i + 1], m = value[i + 2];
    if (((d >= '0' && d <= '9') || d == '.') && (e == 'e' || e == 'E') &&
        (m == 'm' || m == 'M' || m == 'x' || m == 'X'))
      return true;
  }
  return false;
}

// The declarations of a rule read the same in a style attribute as in the sheet: no escapes,
// comments, braces or entities, strings closed on their line, brackets balanced.
bool PlainDeclarations(std::string_view text) {
  int parens = 0, brackets = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '{' || c == '}' || c == '<' || c == '&' || c == '>') return false;
    if (u < 0x20 && c != '\t' && c != '\n') return false;
    if (u == 0x7f) return false;
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') return false;
    if (c == '"' || c == '\'') {
      size_t close = i + 1;
      while (close < text.size() && text[close] != c && text[close] != '\n') ++close;
      if (close >= text.size() || text[close] != c) return false;
      i = close;
      continue;
    }
    if (c == '(') ++parens;
    if (c == ')' && --parens < 0) return false;
    if (c == '[') ++brackets;
    if (c == ']' && --brackets < 0) return false;
  }
  return parens == 0 && brackets == 0;
}

// Declarations split at the ";" outside strings and brackets, each with its groups.
std::vector<std::pair<std::string_view, uint32_t>> Declarations(std::string_view text) {
  std::vector<std::pair<std::string_view, uint32_t>> out;
  size_t start = 0;
  int depth = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ';';
    if (c == '"' || c == '\'') {
      size_t close = text.find(c, i + 1);
      i = close == std::string_view::npos ? text.size() - 1 : close;
      continue;
    }
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && depth > 0) --depth;
    if (c != ';' || depth > 0) continue;
    std::string_view decl = text.substr(start, i - start);
    start = i + 1;
    size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = decl.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t' || name.front() == '\n'))
      name.remove_prefix(1);
    uint32_t groups = GroupOf(AsciiLower(name));
    if (UsesFontLengths(decl.substr(colon + 1))) groups |= kFont;
    out.push_back({decl, groups});
  }
  return out;
}

bool IdentStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IdentChar(char c) {
  return IdentStart(c) || (c >= '0' && c <= '9') || c == '-';
}

// An identifier at `i` as CSS tokenizes it, in ASCII: its end, or `i` when there is none.
size_t IdentEnd(std::string_view text, size_t i) {
  size_t p = i;
  if (p < text.size() && text[p] == '-') ++p;
  if (p >= text.size() || !IdentStart(text[p])) return i;
  while (p < text.size() && IdentChar(text[p])) ++p;
  return p;
}

// A selector of one part, an element name (not "*") with classes and ids, as the importer
// weighs it: names 1, classes 0x10, ids 0x100.
struct TSimpleSelector {
  std::string name;  // lower case, may be empty
  std::vector<std::string> classes, ids;
  uint32_t specificity = 0;
};

bool ReadSimpleSelector(std::string_view text, TSimpleSelector& out) {
  out = TSimpleSelector();
  size_t i = 0;
  size_t end = IdentEnd(text, 0);
  if (end > 0) {
    out.name = AsciiLower(text.substr(0, end));
    out.specificity += 1;
    i = end;
  }
  while (i < text.size()) {
    if (text[i] == '.') {
      end = IdentEnd(text, i + 1);
      if (end == i + 1) return false;
      out.classes.emplace_back(text.substr(i + 1, end - i - 1));
      out.specificity += 0x10;
    } else if (text[i] == '#') {
      end = i + 1;
      while (end < text.size() && IdentChar(text[end])) ++end;
      if (end == i + 1) return false;
      out.ids.emplace_back(text.substr(i + 1, end - i - 1));
      out.specificity += 0x100;
    } else {
      return false;
    }
    i = end;
  }
  return !out.name.empty() || !out.classes.empty() || !out.ids.empty();
}

// Element names the importer may give elements the document does not write, or treats as a
// whole: their rules stay with it.
bool KeptElementName(std::string_view name) {
  return name == "html" || name == "head" || name == "body" || name == "table" || name == "tbody" ||
         name == "thead" || name == "tfoot" || name == "tr";
}

// Whether a selector tests the style attribute, which the elements here are given.
bool TestsStyleAttribute(std::string_view text) {
  for (size_t p = text.find('['); p != std::string_view::npos; p = text.find('[', p + 1)) {
    size_t i = p + 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    if (AsciiLower(text.substr(i, 5)) == "style") return true;
  }
  return false;
}

// A selector kept by the importer, by what its last part asks for (lower case).
struct TKeptSelector {
  const TCssCompound* last;
  uint32_t groups;
  uint64_t weight;  // at least the importer's weight, plus one; kUnknownWeight when not known
};
constexpr uint64_t kUnknownWeight = UINT64_MAX;
// The importer's weight of a rule of an author's sheet.
constexpr uint32_t kSheetWeight = 3u * 0x100000u;

struct TKind {
  std::string name, id;              // name lower case
  std::vector<std::string> classes;  // as written, split at blanks as the importer does
  std::vector<std::string> lower_classes;
  std::string lower_id;
  bool cell = false;       // td or th: every style attribute sets its cell borders again
  bool insertable = true;  // every element of the kind can take an attribute
};

struct TRuleState {
  const TCssRule* rule = nullptr;
  uint32_t order = 0;
  bool resolvable = false;  // some of its selectors are matched here
  bool mixed = false;       // and some are kept by the importer
  std::vector<TSimpleSelector> simple;
  std::vector<const TCssSelector*> kept;
  std::vector<std::pair<std::string_view, uint32_t>> decls;
  uint32_t groups = 0;
  uint32_t linked[kGroupCount] = {};  // per group: the groups its declarations tie it to
  uint32_t moved = 0;                 // groups left to the importer
  std::vector<uint32_t> kinds;        // the kinds of element it matches
  std::string inline_text;            // its declarations that go into style attributes
};

uint32_t Linked(const TRuleState& rule, uint32_t groups) {
  if (groups == 0) return 0;
  if (rule.mixed) return rule.groups;
  uint32_t out = 0;
  for (int b = 0; b < kGroupCount; ++b)
    if (groups & (1u << b)) out |= rule.linked[b];
  return out | groups;
}

bool CompoundFits(const TCssCompound& last, const TKind& kind) {
  if (!last.name.empty() && Ascii(last.name) && last.name != kind.name) return false;
  for (const auto& id : last.ids)
    if (Ascii(id) && id != kind.lower_id) return false;
  for (const auto& cls : last.classes)
    if (Ascii(cls) && std::find(kind.lower_classes.begin(), kind.lower_classes.end(), cls) ==
                          kind.lower_classes.end())
      return false;
  return true;
}

bool SimpleFits(const TSimpleSelector& selector, const TKind& kind) {
  if (!selector.name.empty() && selector.name != kind.name) return false;
  if (!selector.ids.empty() &&
      (selector.ids.size() != 1 || kind.id.empty() || selector.ids[0] != kind.id))
    return false;
  for (const auto& cls : selector.classes)
    if (std::find(kind.classes.begin(), kind.classes.end(), cls) == kind.classes.end())
      return false;
  return true;
}

void AppendRuleText(const std::vector<std::string_view>& selectors, std::string_view decls,
                    std::string& out) {
  for (size_t i = 0; i < selectors.size(); ++i) {
    if (i > 0) out += ',';
    out += selectors[i];
  }
  out += '{';
  out += decls;
  out += "}\n";
}

}  // namespace

bool InlineSimpleRules(std::string& html, size_t css_begin, size_t css_end,
                       const std::vector<std::string>& own_sheets, size_t min_rules,
                       TInlineStats* stats) {
  if (css_begin > css_end || css_end > html.size()) return false;
  const std::string css = html.substr(css_begin, css_end - css_begin);
  if (css.find_first_of("<&\\") != std::string::npos) return false;
  const TCssSheet sheet = ParseCss(css, [](std::string_view) { return true; });
  size_t top_rules = 0;
  for (const TCssItem& item : sheet.items)
    if (!item.media) top_rules += item.rules.size();
  if (stats) *stats = TInlineStats{top_rules, 0, 0, css_end};
  if (top_rules < min_rules || top_rules == 0) return false;
  if (html.find("<!--StartFragment-->") != std::string::npos) return false;

  // The document's elements after the sheet, by kind.
  std::vector<TQtTag> tags;
  std::vector<uint32_t> tag_kind;
  std::vector<TKind> kinds;
  std::unordered_map<std::string, uint32_t> kind_index;
  std::unordered_set<std::string> names;
  {
    TQtTagReader reader(html);
    TQtTag tag;
    bool merged_seen = false;
    while (reader.Next(tag)) {
      names.insert(tag.name);
      if (tag.name == "style") {
        size_t text_end = html.find('<', tag.end);
        if (text_end == std::string::npos) text_end = html.size();
        if (tag.end == css_begin && text_end == css_end && !merged_seen) {
          merged_seen = true;
        } else {
          const std::string_view text(html.data() + tag.end, text_end - tag.end);
          if (std::find(own_sheets.begin(), own_sheets.end(), text) == own_sheets.end())
            return false;
        }
        if (html.compare(text_end, 2, "</") != 0) return false;
      }
      if (tag.begin < css_end) continue;
      std::string key =
          tag.name + '\x01' + tag.id + '\x01' + tag.cls + '\x01' + (tag.insertable ? '1' : '0');
      auto [it, added] = kind_index.emplace(std::move(key), static_cast<uint32_t>(kinds.size()));
      if (added) {
        TKind kind;
        kind.name = tag.name;
        kind.id = tag.id;
        kind.lower_id = AsciiLower(tag.id);
        size_t start = 0;
        while (start <= tag.cls.size()) {
          size_t blank = tag.cls.find(' ', start);
          if (blank == std::string::npos) blank = tag.cls.size();
          std::string word = tag.cls.substr(start, blank - start);
          if (!word.empty() &&
              std::find(kind.classes.begin(), kind.classes.end(), word) == kind.classes.end()) {
            kind.lower_classes.push_back(AsciiLower(word));
            kind.classes.push_back(std::move(word));
          }
          start = blank + 1;
        }
        kind.cell = tag.name == "td" || tag.name == "th";
        kind.insertable = tag.insertable;
        kinds.push_back(std::move(kind));
      }
      tag_kind.push_back(it->second);
      tags.push_back(std::move(tag));
    }
    if (!merged_seen || reader.doubtful || reader.loads_sheet) return false;
  }

  // The rules: those matched here, and the selectors the importer keeps.
  std::vector<TRuleState> rules;
  std::vector<TKeptSelector> kept;
  uint32_t order = 0;
  // A kept selector's weight, from above: the importer counts "*" as a name, the reading here
  // does not. Weights past 32 bits wrap around in the importer: then none is known.
  bool weights_known = true;
  auto kept_weight = [&](const TCssSelector& selector, uint32_t place) -> uint64_t {
    const uint64_t weight =
        uint64_t{place} +
        (static_cast<uint64_t>(std::max(selector.specificity, 0)) + selector.compounds.size()) *
            0x100u +
        kSheetWeight + 1;
    if (selector.specificity < 0 || weight >= (uint64_t{1} << 32)) weights_known = false;
    return weight;
  };
  for (const TCssItem& item : sheet.items) {
    for (const TCssRule& rule : item.rules) {
      for (const TCssSelector& selector : rule.selectors)
        if (TestsStyleAttribute(selector.text)) return false;
      TRuleState state;
      state.rule = &rule;
      state.decls = Declarations(rule.declarations);
      for (const auto& [text, groups] : state.decls) state.groups |= groups;
      if (item.media) {
        for (const TCssSelector& selector : rule.selectors)
          kept.push_back({&selector.compounds.back(), state.groups, kept_weight(selector, 0)});
        continue;
      }
      state.order = order++;
      const bool plain = PlainDeclarations(rule.declarations);
      for (const TCssSelector& selector : rule.selectors) {
        TSimpleSelector simple;
        if (plain && ReadSimpleSelector(selector.text, simple) &&
            !(simple.classes.empty() && simple.ids.empty() && KeptElementName(simple.name)))
          state.simple.push_back(std::move(simple));
        else
          state.kept.push_back(&selector);
      }
      state.resolvable = !state.simple.empty();
      state.mixed = state.resolvable && !state.kept.empty();
      for (const TCssSelector* selector : state.kept)
        kept.push_back(
            {&selector->compounds.back(), state.groups, kept_weight(*selector, state.order)});
      for (const TSimpleSelector& simple : state.simple)
        if (uint64_t{state.order} + uint64_t{simple.specificity} * 0x100u + kSheetWeight >=
            (uint64_t{1} << 32))
          weights_known = false;
      for (const auto& [text, groups] : state.decls)
        for (int b = 0; b < kGroupCount; ++b)
          if (groups & (1u << b)) state.linked[b] |= groups;
      // Groups tied through one declaration are tied through each other.
      for (bool grew = true; grew;) {
        grew = false;
        for (int b = 0; b < kGroupCount; ++b) {
          uint32_t all = state.linked[b];
          for (int c = 0; c < kGroupCount; ++c)
            if (state.linked[b] & (1u << c)) all |= state.linked[c];
          if (all != state.linked[b]) {
            state.linked[b] = all;
            grew = true;
          }
        }
      }
      state.moved = state.resolvable ? Linked(state, state.groups & kInherited) : state.groups;
      rules.push_back(std::move(state));
    }
  }
  std::vector<TCssSheet> own_parsed;
  for (const std::string& own : own_sheets)
    own_parsed.push_back(ParseCss(own, [](std::string_view) { return true; }));
  for (const TCssSheet& own : own_parsed)
    for (const TCssItem& item : own.items)
      for (const TCssRule& rule : item.rules) {
        uint32_t groups = 0;
        for (const auto& [text, g] : Declarations(rule.declarations)) groups |= g;
        for (const TCssSelector& selector : rule.selectors)
          kept.push_back({&selector.compounds.back(), groups, kUnknownWeight});
      }

  // What the kept selectors may give each kind, looked up by the last part's id, class or name.
  std::unordered_map<std::string, std::vector<const TKeptSelector*>> kept_by_id, kept_by_class,
      kept_by_name;
  uint32_t kept_everywhere = 0;
  for (const TKeptSelector& k : kept) {
    const TCssCompound& last = *k.last;
    auto ascii = [](const std::vector<std::string>& v) -> const std::string* {
      for (const auto& s : v)
        if (Ascii(s)) return &s;
      return nullptr;
    };
    if (const std::string* id = ascii(last.ids))
      kept_by_id[*id].push_back(&k);
    else if (const std::string* cls = ascii(last.classes))
      kept_by_class[*cls].push_back(&k);
    else if (!last.name.empty() && Ascii(last.name))
      kept_by_name[last.name].push_back(&k);
    else
      kept_everywhere |= k.groups;
  }
  // Per kind and group: the highest weight (plus one) of a kept declaration that may apply.
  using TGroupWeights = std::array<uint64_t, kGroupCount>;
  auto raise = [](TGroupWeights& to, uint32_t groups, uint64_t weight) {
    for (int b = 0; b < kGroupCount; ++b)
      if ((groups & (1u << b)) && weight > to[b]) to[b] = weight;
  };
  TGroupWeights everywhere{};
  for (const TKeptSelector& k : kept) {
    const TCssCompound& last = *k.last;
    bool indexed = false;
    for (const auto& id : last.ids) indexed = indexed || Ascii(id);
    for (const auto& cls : last.classes) indexed = indexed || Ascii(cls);
    if (!indexed && (last.name.empty() || !Ascii(last.name))) raise(everywhere, k.groups, k.weight);
  }
  std::vector<TGroupWeights> importer_weights(kinds.size(), everywhere);
  std::vector<uint32_t> importer_groups(kinds.size(), kept_everywhere);
  for (size_t k = 0; k < kinds.size(); ++k) {
    const TKind& kind = kinds[k];
    // The importer's own declarations for an element come before the sheet's in its one
    // application: underlines of links and of u and s elements mix with a sheet's decoration.
    // (Its own colours, weights, sizes and the like are either set in order or inherited.)
    if (kind.name == "a" || kind.name == "u" || kind.name == "s") {
      importer_groups[k] |= kDecoration;
      raise(importer_weights[k], kDecoration, kUnknownWeight);
    }
    auto add = [&](const auto& map, const std::string& key) {
      auto it = map.find(key);
      if (it == map.end()) return;
      for (const TKeptSelector* s : it->second)
        if (CompoundFits(*s->last, kind)) {
          importer_groups[k] |= s->groups;
          raise(importer_weights[k], s->groups, s->weight);
        }
    };
    if (!kind.lower_id.empty()) add(kept_by_id, kind.lower_id);
    for (const auto& cls : kind.lower_classes) add(kept_by_class, cls);
    add(kept_by_name, kind.name);
  }

  // The rules matched here, per kind, in the importer's order.
  struct TRef {
    uint32_t rule, selector;
  };
  std::unordered_map<std::string, std::vector<TRef>> by_id, by_class, by_name;
  for (uint32_t r = 0; r < rules.size(); ++r) {
    for (uint32_t s = 0; s < rules[r].simple.size(); ++s) {
      const TSimpleSelector& sel = rules[r].simple[s];
      if (!sel.ids.empty()) {
        if (sel.ids.size() == 1) by_id[sel.ids[0]].push_back({r, s});
      } else if (!sel.classes.empty()) {
        by_class[sel.classes[0]].push_back({r, s});
      } else {
        by_name[sel.name].push_back({r, s});
      }
    }
  }
  struct TMatch {
    uint32_t weight, rule;
  };
  // A sheet whose rules each match most kinds of element (thousands of rules for one element
  // name) is left to the importer, which is no slower with it than with the rest.
  size_t match_count = 0;
  const size_t match_budget = 1000000 + 4 * (kinds.size() + rules.size());
  std::vector<std::vector<TMatch>> matches(kinds.size());
  for (uint32_t k = 0; k < kinds.size(); ++k) {
    const TKind& kind = kinds[k];
    std::vector<TMatch>& found = matches[k];
    auto add = [&](const std::unordered_map<std::string, std::vector<TRef>>& map,
                   const std::string& key) {
      auto it = map.find(key);
      if (it == map.end()) return;
      for (const TRef& ref : it->second) {
        TRuleState& rule = rules[ref.rule];
        const TSimpleSelector& sel = rule.simple[ref.selector];
        if (!SimpleFits(sel, kind)) continue;
        ++match_count;
        found.push_back({rule.order + sel.specificity * 0x100u + kSheetWeight, ref.rule});
        if (rule.kinds.empty() || rule.kinds.back() != k) rule.kinds.push_back(k);
      }
    };
    if (!kind.id.empty()) add(by_id, kind.id);
    for (const auto& cls : kind.classes) add(by_class, cls);
    add(by_name, kind.name);
    if (match_count > match_budget) return false;
    std::sort(found.begin(), found.end(), [](const TMatch& a, const TMatch& b) {
      return a.weight != b.weight ? a.weight < b.weight : a.rule < b.rule;
    });
    // Rules of one weight come in an order of the importer's making: where they set the same
    // group, it stays with the importer.
    for (size_t i = 0; i < found.size();) {
      size_t j = i + 1;
      while (j < found.size() && found[j].weight == found[i].weight) ++j;
      for (size_t a = i; a < j; ++a)
        for (size_t b = a + 1; b < j; ++b) {
          TRuleState& ra = rules[found[a].rule];
          TRuleState& rb = rules[found[b].rule];
          if (found[a].rule == found[b].rule) continue;
          const uint32_t shared = ra.groups & rb.groups;
          if (!shared) continue;
          ra.moved |= Linked(ra, shared);
          rb.moved |= Linked(rb, shared);
        }
      i = j;
    }
  }

  // Groups the importer sets on a kind leave every rule matched here that sets them there to
  // the importer as well, which may in turn reach other kinds those rules match.
  std::vector<uint32_t> importer_total = importer_groups;
  for (uint32_t k = 0; k < kinds.size(); ++k)
    for (const TMatch& m : matches[k]) importer_total[k] |= rules[m.rule].moved;
  std::vector<uint32_t> queue(kinds.size());
  std::vector<char> queued(kinds.size(), 1);
  for (uint32_t k = 0; k < kinds.size(); ++k) queue[k] = k;
  while (!queue.empty()) {
    const uint32_t k = queue.back();
    queue.pop_back();
    queued[k] = 0;
    const TKind& kind = kinds[k];
    uint32_t against = importer_total[k];
    const bool closed = !kind.insertable || (kind.cell && (against & kBorder));
    if (closed) against = kAllGroups;
    // Groups set in order: only the declarations that do not outweigh every kept one of their
    // group on the kind stay with the importer.
    const uint32_t in_order = weights_known && !closed ? against & kInOrder : 0;
    TGroupWeights highest = importer_weights[k];
    if (in_order) {
      for (const TMatch& m : matches[k])
        raise(highest, rules[m.rule].moved, uint64_t{m.weight} + 1);
    }
    for (const TMatch& m : matches[k]) {
      TRuleState& rule = rules[m.rule];
      uint32_t conflict = rule.groups & ~rule.moved & against;
      for (int b = 0; b < kGroupCount; ++b)
        if ((conflict & in_order & (1u << b)) && highest[b] < uint64_t{m.weight} + 1)
          conflict &= ~(1u << b);
      if (!conflict) continue;
      const uint32_t grown = Linked(rule, conflict) & ~rule.moved;
      rule.moved |= grown;
      for (uint32_t other : rule.kinds) {
        importer_total[other] |= grown;
        if (!queued[other]) {
          queued[other] = 1;
          queue.push_back(other);
        }
      }
    }
  }

  // The sheet the importer keeps, every rule in its place.
  std::string placeholder = "tevra-unmatched";
  while (names.count(placeholder)) placeholder += "-x";
  std::string out_css;
  out_css.reserve(css.size());
  size_t next = 0;
  size_t resolved = 0;
  for (const TCssItem& item : sheet.items) {
    if (item.media) {
      std::string block;
      for (const TCssRule& rule : item.rules) {
        std::vector<std::string_view> selectors;
        for (const TCssSelector& s : rule.selectors) selectors.push_back(s.text);
        AppendRuleText(selectors, rule.declarations, block);
      }
      out_css += "@media " + item.prelude + " {\n" + block + "}\n";
      continue;
    }
    for (size_t i = 0; i < item.rules.size(); ++i) {
      TRuleState& rule = rules[next++];
      // Selectors in their order: those the importer keeps, and the ones matched here when
      // some of their groups stay with it.
      std::vector<std::string_view> selectors;
      for (const TCssSelector& s : rule.rule->selectors) {
        const bool kept_here = std::find(rule.kept.begin(), rule.kept.end(), &s) != rule.kept.end();
        if (kept_here || rule.moved) selectors.push_back(s.text);
      }
      std::string importer_decls;
      for (const auto& [text, groups] : rule.decls) {
        std::string& to = (groups & rule.moved) ? importer_decls : rule.inline_text;
        if (!to.empty()) to += ';';
        to += text;
      }
      if (!rule.resolvable || rule.mixed) {
        AppendRuleText(selectors, rule.rule->declarations, out_css);
        continue;
      }
      if (selectors.empty() || importer_decls.empty()) {
        out_css += placeholder + "{}\n";
        ++resolved;
        continue;
      }
      AppendRuleText(selectors, importer_decls, out_css);
    }
  }

  // Each element's style attribute: the declarations of the rules matched here, by weight.
  std::vector<std::string> kind_style(kinds.size());
  for (uint32_t k = 0; k < kinds.size(); ++k) {
    std::string& style = kind_style[k];
    for (const TMatch& m : matches[k]) {
      const std::string& text = rules[m.rule].inline_text;
      if (text.empty()) continue;
      if (!style.empty()) style += ';';
      style += text;
    }
  }
  // Nor do style attributes grow the document past bounds.
  size_t added = 0;
  for (uint32_t kind : tag_kind) added += kind_style[kind].size();
  if (added > 8 * html.size() + (64u << 20)) return false;
  std::string out;
  out.reserve(html.size() + added + 16 * tags.size());
  out.append(html, 0, css_begin);
  out += out_css;
  size_t pos = css_end;
  size_t styled = 0;
  for (size_t t = 0; t < tags.size(); ++t) {
    const std::string& style = kind_style[tag_kind[t]];
    if (style.empty()) continue;
    const size_t at = tags[t].name_end;
    out.append(html, pos, at - pos);
    out += " style=\"";
    for (char c : style) {
      if (c == '"')
        out += "&quot;";
      else
        out += c;
    }
    out += '"';
    pos = at;
    ++styled;
  }
  out.append(html, pos, std::string::npos);
  html = std::move(out);
  if (stats) {
    stats->resolved = resolved;
    stats->styled = styled;
    stats->css_end = css_begin + out_css.size();
  }
  return true;
}

}  // namespace tevra
