// The main window's own settings as the settings file holds them (sections "Windows" and
// "HTMLViewer1"): position, size and state, which bars and menus show, the image switches and
// the save at exit. Read at start-up; written by Save Options and the save at exit.
#pragma once

#include <string>

#include "core/ini_keys.h"

namespace tevra {

struct TWindowSettings {
  std::string RTitle;      // when set: the application title and the caption
  long long WinState = 0;  // 0 normal, 1 minimised, 2 maximised
  // The designed place; position and size are read only with WinState 0.
  long long Top = 110;
  long long Left = 137;
  long long Height = 458;
  long long Width = 622;
  bool ToolBar = true;
  bool Location = true;
  bool DirButton = true;
  bool MenuBar = true;
  bool StatusBar = true;
  bool AutoSave = true;
  bool ImgCache = true;
  bool DisplayImg = true;
  bool AutoRefresh = false;
  long long Zoom = 100;  // the view's zoom, in percent
};

// In the order Save Options writes them. Position and size default to the window's place
// before reading; three keys are written in other capitals than they are read with.
inline constexpr TIniKey<TWindowSettings> kWindowKeys[] = {
    IniText("Windows", "RTitle", &TWindowSettings::RTitle, "").ReadOnly(),
    IniInteger("Windows", "Top", &TWindowSettings::Top, TIniKeepField{}),
    IniInteger("Windows", "Left", &TWindowSettings::Left, TIniKeepField{}),
    IniInteger("Windows", "Height", &TWindowSettings::Height, TIniKeepField{}),
    IniInteger("Windows", "Width", &TWindowSettings::Width, TIniKeepField{}),
    IniInteger("Windows", "WinState", &TWindowSettings::WinState, 0),
    IniBool("Windows", "Toolbar", &TWindowSettings::ToolBar, true).WrittenAs("ToolBar"),
    IniBool("Windows", "Location", &TWindowSettings::Location, true),
    IniBool("Windows", "DirButton", &TWindowSettings::DirButton, true),
    IniBool("Windows", "MENUBAR", &TWindowSettings::MenuBar, true).WrittenAs("MenuBar"),
    IniBool("Windows", "StatusBar", &TWindowSettings::StatusBar, true),
    IniBool("Windows", "AutoSave", &TWindowSettings::AutoSave, true),
    IniBool("HTMLViewer1", "ImgCache", &TWindowSettings::ImgCache, true),
    IniBool("HTMLViewer1", "DisplayImg", &TWindowSettings::DisplayImg, true),
    IniBool("HTMLViewer1", "AutoRefresh", &TWindowSettings::AutoRefresh, false),
    IniInteger("HTMLViewer1", "Zoom", &TWindowSettings::Zoom, 100).WrittenWhenUsed(),
};

}  // namespace tevra
