#include "browser/html_prep.h"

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
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool MediumIsScreen(const std::string* media) {
  if (!media) return true;
  std::vector<std::string> words = Words(Lower(*media), true);
  if (words.empty()) return true;
  for (const auto& w : words)
    if (w == "screen" || w == "all") return true;
  return false;
}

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
      out += "<\\/";
      ++i;
    } else {
      out += css[i];
    }
  }
  return out;
}

bool SafeColor(const std::string& value) {
  if (value.empty() || value.size() > 40) return false;
  for (char c : value)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#'))
      return false;
  return true;
}

struct TEdit {
  size_t begin, end;
  std::string text;
  // A stylesheet to fill in once the whole document is known.
  enum { Plain, External, Inline } kind = Plain;
  std::string source;
};

}  // namespace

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
  std::vector<TEdit> edits;
  bool have_title = false;
  TTagScanner scanner(html);
  THtmlTag tag;
  while (scanner.Next(tag)) {
    const std::string& name = tag.name;
    if (name[0] == '/') continue;
    tokens.elements.insert(name);
    if (const auto* cls = tag.Attr("class"))
      for (auto& w : Words(*cls, false)) tokens.classes.insert(std::move(w));
    if (const auto* id = tag.Attr("id")) tokens.ids.insert(*id);
    if (name == "title") {
      size_t from = tag.end;
      size_t to = scanner.SkipRawText("title");
      if (!have_title) out.title = CollapseBlanks(DecodeEntities(html.substr(from, to - from)));
      have_title = true;
    } else if (name == "script") {
      scanner.SkipRawText("script");
    } else if (name == "style") {
      size_t from = tag.end;
      size_t to = scanner.SkipRawText("style");
      if (hooks && hooks->inline_css) {
        TEdit edit{from, to, {}, TEdit::Inline, std::string(html.substr(from, to - from))};
        if (!MediumIsScreen(tag.Attr("media"))) edit.kind = TEdit::Plain;
        edits.push_back(std::move(edit));
      }
    } else if (name == "base") {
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
      if (!css.empty())
        edits.push_back({tag.begin, tag.begin, "<style>" + css + "</style>", TEdit::Plain, {}});
    } else if (name == "a") {
      const std::string* href = tag.Attr("href");
      const std::string* target = tag.Attr("target");
      if (!href || (!target && out.base_target.empty())) continue;
      std::string rewritten =
          "<a href=\"" + std::string(kLinkPrefix) + std::to_string(out.links.size()) + "\"";
      for (const auto& attr : tag.attrs) {
        if (attr.name == "href" || attr.name == "target") continue;
        rewritten += " " + attr.name + "=\"" + EscapeAttr(attr.value) + "\"";
      }
      rewritten += ">";
      out.links.push_back({*href, target ? *target : out.base_target});
      edits.push_back({tag.begin, tag.end, std::move(rewritten), TEdit::Plain, {}});
    }
  }
  if (edits.empty()) return out;
  out.rewritten = true;
  out.html.reserve(html.size() + 1024);
  size_t pos = 0;
  for (auto& edit : edits) {
    if (edit.begin < pos) continue;
    out.html.append(html.substr(pos, edit.begin - pos));
    if (edit.kind == TEdit::External) {
      out.html += "<style>" + GuardStyleText(hooks->external(edit.source, tokens)) + "</style>";
    } else if (edit.kind == TEdit::Inline) {
      out.html += GuardStyleText(hooks->inline_css(edit.source, tokens));
    } else {
      out.html += edit.text;
    }
    pos = edit.end;
  }
  out.html.append(html.substr(pos));
  return out;
}

}  // namespace tevra
