// The title and short tag-free summary of a document, as the results page lists them.
// Toolkit-free.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/matcher.h"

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
  // The summary is the text around the first hit, its hits marked with <B> and </B> (the text
  // itself holds no "<" or ">"): at most 255 bytes of text besides the marks.
  bool marked = false;
  bool title_hit = false;  // the title holds a keyword (only looked at with keywords given)
};

// What a summary is made of: the document's beginning, or, with keywords, the text around the
// first hit of them under their rules (the beginning when the text a reader sees has none).
struct TSummaryOptions {
  const TMatchSettings* keywords = nullptr;
  bool around_hit = false;
};

// Occurrences (byte offset, length) of the keywords in `text` that satisfy the rules, in order
// of position, overlapping ones left out. The text's own start and end are word edges.
std::vector<std::pair<size_t, size_t>> FindTextHits(std::string_view text,
                                                    const TMatchSettings& rules);

// About `limit` bytes of `text` (tag-free, UTF-8) around the first hit of the keywords: the hit
// in the first third, cut at word boundaries (else at character boundaries, never inside an
// entity), runs of blanks made one, "..." where text was left out (`complete` false: more of
// the document follows `text`; `starts_document` false: some of it comes before), every hit in
// it between <B> and </B>. None without a hit.
std::optional<std::string> SummaryAroundHit(std::string_view text, bool complete,
                                            const TMatchSettings& rules, size_t limit = kTextLimit,
                                            bool starts_document = true);

// Reads at most six pieces of 200 characters (line breaks become uncounted blanks) from the
// beginning of a document, decoded by its declared charset, else as UTF-8 when valid, else as
// Windows-1252. The summary leaves out the title's text and the contents of STYLE and SCRIPT
// elements. The title is the text of the first TITLE element within the first 4096 bytes,
// wherever its tags fall among the pieces. A document that cannot be opened or read gets "NO TITLE"
// and whatever text was read.
TDocumentSummary ReadTitleAndSummary(const std::string& path, const TSummaryOptions& options = {});
// The same, telling a missing file apart: false when no file of that name exists.
bool ReadTitleAndSummary(const std::string& path, TDocumentSummary& result,
                         const TSummaryOptions& options = {});
// The same from a file already open for reading, from its first byte whatever its offset; the
// offset is left as it was and the descriptor open. `head`, when given, holds the file's first
// bytes, which are then not read again.
TDocumentSummary ReadTitleAndSummaryOf(int fd, const TSummaryOptions& options = {},
                                       std::string_view head = {});

}  // namespace tevra
