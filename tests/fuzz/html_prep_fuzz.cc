// HTML preparation and style sheets: any document scans to tags inside its text and prepares
// without an error; every rule read from any sheet has selectors that name something, and the
// pruned, indexed and printed forms of the sheet read again as rules that name something. Rules
// resolved into the elements leave the sheet with every rule in its place and the document with
// only style attributes added.
#include "browser/html_prep.h"
#include "browser/html_scan.h"
#include "browser/inline_styles.h"
#include "browser/stylesheets.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tevra;
  const std::string text = fuzz::Text(data, size);
  TTagScanner scanner(text);
  THtmlTag tag;
  while (scanner.Next(tag)) FUZZ_CHECK(tag.begin <= tag.end && tag.end <= text.size());

  TSheetHooks hooks;
  hooks.external = [&](const std::string&, const TDocTokens& tokens) {
    return PruneCss(ParseCss(text), tokens);
  };
  hooks.inline_css = [](const std::string& css, const TDocTokens& tokens) {
    return IndexedCss(ParseCss(css), tokens);
  };
  const TPreparedHtml prepared = PrepareHtml(text, &hooks);
  (void)prepared;

  const TCssSheet sheet = ParseCss(text);
  size_t rules = 0;
  for (const TCssItem& item : sheet.items) {
    for (const TCssRule& rule : item.rules) {
      ++rules;
      FUZZ_CHECK(!rule.selectors.empty());
      for (const TCssSelector& selector : rule.selectors) FUZZ_CHECK(!selector.compounds.empty());
    }
  }
  // What goes to the renderer reads again as rules that each name something.
  for (const std::string& css : {CssText(sheet), PruneCss(sheet, TDocTokens())}) {
    const TCssSheet again = ParseCss(css);
    for (const TCssItem& item : again.items)
      for (const TCssRule& rule : item.rules)
        for (const TCssSelector& selector : rule.selectors) FUZZ_CHECK(!selector.compounds.empty());
  }
  FUZZ_CHECK(rules == 0 || !CssText(sheet).empty());

  // The input as a sheet (what a sheet may hold) before the input as a document.
  std::string css;
  for (char c : text)
    if (c != '<' && c != '&' && c != '\\') css += c;
  const std::string printed = CssText(ParseCss(css, [](std::string_view) { return true; }));
  std::string html = "<style>" + printed + "</style>" + text;
  const size_t before = html.size();
  TInlineStats stats;
  if (InlineSimpleRules(html, 7, 7 + printed.size(), {}, 0, &stats)) {
    FUZZ_CHECK(stats.css_end >= 7 && stats.css_end <= html.size());
    const std::string kept = html.substr(7, stats.css_end - 7);
    FUZZ_CHECK(html.compare(stats.css_end, 8, "</style>") == 0);
    size_t placeholders = 0;  // lines "tevra-unmatched{}", "tevra-unmatched-x{}"...
    for (size_t line = 0; line < kept.size();) {
      size_t end = kept.find('\n', line);
      if (end == std::string::npos) end = kept.size();
      std::string_view l(kept.data() + line, end - line);
      if (l.substr(0, 15) == "tevra-unmatched") {
        l.remove_prefix(15);
        while (l.substr(0, 2) == "-x") l.remove_prefix(2);
        if (l == "{}") ++placeholders;
      }
      line = end + 1;
    }
    const TCssSheet again = ParseCss(kept, [](std::string_view) { return true; });
    size_t top = 0;
    for (const TCssItem& item : again.items)
      if (!item.media) top += item.rules.size();
    FUZZ_CHECK(top + placeholders == stats.rules);
    // Only attributes were added to the document after the sheet.
    FUZZ_CHECK(html.size() - (stats.css_end - 7) >= before - printed.size());
    FUZZ_CHECK(stats.styled == 0 || html.find(" style=\"", stats.css_end) != std::string::npos);
  }
  return 0;
}
