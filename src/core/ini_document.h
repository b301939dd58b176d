// An INI-style settings file held in memory for one transaction: it is read once, any number
// of reads and writes act on the copy, and Commit() replaces the file in one atomic step (a
// temporary file in the same directory and a rename). A failed commit leaves the whole old file
// and throws TIniWriteError naming the path and the reason.
//
// Format: sections and keys match without regard to ASCII case, values are read without
// surrounding blanks and cut at 1023 bytes, lines beginning with ";" are comments. A section
// given twice reads as one: its blocks are searched in file order and the first occurrence of a
// key wins. Writes change only the lines they are about: comments, unknown keys, the spelling of
// existing keys and the file's line ending (CR LF or LF) stay as they were. A line break inside
// a written value is written as a blank, so a value can never add lines of its own; a key name
// that would read back as something else (a comment, a section, another key) is refused.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tevra {

class TIniWriteError : public std::runtime_error {
 public:
  // "Unable to write to <path>", followed by ": <reason>" when there is one.
  TIniWriteError(const std::string& path, const std::string& reason);
};

// Rows of a section as key = value pairs, in file order.
using TIniRows = std::vector<std::pair<std::string, std::string>>;

class TIniDocument {
 public:
  // An empty document of no file (reads give their defaults).
  TIniDocument() = default;
  // Reads `path` once. A missing file, or one that is not a regular file, gives an empty
  // document; one that cannot be read gives an empty document that refuses to commit, so that
  // what could not be read is never replaced.
  static TIniDocument Load(const std::string& path);
  // A document holding `text`, committed to `path` (tests, and files made from scratch).
  static TIniDocument FromText(std::string text, std::string path = {});

  const std::string& FileName() const { return path_; }
  // Whether the file existed (as a regular file) when it was loaded.
  bool Exists() const { return exists_; }
  const std::string& Text() const { return text_; }
  // Whether writes changed the text since it was loaded or committed.
  bool Modified() const { return text_ != committed_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;
  // Decimal, or hexadecimal after "0x"/"0X" when longer than two characters; the default when
  // the value is missing or not an integer.
  long long ReadInteger(const std::string& section, const std::string& key,
                        long long default_value) const;
  bool ReadBool(const std::string& section, const std::string& key, bool default_value) const;
  // True when the document holds a header line for the section, even one without keys.
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  // Key names of a section in file order, each once, however many there are.
  std::vector<std::string> ReadSection(const std::string& section) const;
  // The rows of a section: each key once (its first occurrence) with its value as read.
  TIniRows ReadRows(const std::string& section) const;

  // Replaces a key's value, or adds the key at the end of its section's first block, or adds
  // the section at the end. Throws TIniWriteError for a key name that cannot be stored.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, long long value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  // Removes every block of the section: its header and its lines, but not the comments just
  // above the next header. A blank line that separated the section from the others goes with
  // it, so that erasing and adding sections never piles up empty lines.
  void EraseSection(const std::string& section);
  // Makes the section hold exactly `rows`, in order, where it stands: its comments stay, its
  // key lines are replaced, later blocks of it are removed. Rows whose keys are equal without
  // regard to case end as one key holding the later row's value. No rows erase the section.
  // Throws TIniWriteError for a key name that cannot be stored (the document is unchanged).
  void ReplaceSection(const std::string& section, const TIniRows& rows);

  // Writes the document over its file when it was modified, in one atomic replace that is
  // synced to the disk. Throws TIniWriteError with the path and the system's reason; the file
  // then stays exactly as it was.
  void Commit();

 private:
  void CheckKeyName(const std::string& key) const;

  std::string path_;
  std::string text_;
  std::string committed_;  // the text as the file holds it
  bool exists_ = false;
  int read_error_ = 0;  // errno of a failed read: commits are refused
};

}  // namespace tevra
