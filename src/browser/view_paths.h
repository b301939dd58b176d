// How the document view turns locations and link addresses into files: the "#" anchor, "file:"
// addresses, "%" escapes, "\" as a separator, relative names, and the name of an existing file
// found without regard to ASCII case when the exact name does not exist.
#pragma once

#include <string>

namespace tevra {

struct TLocationParts {
  std::string file;    // everything before the first "#"
  std::string anchor;  // after it, without "#"; empty when none
  bool has_anchor = false;
};
TLocationParts SplitAnchor(const std::string& location);

// "%XX" escapes decoded to bytes; a "%" not followed by two hex digits stays.
std::string DecodePercent(const std::string& text);
// Removes "." and ".." parts and doubled separators of an absolute path ("/" only).
std::string NormalizePath(const std::string& path);
// A link's file part (no anchor) as a path: "file:" prefixes stripped, "\" made "/", relative
// names joined to `base_dir` (with or without a trailing "/"), normalized. Not checked on disk.
std::string LinkFilePath(const std::string& link_file, const std::string& base_dir);

bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);
// The path of the existing regular file that `path` names: the "%"-decoded name, else the name
// as written; each the exact name, else each part matched without regard to ASCII case in its
// directory. Empty when there is none.
std::string FindExistingFile(const std::string& path);

enum class TDocKind { Html, Picture, Text };
// ".gif", ".jpg", ".jpeg", ".bmp", ".png" pictures, ".txt" text, anything else HTML.
TDocKind DocKindOf(const std::string& path);

}  // namespace tevra
