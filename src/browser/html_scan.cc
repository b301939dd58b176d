/*
 * Walks an HTML text from tag to tag with one moving position and builds no tree, so pairing start
 * and end tags is left to the caller. Reading a tag and skipping raw text share that position:
 * after the opening tag of a script or style, the caller has to skip its raw text before asking
 * for the next tag, or a "<" in there is read as markup. Attribute values pass through the entity
 * decoder, so their lengths can differ from the source, while tag offsets always refer to the
 * source text.
 */
#include "browser/html_scan.h"

#include <cstring>

namespace tevra {

namespace {

// ASCII blanks only: the UTF-8 bytes of a no-break space match none of these, so CollapseBlanks
// keeps it.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Zero, surrogates and values past U+10FFFF become U+FFFD, so the output stays valid UTF-8. For
// example 0xA0 takes the two-byte branch and gives C2 A0.
void AppendUtf8(std::string& out, unsigned long cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// With duplicate attributes the first one wins. The pointer refers into attrs, so it is stale once
// Next refills the same tag; `wanted` has to be lower case.
const std::string* THtmlTag::Attr(std::string_view wanted) const {
  for (const auto& a : attrs)
    if (a.name == wanted) return &a.value;
  return nullptr;
}

// When this returns false, `tag` still holds what the previous call put there.
bool TTagScanner::Next(THtmlTag& tag) {
  const size_t n = html_.size();
  while (pos_ < n) {
    const char* start = static_cast<const char*>(memchr(html_.data() + pos_, '<', n - pos_));
    if (!start) {
      pos_ = n;
      return false;
    }
    size_t lt = start - html_.data();
    pos_ = lt + 1;
    // The search for the end begins after all four opening characters, so "<!-->" does not close
    // itself. A comment left open swallows the rest of the text.
    if (html_.compare(lt, 4, "<!--") == 0) {
      size_t close = html_.find("-->", lt + 4);
      pos_ = close == std::string_view::npos ? n : close + 3;
      continue;
    }
    if (pos_ < n && (html_[pos_] == '!' || html_[pos_] == '?')) {
      size_t close = html_.find('>', pos_);
      pos_ = close == std::string_view::npos ? n : close + 1;
      continue;
    }
    bool end_tag = pos_ < n && html_[pos_] == '/';
    size_t p = pos_ + (end_tag ? 1 : 0);
    if (p >= n || !IsNameStart(html_[p])) continue;  // a lone "<" is text
    tag.name.clear();
    if (end_tag) tag.name.push_back('/');
    tag.attrs.clear();
    tag.begin = lt;
    while (p < n && !IsSpace(html_[p]) && html_[p] != '>' && html_[p] != '/')
      tag.name += Lower(html_[p++]);
    // Attributes up to the closing ">" (quoted values may hold ">").
    while (p < n) {
      while (p < n && (IsSpace(html_[p]) || html_[p] == '/')) ++p;
      if (p >= n) break;
      if (html_[p] == '>') {
        ++p;
        break;
      }
      THtmlAttr attr;
      while (p < n && !IsSpace(html_[p]) && html_[p] != '>' && html_[p] != '=' &&
             !(html_[p] == '/' && p + 1 < n && html_[p + 1] == '>'))
        attr.name += Lower(html_[p++]);
      while (p < n && IsSpace(html_[p])) ++p;
      if (p < n && html_[p] == '=') {
        ++p;
        while (p < n && IsSpace(html_[p])) ++p;
        size_t v = p;
        if (p < n && (html_[p] == '"' || html_[p] == '\'')) {
          char quote = html_[p];
          size_t close = html_.find(quote, p + 1);
          // A quote that is never closed makes the value, and with it the tag, run to the end of
          // the text.
          if (close == std::string_view::npos) close = n;
          attr.value = DecodeEntities(html_.substr(p + 1, close - p - 1));
          p = close < n ? close + 1 : n;
        } else {
          while (p < n && !IsSpace(html_[p]) && html_[p] != '>') ++p;
          // Slashes belong to an unquoted value, so href=a/b/ is kept whole.
          attr.value = DecodeEntities(html_.substr(v, p - v));
        }
      }
      if (attr.name.empty()) {
        if (p < n) ++p;  // a stray character such as '"'; a nameless value may end the text
        continue;
      }
      tag.attrs.push_back(std::move(attr));
    }
    // For a tag cut off by the end of the text this is the text's length, so the byte before `end`
    // need not be ">".
    tag.end = p;
    pos_ = p;
    return true;
  }
  return false;
}

// Only the text is lower-cased for the comparison, so `element` must already be lower case.
size_t TTagScanner::SkipRawText(const std::string& element) {
  const size_t n = html_.size();
  size_t p = pos_;
  while (p < n) {
    size_t lt = html_.find("</", p);
    if (lt == std::string_view::npos) break;
    size_t i = 0;
    while (i < element.size() && lt + 2 + i < n && Lower(html_[lt + 2 + i]) == element[i]) ++i;
    if (i == element.size()) {
      // Stopping on the "<" lets the following Next report the end tag itself.
      pos_ = lt;
      return lt;
    }
    p = lt + 2;
  }
  pos_ = n;
  return n;
}

// One pass, never decoding its own output: "&amp;lt;" becomes "&lt;", not "<".
std::string DecodeEntities(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    size_t semi = text.find(';', i + 1);
    // A far-off ";" does not belong to this "&", as in a URL's query. The longest code point in
    // hex, "&#x10FFFF;", has a distance of 9 and still fits.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += '&';
      continue;
    }
    std::string_view name = text.substr(i + 1, semi - i - 1);
    if (!name.empty() && name[0] == '#') {
      unsigned long cp = 0;
      bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      // "&#;" and "&#x;" have no digits and stay as written.
      bool ok = name.size() > (hex ? 2u : 1u);
      for (size_t k = hex ? 2 : 1; k < name.size() && ok; ++k) {
        char c = name[k];
        int d = (c >= '0' && c <= '9')          ? c - '0'
                : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (hex && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                : -1;
        if (d < 0) ok = false;
        cp = cp * (hex ? 16 : 10) + d;
        // Once out of range the value stays out of range, and AppendUtf8 turns it into U+FFFD.
        if (cp > 0x10FFFF) cp = 0x110000;
      }
      if (ok) {
        AppendUtf8(out, cp);
        i = semi;
        continue;
      }
    } else {
      static const struct {
        const char* name;
        unsigned long cp;
      } kNamed[] = {{"amp", '&'},  {"lt", '<'},    {"gt", '>'},
                    {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
      bool done = false;
      for (const auto& e : kNamed) {
        if (name == e.name) {
          AppendUtf8(out, e.cp);
          i = semi;
          done = true;
          break;
        }
      }
      if (done) continue;
    }
    out += '&';
  }
  return out;
}

std::string CollapseBlanks(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (IsSpace(c)) {
      // A blank is only noted here and written before the next visible character, so one at the
      // end is never written: "  a \n b " gives "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace tevra
