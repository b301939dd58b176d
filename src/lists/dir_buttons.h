// The ten directory buttons as stored in section "Directory" of the settings file, one key
// "Button0" .. "Button9" each holding "file,caption,local", and the rules of the directory bar:
// its layout, what a click does, and what a button's fields may hold.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace tevra {

class TIniDocument;

struct TDirButtonSlot {
  std::string Caption;  // a blank caption means the slot is free and its button hidden
  std::string File;     // page, document, program or command word
  bool Local = false;   // File is a bare name looked for in the executable's directory
};

inline constexpr int kDirButtonCount = 10;
using TDirButtonSlots = std::array<TDirButtonSlot, kDirButtonCount>;

// The slot a stored value describes; nothing when the value is blank or does not split at ","
// (a double quote splits too) into exactly three fields. Only a third field of exactly "1" sets
// Local. Fields are not trimmed.
std::optional<TDirButtonSlot> ParseDirButton(const std::string& value);
// "file,caption,1" or "file,caption,0"; a free slot is ",,0".
std::string DirButtonValue(const TDirButtonSlot& slot);

// Fills the slots from the settings file; a key that is missing or does not parse leaves its
// slot as it was. A missing file reads as all keys missing.
void ReadDirButtons(const std::string& settings_file, TDirButtonSlots& table);
void ReadDirButtons(const TIniDocument& settings, TDirButtonSlots& table);
// Writes all ten keys in one replace of the file; throws TIniWriteError when the file cannot be
// written.
void WriteDirButtons(const std::string& settings_file, const TDirButtonSlots& table);

// Where the bar puts its buttons: the used slots side by side from x = 1 in slot order, all of
// one width, free slots hidden and leaving no gap, the configuration button after them.
struct TDirBarLayout {
  struct TPlace {
    bool visible = false;
    int left = 0;
    int width = 0;
  };
  std::array<TPlace, kDirButtonCount> buttons;
  int config_left = 0;
};
TDirBarLayout ArrangeDirBar(const TDirButtonSlots& table, int bar_width);

// True when the file's extension (from its last "." after the last "/", "\" or ":") is ".exe"
// in any letter case: the button starts it as a program instead of opening it.
bool IsDirButtonProgram(const std::string& file);

// A comma or a double quote in a caption or file would split the stored value into more than
// three fields, and the button would be lost at the next start.
bool StorableDirButtonField(const std::string& text);

// The file a slot keeps. With Local set the file is looked for in `exe_dir` (ending in "/"): a
// full path is cut to its name after the last "/", "\" or ":", except that one inside exe_dir
// keeps its path below it, and a relative name already is below exe_dir and stays as it is.
std::string DirButtonFile(const std::string& file, bool local, const std::string& exe_dir);

}  // namespace tevra
