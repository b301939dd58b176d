/*
 * Checks the directory buttons from their stored text to their place on the bar. Values are parsed
 * singly, then read from and written to a settings file, where ButtonN in [Directory] belongs to
 * slot N. Other tests arrange slots on a bar of a given width and apply the rules for program
 * names, local files and storable text. The last one reads the sample settings in the source tree,
 * so editing that sample can break it.
 */
#include "lists/dir_buttons.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/ini_file.h"
#include "core/routines.h"

namespace tevra {
namespace {

namespace fs = std::filesystem;

// A value parses only if it splits into exactly three fields: file, caption and the local flag.
// The flag is true for "1" alone; other text gives false without failing the parse.
TEST(DirButtonsTest, StoredValuesParseIntoThreeFieldsOrNothing) {
  struct Case {
    std::string value;
    bool parses;
    std::string file, caption;
    bool local;
  } cases[] = {
      {"bees.htm,Home,1", true, "bees.htm", "Home", true},
      {"/docs/sky/index.htm,Night Sky,0", true, "/docs/sky/index.htm", "Night Sky", false},
      {"a.htm,Blank one, 1", true, "a.htm", "Blank one", false},  // " 1" is not "1"
      {"a.htm,x,yes", true, "a.htm", "x", false},
      {",,0", true, "", "", false},
      {" a.htm , padded ,1", true, " a.htm ", " padded ", true},  // not trimmed
      {"a.htm,Bees, wasps,1", false, "", "", false},              // comma in the caption
      {"a.htm,Say \"hi\",1", false, "", "", false},               // quotes split too
      {"a.htm,Home", false, "", "", false},
      {"", false, "", "", false},
      {" ", false, "", "", false},
      {"\ta.htm,Home,1", false, "", "", false},  // blank: begins below a space
  };
  for (const Case& c : cases) {
    const auto slot = ParseDirButton(c.value);
    ASSERT_EQ(slot.has_value(), c.parses) << c.value;
    if (!slot) continue;
    EXPECT_EQ(slot->File, c.file) << c.value;
    EXPECT_EQ(slot->Caption, c.caption) << c.value;
    EXPECT_EQ(slot->Local, c.local) << c.value;
  }
  // A file name of 600 characters must come back whole, without being cut to some fixed length.
  const std::string long_file(600, 'x');
  const auto slot = ParseDirButton(long_file + ",Long," + "1");
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->File, long_file);
  EXPECT_TRUE(slot->Local);
}

TEST(DirButtonsTest, SettingsRoundTripAndBadKeysLeaveTheirSlot) {
  std::string pattern = (fs::temp_directory_path() / "tevra_dirbtn_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string ini = (dir / "TEVRA.INI").string();
  std::ofstream(ini, std::ios::binary) << "[Directory]\r\nButton0=index.htm,Home,1\r\nButton1="
                                          "broken\r\nButton3=HOME,Back home,0\r\n";

  TDirButtonSlots slots;
  // Set beforehand to show that the unparsable "broken" of Button1 leaves its slot alone instead
  // of clearing it.
  slots[1].Caption = "kept";
  ReadDirButtons(ini, slots);
  EXPECT_EQ(slots[0].Caption, "Home");
  EXPECT_TRUE(slots[0].Local);
  EXPECT_EQ(slots[1].Caption, "kept");
  EXPECT_EQ(slots[3].File, "HOME");

  // An emptied slot is still written, as ",,0", which replaces "broken" in the file and parses
  // back to an empty slot.
  slots[1] = {};
  // The order here is caption, file, local, whereas the stored value puts the file first:
  // "/x/last.htm,Last,0".
  slots[9] = {"Last", "/x/last.htm", false};
  WriteDirButtons(ini, slots);
  const TIniFile file(ini);
  EXPECT_EQ(file.ReadString("Directory", "Button1", "?"), ",,0");
  EXPECT_EQ(file.ReadString("Directory", "Button9", "?"), "/x/last.htm,Last,0");
  TDirButtonSlots again;
  ReadDirButtons(ini, again);
  for (size_t k = 0; k < again.size(); ++k) {
    EXPECT_EQ(again[k].Caption, slots[k].Caption) << k;
    EXPECT_EQ(again[k].File, slots[k].File) << k;
    EXPECT_EQ(again[k].Local, slots[k].Local) << k;
  }

  TDirButtonSlots untouched;
  // A missing settings file is no error and leaves the slots as they were.
  ReadDirButtons((dir / "missing.ini").string(), untouched);
  EXPECT_TRUE(untouched[0].Caption.empty());
  fs::remove_all(dir);
}

// Only slots with a non-blank caption take room. Used ones stand edge to edge in slot order,
// whatever gaps lie between their numbers: 1, 1 + 193 = 194, 194 + 193 = 387.
TEST(DirButtonsTest, BarPlacesUsedButtonsSideBySide) {
  TDirButtonSlots three;
  three[0].Caption = "A";
  three[4].Caption = "B";
  three[9].Caption = "C";
  three[2].Caption = " ";  // blank: free
  TDirBarLayout layout = ArrangeDirBar(three, 614);
  EXPECT_TRUE(layout.buttons[0].visible);
  EXPECT_FALSE(layout.buttons[2].visible);
  EXPECT_EQ(layout.buttons[0].left, 1);
  EXPECT_EQ(layout.buttons[4].left, 194);
  EXPECT_EQ(layout.buttons[9].left, 387);
  EXPECT_EQ(layout.buttons[9].width, 193);
  EXPECT_EQ(layout.config_left, 589);

  TDirButtonSlots one;
  one[5].Caption = "Only";
  layout = ArrangeDirBar(one, 614);
  // In whole numbers 614 / 3 = 204, so a single button does not stretch over the bar.
  EXPECT_EQ(layout.buttons[5].width, 204);  // a third of the bar at most
  EXPECT_EQ(layout.buttons[5].left, 1);

  layout = ArrangeDirBar(TDirButtonSlots{}, 614);
  for (const auto& place : layout.buttons) EXPECT_FALSE(place.visible);
  EXPECT_EQ(layout.config_left, 10);
}

// A program is recognised by ".exe" in any letter case at the end of the whole name; the same
// letters inside a folder name or before another extension do not count.
TEST(DirButtonsTest, FileRules) {
  EXPECT_TRUE(IsDirButtonProgram("/opt/tools/EDIT.EXE"));
  EXPECT_TRUE(IsDirButtonProgram("run.exe"));
  EXPECT_FALSE(IsDirButtonProgram("run.exe.htm"));
  EXPECT_FALSE(IsDirButtonProgram("/dir.exe/page"));
  EXPECT_FALSE(IsDirButtonProgram("c:run"));
  EXPECT_FALSE(IsDirButtonProgram("HOME"));

  // For a local button a path below the program directory keeps its part after "/opt/tevra/", and
  // another full path is cut to its file name. A non-local one is kept as typed.
  struct FileCase {
    std::string typed;
    bool local;
    std::string kept;
  } files[] = {
      {"/docs/bees/index.htm", true, "index.htm"},
      {"C:\\DOCS\\A.HTM", true, "A.HTM"},
      {"/opt/tevra/home.htm", true, "home.htm"},
      {"/opt/tevra/docs/sky/index.htm", true, "docs/sky/index.htm"},  // below the program
      {"docs/sky/index.htm", true, "docs/sky/index.htm"},             // relative already
      {"/docs/bees/index.htm", false, "/docs/bees/index.htm"},
  };
  for (const FileCase& c : files)
    EXPECT_EQ(DirButtonFile(c.typed, c.local, "/opt/tevra/"), c.kept) << c.typed;

  // A comma or quote in a field would split the stored value into more than three fields, and it
  // would no longer parse.
  EXPECT_TRUE(StorableDirButtonField("Night Sky"));
  EXPECT_FALSE(StorableDirButtonField("Bees, wasps"));
  EXPECT_FALSE(StorableDirButtonField("\"quoted\""));
}

TEST(DirButtonsTest, DemoSettingsButtonsOpenPagesOfTheSampleCollection) {
  const std::string sample = TEVRA_SOURCE_DIR "/sample/";
  TDirButtonSlots slots_read;
  ReadDirButtons(sample + "TEVRA.INI", slots_read);
  int used = 0;
  for (const TDirButtonSlot& slot : slots_read) {
    if (!IsSet(slot.Caption)) continue;
    ++used;
    EXPECT_TRUE(slot.Local) << slot.Caption;
    // A local file is relative to the folder of the settings, so it is looked up below sample.
    EXPECT_TRUE(fs::is_regular_file(sample + slot.File)) << slot.Caption << ": " << slot.File;
  }
  // Without this count the test would pass even if no button had been read, because the loop skips
  // unused slots.
  EXPECT_GE(used, 4);
}

}  // namespace
}  // namespace tevra
