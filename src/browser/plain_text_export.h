// The document as plain text: its lines with the markup removed, for the text editor. A tag
// that spans several lines is removed whole; entities stay as written and no character is
// converted.
#pragma once

#include <string>
#include <vector>

namespace tevra {

// The lines of a text file as a text list reads them: CR LF, LF and a lone CR end a line; a
// last line without an ending still counts, an ending at the very end adds no empty line.
std::vector<std::string> SplitTextLines(const std::string& contents);

// Every line through the tag stripper, the inside-a-tag state carried from line to line; each
// resulting line is ended by CR LF (a line that held only markup stays as an empty line).
std::string PlainTextOf(const std::string& contents);

// Reads `source` and writes its plain text to `target` (replaced whole). Throws
// std::runtime_error when the source cannot be read or the target cannot be written; nothing
// is written when reading fails.
void ExportPlainText(const std::string& source, const std::string& target);

}  // namespace tevra
