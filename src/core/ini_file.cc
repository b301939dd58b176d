/*
 * Turns each call into one pass over a TIniDocument loaded afresh from path_, so nothing but the
 * path is kept between calls and a later call sees whatever the file holds by then. Reads look up
 * one thing and drop the document; writes load, make one change and commit before returning. The
 * integer and boolean writes format their value and go through WriteString.
 */
#include "core/ini_file.h"

#include <sys/stat.h>

namespace tevra {

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

// Asks the file system now, without loading the file. stat follows symbolic links, so a link to a
// regular file counts; a directory or a failed stat gives false.
bool TIniFile::Exists() const {
  struct stat st {};
  return ::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& default_value) const {
  return TIniDocument::Load(path_).ReadString(section, key, default_value);
}

long long TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                long long default_value) const {
  return TIniDocument::Load(path_).ReadInteger(section, key, default_value);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool default_value) const {
  return TIniDocument::Load(path_).ReadBool(section, key, default_value);
}

bool TIniFile::SectionExists(const std::string& section) const {
  return TIniDocument::Load(path_).SectionExists(section);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return TIniDocument::Load(path_).ValueExists(section, key);
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  return TIniDocument::Load(path_).ReadSection(section);
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  TIniDocument doc = TIniDocument::Load(path_);
  doc.WriteString(section, key, value);
  doc.Commit();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(const std::string& section) {
  TIniDocument doc = TIniDocument::Load(path_);
  // Erasing a section the file lacks leaves the document unmodified, and Commit() then has nothing
  // to write.
  doc.EraseSection(section);
  doc.Commit();
}

}  // namespace tevra
