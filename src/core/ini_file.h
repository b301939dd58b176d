// One-shot access to an INI-style settings file: every call reads the file at that moment, and
// every write replaces it at once (through TIniDocument, whose header describes the format).
// For several reads or writes together, load a TIniDocument and commit it once instead.
#pragma once

#include <string>
#include <vector>

#include "core/ini_document.h"

namespace tevra {

class TIniFile {
 public:
  explicit TIniFile(std::string path);

  const std::string& FileName() const { return path_; }
  bool Exists() const;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;
  long long ReadInteger(const std::string& section, const std::string& key,
                        long long default_value) const;
  bool ReadBool(const std::string& section, const std::string& key, bool default_value) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSection(const std::string& section) const;

  // Each throws TIniWriteError ("Unable to write to <path>: <reason>") and leaves the file as
  // it was when the write fails.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, long long value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  void EraseSection(const std::string& section);

 private:
  std::string path_;
};

}  // namespace tevra
