/*
 * Converts between the rows of one settings section, path entries and the texts of the directory
 * field. Most functions load a TIniDocument; LookupPath reads its single key through TIniFile.
 */
#include "search/path_list.h"

#include "core/ini_file.h"

namespace tevra {

std::vector<TPathEntry> ReadPathList(const std::string& settings_file) {
  std::vector<TPathEntry> entries;
  for (auto& [key, path] : TIniDocument::Load(settings_file).ReadRows(kPathListSection))
    entries.push_back({std::move(key), std::move(path)});
  return entries;
}

void WritePathList(const std::string& settings_file, const std::vector<TPathEntry>& entries) {
  // Loaded first, so that the section is replaced within the existing document; nothing is written
  // before Commit.
  TIniDocument doc = TIniDocument::Load(settings_file);
  TIniRows rows;
  for (const TPathEntry& e : entries) rows.emplace_back(e.description, e.path);
  doc.ReplaceSection(kPathListSection, rows);
  doc.Commit();
}

std::string LookupPath(const std::string& settings_file, const std::string& description) {
  return TIniFile(settings_file).ReadString(kPathListSection, description, "");
}

std::vector<std::string> PathComboItems(const TIniDocument& settings) {
  std::vector<std::string> items;
  for (const std::string& key : settings.ReadSection(kPathListSection))
    items.push_back(kPathListPrefix + key);
  return items;
}

std::vector<std::string> PathComboItems(const std::string& settings_file) {
  return PathComboItems(TIniDocument::Load(settings_file));
}

std::optional<std::string> PathListDescription(const std::string& field_text) {
  const std::string prefix = kPathListPrefix;
  // A text shorter than the prefix compares unequal rather than throwing. The prefix alone counts
  // as an entry and gives an empty description.
  if (field_text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  return field_text.substr(prefix.size());
}

}  // namespace tevra
