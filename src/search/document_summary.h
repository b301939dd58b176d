// The title and short tag-free summary of a document, as the results page lists them.
// Toolkit-free.
#pragma once

#include <cstddef>
#include <string>

namespace tevra {

inline constexpr const char* kNoTitle = "NO TITLE";
// Titles, summaries and the results page's summary lines are cut to this many bytes, on a
// character boundary.
inline constexpr size_t kTextLimit = 255;

// Removes HTML tags. "</H" becomes " <H" and "<BR>" and "<P>" become blanks first (ASCII case
// ignored), so headings and breaks leave a blank. `in_tag` says whether `text` begins inside a
// tag and, on return, whether it ends inside one.
std::string StripTags(const std::string& text, bool& in_tag);

struct TDocumentSummary {
  std::string title;    // UTF-8, as written in the document (entities kept); "NO TITLE" when none
  std::string summary;  // UTF-8, tag-free text of the document's beginning, at most 255 bytes
};

// Reads at most six pieces of 200 characters (line breaks become uncounted blanks) from the
// beginning of a document, decoded by its declared charset, else as UTF-8 when valid, else as
// Windows-1252. The summary leaves out the title's text and the contents of STYLE and SCRIPT
// elements. The title is the text of the first TITLE element within the first 4096 bytes,
// wherever its tags fall among the pieces. A document that cannot be opened or read gets "NO TITLE"
// and whatever text was read.
TDocumentSummary ReadTitleAndSummary(const std::string& path);
// The same, telling a missing file apart: false when no file of that name exists.
bool ReadTitleAndSummary(const std::string& path, TDocumentSummary& result);
// The same from a file already open for reading, from its first byte whatever its offset; the
// offset is left as it was and the descriptor open.
TDocumentSummary ReadTitleAndSummaryOf(int fd);

}  // namespace tevra
