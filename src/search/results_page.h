// The results page of a search: from the sorted result list to the HTML lines held as
// ResultLines and saved to the results file, with a title and a short tag-free summary per
// document. Toolkit-free; the search page supplies the inputs and shows the progress.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tevra {

inline constexpr const char* kNoTitle = "NO TITLE";
inline constexpr const char* kResultsLocation = "TEVRA Results";

// The two lines the scanner appends when it stops early are not documents.
bool IsStopLine(const std::string& entry);
// Entries of the result list that are documents, whether or not their files still exist.
int CountDocuments(const std::vector<std::string>& entries);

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
// Windows-1252. The title is found only when its opening and closing tags fall into one piece.
// A document that cannot be opened or read gets "NO TITLE" and whatever text was read.
TDocumentSummary ReadTitleAndSummary(const std::string& path);

// Text and attribute escaping for generated HTML.
// `&`, `<`, `>` and `"` become entities: for plain text such as file names.
std::string EscapeHtmlText(const std::string& text);
// `<`, `>` and `"` become entities, `&` stays: for HTML text taken from documents, whose
// entities are meant as written.
std::string EscapeHtmlMarkup(const std::string& text);
// A local path as a link address that opens exactly that file: "%", "#", "?" and bytes that are
// not printable ASCII or valid UTF-8 are percent-escaped, and the result is attribute-escaped.
std::string HrefForPath(const std::string& path);

struct TResultsPageRequest {
  std::string keywords;              // the keyword text as typed
  std::vector<std::string> entries;  // the sorted result list, stop lines included
  bool summary = true;               // "Generate Summary"
  bool aborted = false;              // the window's stop flag
  std::string banner;                // the SrhBanner setting, macros not yet expanded
  std::string exe_dir;               // for the banner's "%exedir%"
  // Documents read at once, ahead of the one being written: 0 picks the number of processors
  // (at most 16), 1 reads each on the calling thread when its turn comes. The page is the same.
  int jobs = 0;
};

// Called before each entry with its index, so the window can show "Generate summary for file %d"
// and process its messages.
using TBeforeDocument = std::function<void(int index)>;

// Builds the lines of the results page.
std::vector<std::string> BuildResultsPage(const TResultsPageRequest& request,
                                          const TBeforeDocument& before_document = {});

// The same in two steps: construction starts reading the documents on worker threads, so the
// caller can do other work meanwhile; Build then writes the lines in list order.
class TResultsPageBuilder {
 public:
  explicit TResultsPageBuilder(TResultsPageRequest request);
  ~TResultsPageBuilder();
  TResultsPageBuilder(const TResultsPageBuilder&) = delete;
  TResultsPageBuilder& operator=(const TResultsPageBuilder&) = delete;

  // Once only.
  std::vector<std::string> Build(const TBeforeDocument& before_document = {});
  // The same with the entries listed in another order: `order` holds each index of the
  // request's entries once. The documents are still read ahead in the request's order, so
  // reading can start before the list is sorted.
  std::vector<std::string> Build(const std::vector<size_t>& order,
                                 const TBeforeDocument& before_document = {});

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// Saves the lines, each ended by CR LF, through a temporary file and a rename. Throws
// std::runtime_error("Unable to write to <path>: <reason>") and leaves an old file intact.
void SaveResultsPage(const std::vector<std::string>& lines, const std::string& result_file);

// BuildResultsPage into `result_lines`, then SaveResultsPage to `result_file`.
void WriteResultsPage(const TResultsPageRequest& request, std::vector<std::string>& result_lines,
                      const std::string& result_file, const TBeforeDocument& before_document = {});

}  // namespace tevra
