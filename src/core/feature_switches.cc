#include "core/feature_switches.h"

#include "core/ini_file.h"

namespace tevra {

TAdvanceSwitches ReadAdvanceSwitches(const TIniFile& ini) {
  const std::string s = "Advance";
  TAdvanceSwitches sw;
  sw.ALL_Enabled = ini.ReadBool(s, "ALL_Enabled", false);
  sw.HTML_PRINT = ini.ReadBool(s, "HTML_PRINT", false);
  sw.SHOW_OPTION = ini.ReadBool(s, "SHOW_OPTION", false);
  sw.HTML_OPEN = ini.ReadBool(s, "HTML_OPEN", false);
  sw.LET_SAVE = ini.ReadBool(s, "LET_SAVE", false);
  sw.SEE_BOOKMARK = ini.ReadBool(s, "SEE_BOOKMARK", false);
  sw.XP_PLAIN = ini.ReadBool(s, "XP_PLAIN", false);
  sw.AP_HELPER = ini.ReadBool(s, "AP_HELPER", false);
  sw.Let_ChangeDir = ini.ReadBool(s, "Let_ChangeDir", false);
  sw.Set_Home = ini.ReadBool(s, "Set_Home", false);
  sw.TEVRA_Default = ini.ReadBool(s, "TEVRA_Default", false);
  sw.Set_PathList = ini.ReadBool(s, "Set_PathList", false);
  sw.NORESIZE = ini.ReadBool(s, "NORESIZE", false);
  sw.NOEXIT = ini.ReadBool(s, "NOEXIT", false);
  sw.BUILD_INDEX = ini.ReadBool(s, "BUILD_INDEX", false);
  return sw;
}

TFeatureState ApplyFeatureSwitches(const TAdvanceSwitches& sw, bool tick, TFeatureState st) {
  st.MNU_BuildIndex = sw.BUILD_INDEX;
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
    st.MNU_Print_Enabled = st.MNU_Print;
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
  st.FixedFrame = sw.NORESIZE || sw.NOEXIT;
  return st;
}

}  // namespace tevra
