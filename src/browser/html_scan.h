// A forgiving scanner over the tags of an HTML text (UTF-8 bytes): names lower-cased,
// attribute values with their character references decoded, comments skipped, and the
// contents of <script> and <style> passed over as raw text. Used to find framesets, titles,
// link targets and stylesheets before a document is handed to the renderer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tevra {

struct THtmlAttr {
  std::string name;   // lower case
  std::string value;  // character references decoded; empty when the attribute has none
};

struct THtmlTag {
  std::string name;  // lower case, "/name" for an end tag
  std::vector<THtmlAttr> attrs;
  size_t begin = 0;  // offset of "<"
  size_t end = 0;    // offset just after ">"
  const std::string* Attr(std::string_view name) const;
};

class TTagScanner {
 public:
  explicit TTagScanner(std::string_view html) : html_(html) {}
  // The next tag; false at the end of the text. Text between tags is skipped.
  bool Next(THtmlTag& tag);
  // Offset where the raw text after an opening <script>/<style>/<title> tag ends (the "<" of
  // its end tag, or the end of the text); moves the scanner there.
  size_t SkipRawText(const std::string& element);
  size_t Pos() const { return pos_; }

 private:
  std::string_view html_;
  size_t pos_ = 0;
};

// Character references (&amp; &lt; &gt; &quot; &apos; &nbsp; &#N; &#xN;) decoded to UTF-8;
// unknown ones stay as written.
std::string DecodeEntities(std::string_view text);
// Whitespace runs made one blank, leading and trailing blanks dropped.
std::string CollapseBlanks(std::string_view text);

}  // namespace tevra
