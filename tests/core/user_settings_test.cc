// Settings of a program whose folder cannot be written go to the user's configuration folder.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/app_dirs.h"
#include "support/temp_tree.h"

namespace tevra {
namespace {

// Binary mode keeps line ends untranslated, so the "\r\n" in the expected texts is compared byte
// for byte. A file that cannot be opened reads as an empty string, so a missing copy fails the
// comparison.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(UserSettingsTest, AReadOnlyProgramFolderSendsTheSettingsToTheUsersFolder) {
  testing::TempTree tree;
  const std::string exe = tree.MakeDir("program") + "/";
  tree.Write("program/TEVRA.INI", "[StartUp]\r\nLoadHome=1\r\n");
  ::chmod((exe + "TEVRA.INI").c_str(), 0444);
  const std::string user = tree.Path("config/tevra/");

  TAppDirs dirs = ResolveAppDirs(exe);
  // Writability is passed in, not set up on disk: only the shipped file is 0444 here.
  UseUserSettingsFolder(dirs, /*program_dir_writable=*/false, user);
  EXPECT_TRUE(dirs.UserSettings);
  EXPECT_EQ(dirs.SettingsDir, user);
  EXPECT_EQ(dirs.SettingsFile(), user + "TEVRA.INI");
  EXPECT_EQ(dirs.WriteDir(), user);
  EXPECT_EQ(dirs.ExeDir, exe);  // the collection is still read from the program's folder
  // The shipped settings are the user's start, and theirs to change.
  EXPECT_EQ(Read(user + "TEVRA.INI"), "[StartUp]\r\nLoadHome=1\r\n");
  // An exact match, 0700: any access for group or others fails it.
  EXPECT_EQ(std::filesystem::status(user).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // The source is 0444, so a copy that kept its mode would fail here.
  EXPECT_NE(std::filesystem::status(user + "TEVRA.INI").permissions() &
                std::filesystem::perms::owner_write,
            std::filesystem::perms::none);

  // A later start keeps what the user saved.
  tree.Write("config/tevra/TEVRA.INI", "[StartUp]\r\nLoadHome=0\r\n");
  // Resolved afresh, as a new start would. The saved 0 differs from the shipped 1, so a second
  // copy over it would show.
  TAppDirs again = ResolveAppDirs(exe);
  UseUserSettingsFolder(again, false, user);
  EXPECT_EQ(Read(user + "TEVRA.INI"), "[StartUp]\r\nLoadHome=0\r\n");
}

TEST(UserSettingsTest, AWritableFolderOrTheAccessFilesOwnFolderIsKept) {
  testing::TempTree tree;
  const std::string exe = tree.MakeDir("program") + "/";
  TAppDirs writable = ResolveAppDirs(exe);
  UseUserSettingsFolder(writable, true, tree.Path("config/"));
  EXPECT_FALSE(writable.UserSettings);
  EXPECT_EQ(writable.SettingsDir, exe);
  EXPECT_EQ(writable.WriteDir(), exe);
  EXPECT_FALSE(std::filesystem::exists(tree.Path("config/")));

  // Written only now because the first half needs SettingsDir to resolve to the program's folder.
  tree.Write("program/QXACCESS.INI", "[APPINFO]\nINIPATH=" + tree.Path("shared/") + "\n");
  TAppDirs vendor = ResolveAppDirs(exe);
  // Unwritable as in the first test, yet the INIPATH folder stays in force.
  UseUserSettingsFolder(vendor, false, tree.Path("config/"));
  EXPECT_EQ(vendor.SettingsDir, tree.Path("shared/"));
  EXPECT_FALSE(vendor.UserSettings);
}

TEST(UserSettingsTest, AFolderThatCannotBeMadeIsReported) {
  testing::TempTree tree;
  const std::string exe = tree.MakeDir("program") + "/";
  // A regular file as parent stops folder creation even for root, which permission bits would not.
  tree.Write("blocker", "a file where the folder would go");
  TAppDirs dirs = ResolveAppDirs(exe);
  EXPECT_THROW(UseUserSettingsFolder(dirs, false, tree.Path("blocker/tevra/")), std::runtime_error);
  // The failed call must leave SettingsDir as it was resolved.
  EXPECT_EQ(dirs.SettingsDir, exe);
}

}  // namespace
}  // namespace tevra
