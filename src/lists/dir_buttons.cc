/*
 * Converts the directory buttons between slots and their stored text, and computes the bar's
 * layout. Reading and writing go through a TIniDocument, key by key, with ParseDirButton and
 * DirButtonValue as the two directions of one format. The remaining functions are plain rules on
 * strings and slots that touch no file.
 */
#include "lists/dir_buttons.h"

#include <algorithm>
#include <vector>

#include "core/ini_document.h"
#include "core/routines.h"

namespace tevra {

namespace {

std::string KeyOf(int k) {
  return "Button" + std::to_string(k);
}

}  // namespace

std::optional<TDirButtonSlot> ParseDirButton(const std::string& value) {
  if (IsBlank(value)) return std::nullopt;
  std::vector<std::string> fields;
  SplitFields(value, fields, ',');
  if (fields.size() != 3) return std::nullopt;
  // The file is stored first but the struct begins with Caption, hence the swapped indexes:
  // "a.htm,Home,1" gives Caption "Home" and File "a.htm".
  return TDirButtonSlot{fields[1], fields[0], fields[2] == "1"};
}

std::string DirButtonValue(const TDirButtonSlot& slot) {
  return slot.File + "," + slot.Caption + "," + (slot.Local ? "1" : "0");
}

void ReadDirButtons(const std::string& settings_file, TDirButtonSlots& table) {
  ReadDirButtons(TIniDocument::Load(settings_file), table);
}

void ReadDirButtons(const TIniDocument& ini, TDirButtonSlots& table) {
  for (int k = 0; k < kDirButtonCount; ++k) {
    if (auto slot = ParseDirButton(ini.ReadString("Directory", KeyOf(k), "")))
      table[static_cast<size_t>(k)] = std::move(*slot);
  }
}

void WriteDirButtons(const std::string& settings_file, const TDirButtonSlots& table) {
  TIniDocument ini = TIniDocument::Load(settings_file);
  for (int k = 0; k < kDirButtonCount; ++k)
    ini.WriteString("Directory", KeyOf(k), DirButtonValue(table[static_cast<size_t>(k)]));
  ini.Commit();
}

TDirBarLayout ArrangeDirBar(const TDirButtonSlots& table, int bar_width) {
  const int used = static_cast<int>(std::count_if(
      table.begin(), table.end(), [](const TDirButtonSlot& s) { return IsSet(s.Caption); }));
  // With bar_width 635 and four used slots, 600 / 4 = 150 is below the cap of 211. The buttons
  // start at 1, 151, 301 and 451, and config_left is 5 + 600 + 5 = 610. Without used slots the
  // division is skipped and config_left is 10.
  const int width = used > 0 ? std::min((bar_width - 35) / used, bar_width / 3) : 0;
  TDirBarLayout layout;
  int x = 1;
  int right = 5;
  for (size_t k = 0; k < table.size(); ++k) {
    if (!IsSet(table[k].Caption)) continue;
    layout.buttons[k] = {true, x, width};
    right += width;
    x += width;
  }
  layout.config_left = right + 5;
  return layout;
}

bool IsDirButtonProgram(const std::string& file) {
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) return false;
  const size_t last_break = file.find_last_of("/\\:");
  // The dot belongs to a directory, as in "tools.exe/readme".
  if (last_break != std::string::npos && last_break > dot) return false;
  return LowerCase(file.substr(dot)) == ".exe";
}

bool StorableDirButtonField(const std::string& text) {
  return text.find_first_of(",\"") == std::string::npos;
}

std::string DirButtonFile(const std::string& file, bool local, const std::string& exe_dir) {
  if (!local) return file;
  const bool full =
      !file.empty() && (file[0] == '/' || file[0] == '\\' || file.find(':') != std::string::npos);
  if (!full) return file;
  // With exe_dir "/opt/t/", "/opt/t/docs/a.htm" becomes "docs/a.htm", while "/home/a.htm" is cut
  // to "a.htm". The comparison is case-sensitive.
  if (!exe_dir.empty() && file.size() > exe_dir.size() &&
      file.compare(0, exe_dir.size(), exe_dir) == 0)
    return file.substr(exe_dir.size());
  return FileNamePart(file);
}

}  // namespace tevra
