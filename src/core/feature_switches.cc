/*
 * Reads the access switches through a key table and turns them into the state of menus and
 * buttons. With the master switch on, the tick decides the menu items and the buttons simply show;
 * otherwise each switch governs its own items. The index, exit and frame rules apply in both
 * cases. Nothing is kept between calls: the state comes in by value and goes back changed.
 */
#include "core/feature_switches.h"

#include "core/ini_keys.h"

namespace tevra {

namespace {

// The access file is only read.
constexpr TIniKey<TAdvanceSwitches> kAdvanceKeys[] = {
    IniBool("Advance", "ALL_Enabled", &TAdvanceSwitches::ALL_Enabled, false),
    IniBool("Advance", "HTML_PRINT", &TAdvanceSwitches::HTML_PRINT, false),
    IniBool("Advance", "SHOW_OPTION", &TAdvanceSwitches::SHOW_OPTION, false),
    IniBool("Advance", "HTML_OPEN", &TAdvanceSwitches::HTML_OPEN, false),
    IniBool("Advance", "LET_SAVE", &TAdvanceSwitches::LET_SAVE, false),
    IniBool("Advance", "SEE_BOOKMARK", &TAdvanceSwitches::SEE_BOOKMARK, false),
    IniBool("Advance", "XP_PLAIN", &TAdvanceSwitches::XP_PLAIN, false),
    IniBool("Advance", "AP_HELPER", &TAdvanceSwitches::AP_HELPER, false),
    IniBool("Advance", "Let_ChangeDir", &TAdvanceSwitches::Let_ChangeDir, false),
    IniBool("Advance", "Set_Home", &TAdvanceSwitches::Set_Home, false),
    IniBool("Advance", "TEVRA_Default", &TAdvanceSwitches::TEVRA_Default, false),
    IniBool("Advance", "Set_PathList", &TAdvanceSwitches::Set_PathList, false),
    IniBool("Advance", "NORESIZE", &TAdvanceSwitches::NORESIZE, false),
    IniBool("Advance", "NOEXIT", &TAdvanceSwitches::NOEXIT, false),
    IniBool("Advance", "BUILD_INDEX", &TAdvanceSwitches::BUILD_INDEX, false),
};

}  // namespace

TAdvanceSwitches ReadAdvanceSwitches(const TIniDocument& access_file) {
  TAdvanceSwitches sw;
  ReadIniKeys(access_file, kAdvanceKeys, sw);
  return sw;
}

TFeatureState ApplyFeatureSwitches(const TAdvanceSwitches& sw, bool tick, TFeatureState st) {
  // Set outside the branches, so ALL_Enabled alone does not offer index building.
  st.MNU_BuildIndex = sw.BUILD_INDEX;
  // This branch leaves MNU_Print_Enabled, BT_CfgDirBtn and MNU_Home as the caller passed them.
  if (sw.ALL_Enabled) {
    st.MNU_Option = tick;
    st.MNU_BookMark = tick;
    st.MNU_Print = tick;
    st.MNU_PrintSetup = tick;
    st.BAR_Print = true;
    st.BT_Print = true;
    st.MNU_Open = tick;
    st.BT_Open = true;
    st.MNU_SAVE = tick;
    st.MNU_ExportASCII = tick;
    st.MNU_Helper = tick;
    st.BT_Edit = true;
    st.MNU_CloseFile = tick;
    st.MNU_SrhDef = tick;
    st.MNU_PATHLIST = tick;
  } else {
    st.MNU_Print = sw.HTML_PRINT;
    st.MNU_PrintSetup = sw.HTML_PRINT;
    // The copies below read fields of `st` set just above them; moved ahead of those, they would
    // pick up the caller's old state.
    st.MNU_Print_Enabled = st.MNU_Print;
    // The only item in this branch that also needs the tick.
    st.MNU_Option = tick && sw.SHOW_OPTION;
    st.BAR_Print = st.MNU_Print;
    st.BT_Print = st.MNU_Print;
    st.MNU_Open = sw.HTML_OPEN;
    st.BT_Open = st.MNU_Open;
    st.MNU_CloseFile = st.MNU_Open;
    st.MNU_SAVE = sw.LET_SAVE;
    st.MNU_BookMark = sw.SEE_BOOKMARK;
    st.MNU_ExportASCII = sw.XP_PLAIN;
    st.MNU_Helper = sw.AP_HELPER;
    st.BT_Edit = st.MNU_Helper;
    st.BT_CfgDirBtn = sw.Let_ChangeDir;
    st.MNU_Home = sw.Set_Home;
    st.MNU_SrhDef = sw.TEVRA_Default;
    st.MNU_PATHLIST = sw.Set_PathList;
  }
  st.NoExit = sw.NOEXIT;
  st.BT_EXIT = !sw.NOEXIT;
  // NOEXIT fixes the frame even when NORESIZE is off.
  st.FixedFrame = sw.NORESIZE || sw.NOEXIT;
  return st;
}

}  // namespace tevra
