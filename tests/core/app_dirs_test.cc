/*
 * Checks how the program's own folder, the settings folder and the home folder are found, and how
 * paths are built from them. ResolveAppDirs runs on a temporary folder in the role of the program
 * folder; the access file there is rewritten between calls, so each call has to read it again.
 * Environment variables belong to the whole process, so the fixture clears those for temporary
 * folders before a test and restores them afterwards, and the home folder test does the same for
 * HOME.
 */
#include "core/app_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tevra {
namespace {

namespace fs = std::filesystem;

class AppDirsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Asked for before the variables are cleared, so the folder is made where the user's
    // environment wants temporary files.
    std::string pattern = (fs::temp_directory_path() / "tevra_dirs_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
    for (const char* name : {"TEMP", "TMPDIR", "temp"}) {
      // The value is copied before unsetenv, after which the pointer from getenv may no longer be
      // valid. Variables that were not set are not recorded.
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    // Clearing all three first removes those that a test added and that were not set before; the
    // recorded ones are then put back.
    for (const char* name : {"TEMP", "TMPDIR", "temp"}) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    fs::remove_all(dir_);
  }
  void Write(const std::string& name, const std::string& data) {
    std::ofstream(dir_ + name, std::ios::binary) << data;
  }

  std::string dir_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(AppDirsTest, RunningExeDirIsTheTestBinaryDirectory) {
  const std::string dir = RunningExeDir();
  EXPECT_EQ(dir.back(), '/');
  // Joining an empty name gives the expected path its final slash, which the comparison of paths
  // takes into account.
  EXPECT_EQ(fs::path(dir), fs::canonical("/proc/self/exe").parent_path() / "");
}

TEST_F(AppDirsTest, SettingsDirComesFromTheAccessFile) {
  TAppDirs plain = ResolveAppDirs(dir_);
  EXPECT_EQ(plain.ExeDir, dir_);
  EXPECT_EQ(plain.AccessFile, dir_ + "QXACCESS.INI");
  EXPECT_EQ(plain.SettingsDir, dir_);
  EXPECT_EQ(plain.SettingsFile(), dir_ + "TEVRA.INI");

  Write("QXACCESS.INI", "[APPINFO]\r\nINIPATH=/shared/settings/\r\n");
  TAppDirs moved = ResolveAppDirs(dir_);
  EXPECT_EQ(moved.SettingsDir, "/shared/settings/");
  EXPECT_EQ(moved.SettingsFile(), "/shared/settings/TEVRA.INI");

  // No placeholder is expanded; a folder without its final "/" is still the folder.
  Write("QXACCESS.INI", "[appinfo]\ninipath=%exedir%conf\n");
  EXPECT_EQ(ResolveAppDirs(dir_).SettingsFile(), "%exedir%conf/TEVRA.INI");
  Write("QXACCESS.INI", "[APPINFO]\nINIPATH=/shared/settings\n");
  EXPECT_EQ(ResolveAppDirs(dir_).SettingsFile(), "/shared/settings/TEVRA.INI");

  // An access file without INIPATH counts like a missing one: the settings stay in the program
  // folder.
  Write("QXACCESS.INI", "[Advance]\nNOEXIT=1\n");
  EXPECT_EQ(ResolveAppDirs(dir_).SettingsDir, dir_);
}

TEST_F(AppDirsTest, AccessFileInOtherCapitalsIsFound) {
  Write("qxaccess.ini", "[APPINFO]\nINIPATH=/elsewhere/\n");
  const TAppDirs dirs = ResolveAppDirs(dir_);
  // The path returned has the spelling found on disk, not the usual capitals.
  EXPECT_EQ(dirs.AccessFile, dir_ + "qxaccess.ini");
  EXPECT_EQ(dirs.SettingsDir, "/elsewhere/");
}

// The home folder comes from HOME, else from the user's entry of the password database.
TEST(HomeDirTest, FromHomeElseThePasswordDatabase) {
  const char* saved = std::getenv("HOME");
  // Copied because setenv may invalidate the pointer. Afterwards saved is only compared with null,
  // to tell an unset HOME from an empty one.
  const std::string kept = saved != nullptr ? saved : "";
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(HomeDir(), "/home/someone/");
  ::setenv("HOME", "/", 1);
  EXPECT_EQ(HomeDir(), "/");
  ::setenv("HOME", "", 1);
  // An empty HOME counts as unset, so the password database must supply the folder.
  const struct passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  std::string expected = entry->pw_dir;
  if (expected.empty() || expected.back() != '/') expected += '/';
  EXPECT_EQ(HomeDir(), expected);
  if (saved != nullptr) {
    ::setenv("HOME", kept.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

// One call replaces one placeholder. %exedriver% becomes nothing and goes first, so
// "%exedriver%%exedir%x" keeps its %exedir%.
TEST(ExpandExeMacrosTest, OnePlaceholderPerCall) {
  const std::string exe = "/opt/tevra/";
  struct Case {
    std::string text, expanded;
  } cases[] = {
      {"%EXEDIR%HELP.HTM", "/opt/tevra/HELP.HTM"},
      {"%exedir%a.htm %exedir%b.htm", "/opt/tevra/a.htm %exedir%b.htm"},
      {"%exedriver%/DOCS/A.HTM", "/DOCS/A.HTM"},
      {"%exedriver%%exedir%x", "%exedir%x"},
      {"%EXEDRIVER%/DOCS/A.HTM", "%EXEDRIVER%/DOCS/A.HTM"},
      // The lower-case spelling selects the rule; the first occurrence in any case is replaced.
      {"%EXEDRIVER%a%exedriver%b", "a%exedriver%b"},
      {"<IMG SRC=%exedir%TEVRAJ.GIF>", "<IMG SRC=/opt/tevra/TEVRAJ.GIF>"},
      {"no placeholder", "no placeholder"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandExeMacros(c.text, exe), c.expanded) << c.text;
}

TEST_F(AppDirsTest, ResultFilePlacement) {
  const std::string exe = "/opt/tevra/";
  // The number selects the folder: 2 the program's, 3 the temporary one, while 0, 1 and 4 leave
  // the path alone. Where the folder changes, the file name is what follows the last slash or
  // backslash.
  EXPECT_EQ(PlaceResultFile("/old/RES.HTM", 1, exe), "/old/RES.HTM");
  EXPECT_EQ(PlaceResultFile("/old/RES.HTM", 0, exe), "/old/RES.HTM");
  EXPECT_EQ(PlaceResultFile("/old/RES.HTM", 4, exe), "/old/RES.HTM");
  EXPECT_EQ(PlaceResultFile("/old/RES.HTM", 2, exe), "/opt/tevra/RES.HTM");
  EXPECT_EQ(PlaceResultFile("D:\\OLD\\RES.HTM", 2, exe), "/opt/tevra/RES.HTM");

  // The variables are set one after another to show their rank: /tmp without any, an empty TEMP is
  // passed over, and both TEMP and temp win over TMPDIR.
  EXPECT_EQ(PlaceResultFile("D:\\OLD\\RES.HTM", 3, exe), "/tmp/RES.HTM");
  ::setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(PlaceResultFile("/old/RES.HTM", 3, exe), "/var/tmp/RES.HTM");
  ::setenv("TEMP", "", 1);
  EXPECT_EQ(PlaceResultFile("/old/RES.HTM", 3, exe), "/var/tmp/RES.HTM");
  ::setenv("TEMP", "/scratch/", 1);
  EXPECT_EQ(PlaceResultFile("/old/RES.HTM", 3, exe), "/scratch/RES.HTM");
  ::unsetenv("TEMP");
  ::setenv("temp", "/lower", 1);
  EXPECT_EQ(PlaceResultFile("/old/RES.HTM", 3, exe), "/lower/RES.HTM");
  // This folder name is 255 characters long, and at that length no slash is added before the file
  // name.
  const std::string long_temp = "/" + std::string(254, 't');
  ::setenv("temp", long_temp.c_str(), 1);
  EXPECT_EQ(PlaceResultFile("/old/RES.HTM", 3, exe), long_temp + "RES.HTM");

  const std::string long_name(300, 'n');
  // A file name of 300 characters is cut to its first 255.
  EXPECT_EQ(PlaceResultFile("/old/" + long_name, 2, exe), exe + std::string(255, 'n'));
}

}  // namespace
}  // namespace tevra
