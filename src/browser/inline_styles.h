// Large stylesheets resolved ahead of the renderer. Qt's importer looks rules up only by element
// name and id, so every rule whose last part names classes alone is tried on every element: a
// page with thousands of class rules takes seconds per thousand elements. For a sheet of many
// rules, the rules whose selector is one part of element name, classes and ids are matched here
// through hash maps, with the importer's own weights (a rule's place plus its specificity times
// 0x100, so the place spills into the specificity past 255 rules), and their winning
// declarations go into a style attribute put first on each element, where the importer applies
// them right after the sheet and before the element's own attributes. Inherited properties
// (fonts, line heights, alignment, indents, lists, blanks) stay with the importer, which applies
// those of the rules an element's ancestors match to the element as well; any other group of
// properties is left to it on every element that a rule it keeps could also give that group
// (unless the group is one set declaration by declaration and every kept rule that could set
// it there weighs less), so the result is the importer's own. Rules keep their places in the sheet
// (a rule taken out leaves an empty one that matches nothing).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tevra {

struct TInlineStats {
  size_t rules = 0;     // top-level rules of the sheet
  size_t resolved = 0;  // rules taken out of the sheet altogether
  size_t styled = 0;    // elements that were given a style attribute
  size_t css_end = 0;   // where the sheet's text ends in the rewritten document
};

// The sheet the importer gets is the text at [css_begin, css_end) of `html`, the contents of
// one <style> element; `own_sheets` are the texts of the other <style> elements the document
// may hold (sheets made of the document's own attributes). With fewer than `min_rules`
// top-level rules, or a document or sheet whose reading here could differ from the importer's,
// nothing changes and the result is false.
bool InlineSimpleRules(std::string& html, size_t css_begin, size_t css_end,
                       const std::vector<std::string>& own_sheets, size_t min_rules = 256,
                       TInlineStats* stats = nullptr);

}  // namespace tevra
