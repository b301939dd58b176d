// Small text, path and file routines shared by every subsystem. Texts are UTF-8 bytes; letter
// case rules are ASCII-only. Paths use "/" (a "\" is accepted wherever a path is split).
#pragma once

#include <string>
#include <vector>

namespace tevra {

// A text is blank when it compares not greater than a single blank " " byte by byte: the empty
// text, " " and every text beginning with a control character (byte < 0x20).
bool IsBlank(const std::string& text);
inline bool IsSet(const std::string& text) {
  return !IsBlank(text);
}

// Appends the fields of `text` to `fields`, cut at `delimiter` and at every double quote; empty
// fields are kept. A blank text appends nothing.
void SplitFields(const std::string& text, std::vector<std::string>& fields, char delimiter);

// First occurrence of `old_text` found without regard to ASCII case is replaced by `new_text`.
std::string ReplaceFirstText(const std::string& text, const std::string& old_text,
                             const std::string& new_text);
// Repeats ReplaceFirstText until `old_text` no longer occurs, so occurrences that a replacement
// forms with its neighbours are replaced too ("<<BR>BR>" with "<BR>" -> "" gives ""). That repeat
// only happens while `new_text` is shorter than `old_text` and does not contain it; otherwise each
// occurrence is replaced once, left to right, and the search goes on after the inserted text, so
// the call always ends (old "a", new "aa" doubles every "a" once). An empty `old_text` does
// nothing.
void ReplaceAllText(std::string& text, const std::string& old_text, const std::string& new_text);

// The native separator is "/". AddBackslash appends it unless the path already ends with "/" or
// "\"; AddBackslashShort leaves paths longer than 254 bytes unchanged.
std::string AddBackslash(const std::string& path);
std::string AddBackslashShort(const std::string& path);

// Environment value of `name` (ASCII case ignored); "/" when there is none.
std::string GetEnvValue(const std::string& name);
// As GetEnvValue, but tells whether the variable exists; `value` is left alone when it does not.
bool LookupEnvValue(const std::string& name, std::string* value);

// Drops leading blanks (0x20 only).
std::string TrimLeadingBlanks(const std::string& text);

// Removes one trailing separator; a non-blank rest becomes the current directory. Throws
// std::runtime_error with the system's message when that fails.
void ChangeDirTo(const std::string& path);

// Copies all bytes of `source` to `target` (created or truncated), then gives the target the
// source's modification time and permission bits. Copying a file onto itself (same file by
// device and inode) is refused before anything is opened for writing. Throws std::runtime_error.
void CopyFileKeepDate(const std::string& source, const std::string& target);

// ASCII case helpers.
std::string UpperCase(std::string text);
std::string LowerCase(std::string text);
bool SameTextNoCase(const std::string& a, const std::string& b);

// Directory part of a path up to and including its last "/", "\" or ":"; empty when none.
std::string DirectoryPart(const std::string& path);
// Text after the last "/", "\" or ":".
std::string FileNamePart(const std::string& path);

// Cuts a UTF-8 text to at most `max_bytes`, moved back to the start of a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t max_bytes);

}  // namespace tevra
