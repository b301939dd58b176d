#include "browser/html_slices.h"

#include <algorithm>
#include <array>

#include "browser/html_scan.h"

namespace tevra {
namespace {

constexpr size_t kMostOpen = 256;  // deeper than this, places to cut are not looked for

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements without content.
bool IsVoid(std::string_view name) {
  return OneOf(name, {"area",  "base",  "basefont", "bgsound", "br",      "col",    "embed",
                      "frame", "hr",    "img",      "input",   "isindex", "keygen", "link",
                      "meta",  "param", "source",   "spacer",  "track",   "wbr",    "image"});
}

// Elements whose end tags may be left out; they are not tracked, as a parser closes them
// itself.
bool EndsByItself(std::string_view name) {
  return OneOf(name,
               {"p", "li", "dt", "dd", "tr", "td", "th", "thead", "tbody", "tfoot", "colgroup",
                "caption", "option", "optgroup", "html", "head", "body", "rt", "rp"});
}

// Content that changes when it is split.
bool KeepsWhole(std::string_view name) {
  return OneOf(
      name, {"table",  "pre",    "listing",  "xmp",      "ul",       "ol",      "dl",     "menu",
             "dir",    "select", "textarea", "frameset", "noframes", "map",     "object", "applet",
             "iframe", "svg",    "math",     "ruby",     "noscript", "template"});
}

// A slice may end just before these start tags.
bool StartsABlock(std::string_view name) {
  return OneOf(name, {"p",   "div",        "h1",      "h2",     "h3",      "h4",      "h5",
                      "h6",  "blockquote", "table",   "ul",     "ol",      "dl",      "pre",
                      "hr",  "center",     "address", "form",   "section", "article", "main",
                      "nav", "aside",      "header",  "footer", "figure",  "fieldset"});
}

bool Blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
  });
}

}  // namespace

std::string THtmlSlicer::Reopen() const {
  std::string out;
  for (const TOpen& open : open_) out.append(html_.substr(open.begin, open.end - open.begin));
  return out;
}

size_t THtmlSlicer::ForcedCut(size_t from, size_t limit) const {
  // In the second half of the room at least, so that text cut by force is scanned once.
  const size_t lower = std::max(from, pos_ + (limit - pos_) / 2);
  if (lower < limit) {
    const std::string_view window = html_.substr(lower, limit - lower);
    const size_t lt = window.rfind('<');
    if (lt != std::string_view::npos && lower + lt > pos_) return lower + lt;
    const size_t blank = window.find_last_of(" \t\r\n\f");
    if (blank != std::string_view::npos) return lower + blank + 1;
  }
  if (from > pos_ && from < limit) return from;  // just after the last tag
  // In the middle of a run of text: not inside the bytes of one UTF-8 character.
  size_t cut = limit;
  for (int k = 0;
       k < 3 && cut > pos_ + 1 && (static_cast<unsigned char>(html_[cut]) & 0xC0) == 0x80; ++k)
    --cut;
  return cut;
}

bool THtmlSlicer::Next(size_t target, THtmlSlice& slice, size_t most) {
  const size_t n = html_.size();
  if (pos_ >= n) return false;
  slice.begin = pos_;
  slice.reopen = Reopen();
  if (scan_ < pos_) scan_ = pos_;
  const size_t limit = most >= n - pos_ ? n : pos_ + std::max<size_t>(most, 1);
  size_t cut = n;
  if (stuck_) {
    if (limit < n) cut = ForcedCut(pos_, limit);
  } else {
    // Tags are looked for up to the limit only, so that a text cut by force is scanned once.
    const std::string_view rest = html_.substr(scan_, limit - scan_);
    TTagScanner scanner(rest);
    THtmlTag tag;
    bool found = false;
    // Whether a line break came last, followed by nothing but end tags and blanks: the
    // renderer drops such a break when it ends a slice.
    bool after_break = false;
    // Whether a paragraph was just begun, with nothing in it yet: its content may begin the
    // next slice, which then goes on in the paragraph the slice before left empty.
    bool paragraph_begun = false;
    size_t last_end = scan_;
    bool gave_up = false;  // places to cut are no longer looked for
    while (scanner.Next(tag)) {
      const size_t begin = scan_ + tag.begin, end = scan_ + tag.end;
      // A tag that reaches the end of a view cut at the limit may go on beyond it: the slice
      // ends before it.
      if (limit < n && end >= limit && begin > pos_) {
        cut = begin;
        scan_ = begin;
        found = true;
        break;
      }
      if (!Blank(html_.substr(last_end, begin - last_end))) {
        after_break = false;
        paragraph_begun = false;
      }
      last_end = end;
      const bool break_ends_block = after_break;
      const bool in_new_paragraph = paragraph_begun;
      paragraph_begun = tag.name == "p";
      if (tag.name == "br") {
        after_break = true;
      } else if (tag.name[0] != '/') {
        after_break = false;
      }
      std::string_view name = tag.name;
      if (name[0] == '/') {
        name.remove_prefix(1);
        for (size_t k = open_.size(); k-- > 0;) {
          if (open_[k].name == name) {
            open_.resize(k);
            break;
          }
        }
        continue;
      }
      const bool whole_open =
          std::any_of(open_.begin(), open_.end(), [](const TOpen& o) { return o.keeps_whole; });
      if (begin >= pos_ + target && begin > pos_ && !whole_open &&
          ((StartsABlock(name) && !break_ends_block) || (in_new_paragraph && name[0] != '/'))) {
        cut = begin;
        scan_ = begin;  // this tag is scanned again as the first of the next slice
        found = true;
        break;
      }
      if (name == "script" || name == "style" || name == "title" || name == "textarea" ||
          name == "xmp") {
        scanner.SkipRawText(std::string(name));
        continue;
      }
      if (name == "plaintext") {  // the rest of the text is text
        gave_up = true;
        break;
      }
      if (IsVoid(name) || EndsByItself(name) ||
          (end > begin + 1 && html_[end - 1] == '>' && html_[end - 2] == '/')) {
        continue;
      }
      if (open_.size() >= kMostOpen) {
        gave_up = true;
        break;
      }
      open_.push_back({std::string(name), begin, end, KeepsWhole(name)});
    }
    if (!found && limit < n) {
      // No place to cut before the limit: the slice ends there anyway, after the last tag
      // scanned (whose start the next slice would otherwise read again).
      cut = ForcedCut(std::max(last_end, pos_), limit);
      scan_ = cut;
      found = !gave_up;
    }
    if (!found) stuck_ = true;
  }
  slice.end = cut;
  pos_ = cut;
  return true;
}

}  // namespace tevra
