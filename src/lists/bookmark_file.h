// The bookmark file: one bookmark per line, the location, one blank, then the description (which
// may hold blanks or be empty). Reading, appending one bookmark and rewriting the whole list;
// every write goes through a temporary file and a rename, so a failed write loses nothing.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tevra {

// Raised when the file cannot be read or written; the text names the file and the system's
// reason.
class TBookmarkFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The two parallel lists of the bookmarks, in file order: entry i of each belongs together.
struct TBookmarkList {
  std::vector<std::string> descriptions;
  std::vector<std::string> locations;
};

struct TBookmark {
  std::string location;
  std::string description;
};

// Splits one line (without its line break) at its first blank. A line without a blank is a
// bookmark with an empty location and the whole line as description.
TBookmark ParseBookmarkLine(const std::string& line);

// The line written for a bookmark, CR LF included. A line break inside either text would start a
// new bookmark on reading, so each becomes a blank.
std::string BookmarkLine(const std::string& location, const std::string& description);

// Reads the whole file; a missing file is an empty list. Lines are split at LF, a CR before it
// is dropped, and a line that is not UTF-8 is taken as Windows-1252. A location cut at its first
// blank that names no existing file, where a cut at a later blank does (a file name holding a
// blank), takes the shortest such cut; relative names are looked up under `base_dir`.
// Throws TBookmarkFileError when the file exists but cannot be read.
TBookmarkList ReadBookmarkFile(const std::string& path, const std::string& base_dir);

// Adds one line at the end of the file (created when missing). A last line without its line
// break is ended first, so the new bookmark never merges into it.
void AppendBookmark(const std::string& path, const std::string& location,
                    const std::string& description);

// Replaces the file by one line per entry in list order; an empty list gives an empty file.
void WriteBookmarkFile(const std::string& path, const TBookmarkList& list);

}  // namespace tevra
