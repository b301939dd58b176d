// HTML preparation and style sheets: any document scans to tags inside its text and prepares
// without an error; every rule read from any sheet has selectors that name something, and the
// pruned, indexed and printed forms of the sheet read again as rules that name something.
#include "browser/html_prep.h"
#include "browser/html_scan.h"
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
  return 0;
}
