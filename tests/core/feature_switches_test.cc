#include "core/feature_switches.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/ini_file.h"

namespace tevra {
namespace {

// The window's designed state before any switch applies.
TFeatureState Designed() {
  return TFeatureState{};
}

struct TCase {
  const char* label;
  TAdvanceSwitches sw;
  bool tick;
  // Expected visibility of: Options menu, Bookmark menu, Print, Print enabled, Printer Setup,
  // Print bar, Print button, Open File, Open button, Close File, Save As, Export, Helpers, tool
  // button, directory bar config, Home Page, Search Engine Preferences, Path List.
  const char* expected;  // 18 characters of '1' and '0'
};

std::string Flags(const TFeatureState& s) {
  std::string out;
  for (bool b : {s.MNU_Option, s.MNU_BookMark, s.MNU_Print, s.MNU_Print_Enabled, s.MNU_PrintSetup,
                 s.BAR_Print, s.BT_Print, s.MNU_Open, s.BT_Open, s.MNU_CloseFile, s.MNU_SAVE,
                 s.MNU_ExportASCII, s.MNU_Helper, s.BT_Edit, s.BT_CfgDirBtn, s.MNU_Home,
                 s.MNU_SrhDef, s.MNU_PATHLIST})
    out += b ? '1' : '0';
  return out;
}

TAdvanceSwitches All() {
  TAdvanceSwitches sw;
  sw.ALL_Enabled = true;
  return sw;
}
template <typename F>
TAdvanceSwitches With(F set) {
  TAdvanceSwitches sw;
  set(sw);
  return sw;
}

TEST(FeatureSwitchesTest, EachSwitchShowsExactlyItsItems) {
  const TCase cases[] = {
      // With ALL_Enabled the optional menu items follow the tick; the buttons show anyway, and
      // Home Page and the directory bar button keep their designed state.
      {"all, ticked", All(), true, "111111111111111111"},
      {"all, unticked", All(), false, "000101101000011100"},
      // Without it every switch is off: only what is never switched keeps its state.
      {"none", TAdvanceSwitches{}, true, "000000000000000000"},
      {"print", With([](auto& s) { s.HTML_PRINT = true; }), true, "001111100000000000"},
      {"options ticked", With([](auto& s) { s.SHOW_OPTION = true; }), true, "100000000000000000"},
      {"options unticked", With([](auto& s) { s.SHOW_OPTION = true; }), false,
       "000000000000000000"},
      {"open", With([](auto& s) { s.HTML_OPEN = true; }), true, "000000011100000000"},
      {"save", With([](auto& s) { s.LET_SAVE = true; }), true, "000000000010000000"},
      // The Bookmark menu does not follow the tick here.
      {"bookmark unticked", With([](auto& s) { s.SEE_BOOKMARK = true; }), false,
       "010000000000000000"},
      {"export", With([](auto& s) { s.XP_PLAIN = true; }), true, "000000000001000000"},
      {"helpers", With([](auto& s) { s.AP_HELPER = true; }), true, "000000000000110000"},
      {"dir bar", With([](auto& s) { s.Let_ChangeDir = true; }), true, "000000000000001000"},
      {"home", With([](auto& s) { s.Set_Home = true; }), true, "000000000000000100"},
      {"engine", With([](auto& s) { s.TEVRA_Default = true; }), true, "000000000000000010"},
      {"paths", With([](auto& s) { s.Set_PathList = true; }), true, "000000000000000001"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Flags(ApplyFeatureSwitches(c.sw, c.tick, Designed())), c.expected);
  }
}

TEST(FeatureSwitchesTest, NoResizeAndNoExitFixTheFrameEitherWay) {
  for (bool all : {false, true}) {
    TAdvanceSwitches sw;
    sw.ALL_Enabled = all;
    TFeatureState st = ApplyFeatureSwitches(sw, true, Designed());
    EXPECT_FALSE(st.FixedFrame);
    EXPECT_FALSE(st.NoExit);
    EXPECT_TRUE(st.BT_EXIT);

    sw.NORESIZE = true;
    st = ApplyFeatureSwitches(sw, true, Designed());
    EXPECT_TRUE(st.FixedFrame);
    EXPECT_FALSE(st.NoExit);
    EXPECT_TRUE(st.BT_EXIT);

    sw.NORESIZE = false;
    sw.NOEXIT = true;
    st = ApplyFeatureSwitches(sw, true, Designed());
    EXPECT_TRUE(st.FixedFrame);
    EXPECT_TRUE(st.NoExit);
    EXPECT_FALSE(st.BT_EXIT);
  }
}

TEST(FeatureSwitchesTest, ReadsTheAdvanceSectionWithoutRegardToCase) {
  char dir[] = "/tmp/tevra_fs_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/QXACCESS.INI";
  std::ofstream(path) << "[advance]\nhtml_print=1\nNOEXIT=7\nLET_SAVE=0\nSet_Home=yes\n";
  const TAdvanceSwitches sw = ReadAdvanceSwitches(TIniDocument::Load(path));
  EXPECT_TRUE(sw.HTML_PRINT);
  EXPECT_TRUE(sw.NOEXIT);  // any integer but 0 is on
  EXPECT_FALSE(sw.LET_SAVE);
  EXPECT_FALSE(sw.Set_Home);  // not a number: the default
  EXPECT_FALSE(sw.ALL_Enabled);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tevra
