// Which optional commands the window offers: the "Advance" switches of the access file, applied
// to the items they govern together with the tick of "Show &Menu Options". Pure rules, so the
// window only copies the answer onto its menu items and buttons.
#pragma once

namespace tevra {

class TIniDocument;

struct TAdvanceSwitches {
  bool ALL_Enabled = false;
  bool HTML_PRINT = false;
  bool SHOW_OPTION = false;
  bool HTML_OPEN = false;
  bool LET_SAVE = false;
  bool SEE_BOOKMARK = false;
  bool XP_PLAIN = false;
  bool AP_HELPER = false;
  bool Let_ChangeDir = false;
  bool Set_Home = false;
  bool TEVRA_Default = false;
  bool Set_PathList = false;
  bool NORESIZE = false;
  bool NOEXIT = false;
  bool BUILD_INDEX = false;  // offers "Build Index..." in the Options menu
};

// Section "Advance" of the access file; every switch is off unless set.
TAdvanceSwitches ReadAdvanceSwitches(const TIniDocument& access_file);

// Visibility (and the one enabled state) of what the switches govern. Start from the window's
// current state: items a rule does not touch keep it.
struct TFeatureState {
  bool MNU_Option = false;    // Options menu
  bool MNU_BookMark = false;  // Bookmark menu
  bool MNU_Print = false;
  bool MNU_Print_Enabled = true;
  bool MNU_PrintSetup = false;
  bool BAR_Print = false;
  bool BT_Print = false;
  bool MNU_Open = false;
  bool BT_Open = false;
  bool MNU_CloseFile = false;
  bool MNU_SAVE = false;
  bool MNU_ExportASCII = false;
  bool MNU_Helper = false;
  bool BT_Edit = false;
  bool BT_CfgDirBtn = true;
  bool MNU_Home = true;
  bool MNU_SrhDef = false;
  bool MNU_PATHLIST = false;
  bool MNU_BuildIndex = false;
  bool BT_EXIT = true;
  bool NoExit = false;      // every close request is refused
  bool FixedFrame = false;  // no resizing, minimising or maximising
};

// `menu_tick`: the tick of "Show &Menu Options" as read from the settings file.
TFeatureState ApplyFeatureSwitches(const TAdvanceSwitches& sw, bool menu_tick, TFeatureState state);

}  // namespace tevra
