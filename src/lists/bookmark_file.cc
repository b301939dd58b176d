/*
 * Turns the bookmark file into two parallel lists and back. Reading takes the bytes whole, cuts
 * them into lines, converts each to UTF-8 and splits it into location and description, checking
 * the disk when the first cut names no file. Both writing functions build the complete new
 * contents in memory and pass them to WriteWhole. Failures of the file helpers come out as
 * TBookmarkFileError.
 */
#include "lists/bookmark_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/atomic_file.h"
#include "core/regular_file.h"
#include "core/text_codec.h"

namespace tevra {

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file part of a location ("page.htm#anchor" names page.htm), made absolute under base_dir.
bool LocationExists(const std::string& location, const std::string& base_dir) {
  std::string file = location.substr(0, location.find('#'));
  // An anchor alone, such as "#top", names no file.
  if (file.empty()) return false;
  if (file[0] != '/' && !base_dir.empty()) {
    file = base_dir + (base_dir.back() == '/' ? "" : "/") + file;
  }
  return IsRegularFile(file);
}

// Tries cuts from left to right. For "my page.htm Notes here" the first cut gives "my"; if no such
// file exists, the next blank gives "my page.htm", and if that exists the description is "Notes
// here". After the last blank the whole line is tried as a location, and when nothing matches the
// first cut stands.
TBookmark ParseWithExistingFile(const std::string& line, const std::string& base_dir) {
  TBookmark first = ParseBookmarkLine(line);
  if (first.location.empty() || LocationExists(first.location, base_dir)) return first;
  for (size_t blank = line.find(' ', first.location.size() + 1); blank != std::string::npos;
       blank = line.find(' ', blank + 1)) {
    const std::string location = line.substr(0, blank);
    if (LocationExists(location, base_dir)) return {location, line.substr(blank + 1)};
  }
  if (LocationExists(line, base_dir)) return {line, std::string()};
  return first;
}

// Reads the file's bytes; false when it does not exist. Throws for any other failure.
bool ReadBytes(const std::string& path, std::string& bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Only these two errors mean a missing file; any other must not pass for an empty list.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw TBookmarkFileError("Unable to read " + path + ": " + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode))
    throw TBookmarkFileError("Unable to read " + path + ": " + std::strerror(EISDIR));
  std::string error;
  if (!ReadRegularFile(path, &bytes, &error))
    throw TBookmarkFileError("Unable to read " + path + ": " + error);
  return true;
}

void WriteWhole(const std::string& path, const std::string& contents) {
  std::string error;
  if (!WriteFileAtomically(path, contents, &error))
    throw TBookmarkFileError("Unable to write to " + path + ": " + error);
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

TBookmark ParseBookmarkLine(const std::string& line) {
  const size_t blank = line.find(' ');
  if (blank == std::string::npos) return {std::string(), line};
  return {line.substr(0, blank), line.substr(blank + 1)};
}

std::string BookmarkLine(const std::string& location, const std::string& description) {
  return OneLine(location) + " " + OneLine(description) + "\r\n";
}

TBookmarkList ReadBookmarkFile(const std::string& path, const std::string& base_dir) {
  TBookmarkList list;
  std::string bytes;
  if (!ReadBytes(path, bytes)) return list;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // Taken before end is replaced below: npos + 1 would wrap to 0 and restart the loop at the
    // first line.
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Decided line by line, so one Windows-1252 line does not change how the UTF-8 lines around it
    // are read.
    if (!IsValidUtf8(line)) line = Windows1252ToUtf8(line);
    TBookmark bookmark = ParseWithExistingFile(line, base_dir);
    list.descriptions.push_back(std::move(bookmark.description));
    list.locations.push_back(std::move(bookmark.location));
    start = next;
  }
  return list;
}

void AppendBookmark(const std::string& path, const std::string& location,
                    const std::string& description) {
  std::string contents;
  // A missing file leaves contents empty, so the result needs no check. Any other read failure
  // throws before the write, which keeps the existing bookmarks from being replaced by the new one
  // alone.
  ReadBytes(path, contents);
  if (!contents.empty() && contents.back() != '\n') contents += "\r\n";
  contents += BookmarkLine(location, description);
  WriteWhole(path, contents);
}

void WriteBookmarkFile(const std::string& path, const TBookmarkList& list) {
  std::string contents;
  // Stops at the shorter list, so an entry without its partner is not written.
  for (size_t i = 0; i < list.locations.size() && i < list.descriptions.size(); ++i)
    contents += BookmarkLine(list.locations[i], list.descriptions[i]);
  WriteWhole(path, contents);
}

}  // namespace tevra
