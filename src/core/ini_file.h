// INI-style settings files: sections and keys match without regard to ASCII case, values are
// read without surrounding blanks and cut at 1023 bytes. Nothing is cached: every call reads or
// rewrites the file at that moment. A write replaces the file through a temporary file in the
// same directory and a rename, keeps the file's line ending (CR LF or LF) and throws
// TIniWriteError("Unable to write to <path>") when it fails, leaving the old file intact.
// Lines beginning with ";" are comments. A section given twice reads as one: its blocks are
// searched in file order and the first occurrence of a key wins. A file that cannot be read
// gives the defaults; a line break inside a written name or value is written as a blank, so a
// value can never add lines of its own.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tevra {

class TIniWriteError : public std::runtime_error {
 public:
  explicit TIniWriteError(const std::string& path);
};

class TIniFile {
 public:
  explicit TIniFile(std::string path);

  const std::string& FileName() const { return path_; }
  bool Exists() const;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;
  // Decimal, or hexadecimal after "0x"/"0X" when longer than two characters; the default when
  // the value is missing or not an integer.
  long long ReadInteger(const std::string& section, const std::string& key,
                        long long default_value) const;
  bool ReadBool(const std::string& section, const std::string& key, bool default_value) const;
  // True when the file holds a header line for the section, even one without keys.
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  // Key names of a section in file order, each once, however many there are.
  std::vector<std::string> ReadSection(const std::string& section) const;

  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, long long value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  // Removes every block of the section: its header and its lines, but not the blank lines and
  // comments just above the next header. Nothing is written when the section is absent.
  void EraseSection(const std::string& section);

 private:
  std::string path_;
};

}  // namespace tevra
