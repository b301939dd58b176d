// The results page of a search: from the sorted result list to the HTML lines held as
// ResultLines and saved to the results file, with a title and a short tag-free summary per
// document. Toolkit-free; the search page supplies the inputs and shows the progress.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "search/document_summary.h"
#include "search/file_scan.h"

namespace tevra {

inline constexpr const char* kResultsLocation = "TEVRA Results";

// The two lines the scanner appends when it stops early are not documents.
bool IsStopLine(const std::string& entry);
// Entries of the result list that are documents, whether or not their files still exist.
int CountDocuments(const std::vector<std::string>& entries);

// Text and attribute escaping for generated HTML.
// `&`, `<`, `>` and `"` become entities: for plain text such as file names.
std::string EscapeHtmlText(const std::string& text);
// `<`, `>` and `"` become entities, `&` stays: for HTML text taken from documents, whose
// entities are meant as written.
std::string EscapeHtmlMarkup(const std::string& text);
// A local path as a link address that opens exactly that file and nothing else: blanks, "%", "#",
// "?", "\", quotes, control bytes and bytes that are not valid UTF-8 are percent-escaped (and
// the first byte of a path not beginning with "/"), so that no link rule reads the address as a
// program, a message, a web link or a command word; the result is attribute-escaped. The view
// decodes the escapes before it looks for the file.
std::string HrefForPath(const std::string& path);

struct TResultsPageRequest {
  std::string keywords;  // the keyword text as typed
  // The result list, stop lines included: in the list's order for BuildResultsPage, in any
  // order for TResultsPageWriter, which is given the list's order.
  std::vector<std::string> entries;
  // Entries prepared already by PrepareResultEntry (during the scan), at the index of
  // their entry; may be shorter than the entries, and an entry without lines is prepared when
  // the page is built. A prepared entry is still left out when its file no longer exists.
  std::vector<TPreparedFile> prepared;
  bool summary = true;  // "Generate Summary"
  // The keywords of the search, for summaries around the first hit (and titles holding one).
  std::shared_ptr<const TMatchSettings> hit_rules;
  bool summary_around_hit = false;
  bool aborted = false;  // the window's stop flag
  std::string banner;    // the SrhBanner setting, macros not yet expanded
  std::string exe_dir;   // for the banner's "%exedir%"
  // Threads preparing the entries: 0 picks a number from the processors (a few when the scan
  // prepared most entries, else up to 16), 1 prepares them one by one on the calling thread.
  // The page is the same.
  int jobs = 0;
};

// The page's lines for the document at `path`, and their text as the file holds them, with its
// title and summary (when `summary`) read from `fd`, a descriptor open on it, or from the path
// when `fd` is -1, and from `head`, the file's first bytes, as far as it holds them. Safe to
// call on any thread.
// With `keywords` and `around_hit` the summary is the text around the first hit; with
// `keywords` the entry also tells whether its title holds one.
TPreparedFile PrepareResultEntry(const std::string& path, int fd, bool summary,
                                 const TMatchSettings* keywords = nullptr, bool around_hit = false,
                                 std::string_view head = {});

// The entries taken in `path_order` (indexes into the result list) in order of relevance:
// those whose title holds a keyword first, then by more hits, ties in path order. `prepared`
// is indexed like the result list and may be shorter; an entry without one counts no hits.
std::vector<size_t> RelevanceOrder(std::vector<size_t> path_order,
                                   const std::vector<TPreparedFile>& prepared);

// Called before each entry with its index when the entries are prepared one by one (`jobs` 1),
// so the window can show "Generate summary for file %d" and process its messages.
using TBeforeDocument = std::function<void(int index)>;

// Builds the lines of the results page.
std::vector<std::string> BuildResultsPage(const TResultsPageRequest& request,
                                          const TBeforeDocument& before_document = {});

// The results page prepared and saved on threads of its own: the entries are prepared in the
// order found from construction on, while the caller sorts the list; Write then saves the page
// for the entries in the list's order. The window goes on meanwhile and asks for the progress.
//
// Once `cancel` is stopped no further entry is prepared and the page is not saved: a save under
// way ends with its temporary file removed, so the old results file stays as it was.
class TResultsPageWriter {
 public:
  explicit TResultsPageWriter(TResultsPageRequest request, std::stop_token cancel = {});
  // Waits for the end, and for the old results file to be removed.
  ~TResultsPageWriter();
  TResultsPageWriter(const TResultsPageWriter&) = delete;
  TResultsPageWriter& operator=(const TResultsPageWriter&) = delete;

  // Once only: saves the page for the entries taken in `order` (each index of the request's
  // entries once, else std::invalid_argument) to `result_file` as SaveResultsPage does.
  // `on_done` is called on the writing thread once the end is reached, cancelled or not.
  void Write(std::vector<size_t> order, std::string result_file,
             std::function<void()> on_done = {});
  // Whether the cancel token ended the work before the page was saved.
  bool Cancelled() const;
  // Entries prepared so far.
  int Progress() const;
  // Waits at most `timeout_ms` for the end; true once it is over.
  bool Wait(int timeout_ms);
  // Once only, after Write: waits for the end and gives the page's lines. When the file could not
  // be saved the lines are given all the same and std::runtime_error("Unable to write to <path>:
  // <reason>") is thrown after; a cancelled page throws std::logic_error.
  void Finish(std::vector<std::string>& lines);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// Saves the lines, each ended by CR LF, through a temporary file and a rename. Throws
// std::runtime_error("Unable to write to <path>: <reason>") and leaves an old file intact.
// The page is regenerated by every search, so it is not flushed to the disk by default: that wait
// would be most of the time the page takes to save. A link at `result_file` is replaced, never
// written through.
void SaveResultsPage(const std::vector<std::string>& lines, const std::string& result_file,
                     TDurability durability = TDurability::Unsynced);

// BuildResultsPage into `result_lines`, then SaveResultsPage to `result_file`.
void WriteResultsPage(const TResultsPageRequest& request, std::vector<std::string>& result_lines,
                      const std::string& result_file, const TBeforeDocument& before_document = {});

}  // namespace tevra
