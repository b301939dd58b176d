// The start-up settings (section "StartUp" of the settings file): the home page, what the
// program opens first, the idle return and the bookmark file. Read at start-up; the Home Page
// dialog writes all but the bookmark file.
#pragma once

#include <string>

#include "core/ini_keys.h"

namespace tevra {

struct TStartUpSettings {
  bool LoadHome = false;  // open the home page at start
  bool ShowTEVS = false;  // else start on the search page
  std::string HomePage;
  bool GoBack = false;       // return to the home page after idle time
  long long IdleSec = 5;     // seconds of idle time before the return
  std::string BookmarkFile;  // read only; defaults to the bookmark file in the settings folder
};

// In the order the Home Page dialog writes them.
inline constexpr TIniKey<TStartUpSettings> kStartUpKeys[] = {
    IniBool("StartUp", "LoadHome", &TStartUpSettings::LoadHome, false),
    IniBool("StartUp", "ShowTEVS", &TStartUpSettings::ShowTEVS, false),
    IniText("StartUp", "HomePage", &TStartUpSettings::HomePage, "").WrittenAs("HOMEPAGE"),
    IniBool("StartUp", "GoBack", &TStartUpSettings::GoBack, false),
    IniInteger("StartUp", "IdleSec", &TStartUpSettings::IdleSec, 5),
    IniText("StartUp", "Bookmark", &TStartUpSettings::BookmarkFile, TIniKeepField{}).ReadOnly(),
};

}  // namespace tevra
