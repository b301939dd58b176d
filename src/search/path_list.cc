#include "search/path_list.h"

#include "core/ini_file.h"

namespace tevra {

std::vector<TPathEntry> ReadPathList(const std::string& settings_file) {
  std::vector<TPathEntry> entries;
  const TIniFile ini(settings_file);
  if (!ini.Exists()) return entries;
  for (const std::string& key : ini.ReadSection(kPathListSection))
    entries.push_back({key, ini.ReadString(kPathListSection, key, "")});
  return entries;
}

void WritePathList(const std::string& settings_file, const std::vector<TPathEntry>& entries) {
  TIniFile ini(settings_file);
  ini.EraseSection(kPathListSection);
  for (const TPathEntry& e : entries) ini.WriteString(kPathListSection, e.description, e.path);
}

std::string LookupPath(const std::string& settings_file, const std::string& description) {
  return TIniFile(settings_file).ReadString(kPathListSection, description, "");
}

std::vector<std::string> PathComboItems(const std::string& settings_file) {
  std::vector<std::string> items;
  for (const std::string& key : TIniFile(settings_file).ReadSection(kPathListSection))
    items.push_back(kPathListPrefix + key);
  return items;
}

std::optional<std::string> PathListDescription(const std::string& field_text) {
  const std::string prefix = kPathListPrefix;
  if (field_text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  return field_text.substr(prefix.size());
}

}  // namespace tevra
