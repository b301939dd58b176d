/*
 * Turns locations and link addresses into files on disk in separate steps: the anchor is split
 * off, the file part is resolved against a base directory purely as text, and only then is the
 * disk consulted. FindExistingFile tries the percent-decoded spelling of a path before the written
 * one and walks each through FindByParts, which lists a directory only for a part that has no
 * exact entry there. Nothing is kept between calls, and a failed lookup comes back as an empty
 * string.
 */
#include "browser/view_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace tevra {

namespace {

// Gives -1 for anything but a hex digit; DecodePercent tests for that before it combines two
// digits.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Maps only A-Z, whatever the locale, so the bytes of UTF-8 names pass unchanged.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Only `text` is lowered, so `prefix` has to be given in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    if (LowerAscii(text[i]) != prefix[i]) return false;
  }
  return true;
}

// The entry of `dir` whose name equals `name` without regard to ASCII case; empty when none.
std::string FindNoCase(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (SameNoCase(entry, name)) {
      // Prefer the byte-wise smallest of several matches so the choice is deterministic.
      if (found.empty() || entry < found) found = entry;
    }
  }
  closedir(d);
  return found;
}

// Walks an absolute path from the root: "/Docs/A.HTM" becomes "/docs/a.htm" when only that exists.
// A part once settled on is not reconsidered, and a relative path is accepted only if it names a
// file as written.
std::string FindByParts(const std::string& path) {
  if (IsRegularFile(path)) return path;
  if (path.empty() || path[0] != '/') return {};
  std::string current;  // built without a trailing "/"
  size_t pos = 1;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) continue;
    std::string exact = current + "/" + part;
    struct stat st;
    // lstat also succeeds for a symbolic link whose target is gone, so such a name counts as
    // present; the final IsRegularFile follows links and decides.
    if (lstat(exact.c_str(), &st) == 0) {
      current = exact;
      continue;
    }
    std::string match = FindNoCase(current.empty() ? "/" : current, part);
    if (match.empty()) return {};
    current += "/" + match;
  }
  return IsRegularFile(current) ? current : std::string();
}

}  // namespace

TLocationParts SplitAnchor(const std::string& location) {
  TLocationParts parts;
  size_t hash = location.find('#');
  if (hash == std::string::npos) {
    parts.file = location;
  } else {
    parts.file = location.substr(0, hash);
    parts.anchor = location.substr(hash + 1);
    parts.has_anchor = true;
  }
  return parts;
}

std::string DecodePercent(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The bound leaves room for both digits: in "a%41" the "%" is at 1 and 1 + 2 < 4, so it
    // decodes to "aA", while "a%4" stays as it is.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string NormalizePath(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root there is nothing to remove and the ".." is dropped, so "/a/../../b" gives
      // "/b".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  if (out.empty()) out = "/";
  // Keep a trailing separator: it tells a directory location from a file.
  if (path.size() > 1 && path.back() == '/' && out != "/") out += '/';
  return out;
}

std::string LinkFilePath(const std::string& link_file, const std::string& base_dir) {
  std::string link = link_file;
  for (char& c : link)
    if (c == '\\') c = '/';
  if (StartsWithNoCase(link, "file://localhost/")) {
    link = link.substr(16);
  } else if (StartsWithNoCase(link, "file:///")) {
    link = link.substr(7);
  } else if (StartsWithNoCase(link, "file://")) {
    link = "/" + link.substr(7);
  } else if (StartsWithNoCase(link, "file:")) {
    link = link.substr(5);
  }
  if (link.empty()) return NormalizePath(base_dir.empty() ? "/" : base_dir);
  if (link[0] == '/') return NormalizePath(link);
  std::string base = base_dir;
  if (base.empty()) base = "/";
  if (base.back() != '/') base += '/';
  return NormalizePath(base + link);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FindExistingFile(const std::string& path) {
  // A link address is percent-encoded: its decoded name comes first, so an escaped name (the
  // results page escapes every "%" of a name) opens exactly its file even where a file named
  // like the escaped text exists too. A "%" written unescaped still finds its file after.
  if (path.find('%') != std::string::npos) {
    const std::string decoded = DecodePercent(path);
    if (decoded != path) {
      std::string found = FindByParts(decoded);
      if (!found.empty()) return found;
    }
  }
  return FindByParts(path);
}

TDocKind DocKindOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder name: "/site.txt/readme" has no extension
  // and counts as HTML.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return TDocKind::Html;
  std::string ext = path.substr(dot);
  for (char& c : ext) c = LowerAscii(c);
  if (ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".png")
    return TDocKind::Picture;
  if (ext == ".txt") return TDocKind::Text;
  return TDocKind::Html;
}

}  // namespace tevra
