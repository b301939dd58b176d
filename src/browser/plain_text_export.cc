/*
 * Reads a document file whole, cuts it into lines, removes the markup line by line and puts the
 * result in the target in one atomic write. The write comes after a successful read, so a source
 * that cannot be read leaves the target alone. Failures leave as std::runtime_error with the
 * file's name in the message.
 */
#include "browser/plain_text_export.h"

#include <filesystem>

#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/atomic_file.h"
#include "core/regular_file.h"
#include "search/results_page.h"

namespace tevra {

std::vector<std::string> SplitTextLines(const std::string& contents) {
  std::vector<std::string> lines;
  size_t start = 0;
  const size_t n = contents.size();
  while (start < n) {
    size_t end = contents.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(contents.substr(start));
      break;
    }
    lines.push_back(contents.substr(start, end - start));
    // A CR followed by LF is passed as one ending: "a\r\nb" gives "a" and "b", while "a\n\rb"
    // gives "a", "" and "b".
    start = end + (contents[end] == '\r' && end + 1 < n && contents[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::string PlainTextOf(const std::string& contents) {
  std::string text;
  text.reserve(contents.size());
  bool in_tag = false;
  for (const std::string& line : SplitTextLines(contents)) {
    text += StripTags(line, in_tag);
    text += "\r\n";
  }
  return text;
}

void ExportPlainText(const std::string& source, const std::string& target) {
  if (source.empty()) throw std::runtime_error("Cannot open file \"\": no document is shown");
  std::string contents, error;
  if (!ReadRegularFile(source, &contents, &error))
    throw std::runtime_error("Cannot open file \"" + source + "\": " + error);
  const std::string text = PlainTextOf(contents);
  TWriteOptions options;
  options.links = TLinkPolicy::Replace;  // "TMPFILE.TXT" in the current folder, maybe a shared one
  if (!WriteFileAtomically(target, text, &error, options)) {
    // The full path: "TMPFILE.TXT" alone would not say which folder refused it.
    std::error_code ignored;
    // The overload with an error code does not throw when the path cannot be resolved; the empty
    // path it then returns makes the message fall back to the target as given.
    const std::string shown = std::filesystem::absolute(target, ignored).string();
    throw std::runtime_error("Unable to write to " + (shown.empty() ? target : shown) +
                             (error.empty() ? std::string() : ": " + error));
  }
}

}  // namespace tevra
