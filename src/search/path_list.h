// The path list: named search directories kept in section "SrhPath" of the settings file as
// description = path lines, in list order. The search page's directory field offers each
// description as "- " + description; searching such an entry uses the stored path. Nothing is
// cached: every call reads or rewrites the settings file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tevra {

class TIniDocument;

inline constexpr const char* kPathListSection = "SrhPath";
// What the directory field shows before a description.
inline constexpr const char* kPathListPrefix = "- ";

struct TPathEntry {
  std::string description;
  std::string path;  // may hold "%exedir%" or "%exedriver%"
  bool operator==(const TPathEntry&) const = default;
};

// The list in file order; empty when the settings file or the section does not exist.
std::vector<TPathEntry> ReadPathList(const std::string& settings_file);
// Rewrites the section where it stands with the entries in order, in one replace of the file;
// descriptions equal without regard to case end as one key holding the later path. An empty list
// leaves the section erased. Throws TIniWriteError when the settings file cannot be written.
void WritePathList(const std::string& settings_file, const std::vector<TPathEntry>& entries);
// The stored path of `description` (matched without regard to case), or the empty text when
// the settings file does not exist or the description is not in the list.
std::string LookupPath(const std::string& settings_file, const std::string& description);
// The items of the directory field: "- " + each description, in file order.
std::vector<std::string> PathComboItems(const std::string& settings_file);
std::vector<std::string> PathComboItems(const TIniDocument& settings);
// The description a directory field's text names, when the text is a path-list entry.
std::optional<std::string> PathListDescription(const std::string& field_text);

}  // namespace tevra
