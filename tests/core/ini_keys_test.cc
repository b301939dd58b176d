/*
 * Checks how a key table carries a settings struct to and from an INI document, with WriteIniKeys
 * and ReadIniKeys working on the same table. The window tests use the real kWindowKeys: save over
 * an existing text, compare it byte for byte, then read it back into a fresh struct. The last test
 * uses a small table of its own, so that defaults, renamed keys and read-only rows can be checked
 * apart from the window settings.
 */
#include "core/ini_keys.h"

#include <string>

#include <gtest/gtest.h>

#include "core/window_settings.h"

namespace tevra {
namespace {

// Compares field by field, so a field added to TWindowSettings has to be added here too; until
// then a wrong value in it would go unnoticed by both window tests.
bool SameWindow(const TWindowSettings& a, const TWindowSettings& b) {
  return a.RTitle == b.RTitle && a.WinState == b.WinState && a.Top == b.Top && a.Left == b.Left &&
         a.Height == b.Height && a.Width == b.Width && a.ToolBar == b.ToolBar &&
         a.Location == b.Location && a.DirButton == b.DirButton && a.MenuBar == b.MenuBar &&
         a.StatusBar == b.StatusBar && a.AutoSave == b.AutoSave && a.ImgCache == b.ImgCache &&
         a.DisplayImg == b.DisplayImg && a.AutoRefresh == b.AutoRefresh;
}

TEST(WindowKeys, SaveOptionsWritesItsKeysInOrderAndAStartReadsThemBack) {
  TWindowSettings saved;
  // The title row is read but not written: this value must not reach the document, where RTitle=My
  // Docs stays.
  saved.RTitle = "never written";
  saved.WinState = 2;
  saved.Top = -5;
  saved.Left = 40;
  saved.Height = 300;
  saved.Width = 5000;
  saved.ToolBar = false;
  saved.MenuBar = false;
  saved.AutoSave = false;
  saved.ImgCache = false;
  saved.AutoRefresh = true;
  // The text uses CRLF and holds a comment and a foreign key. Both must survive, new keys go to
  // the end of their section with the same line ends, and the absent [HTMLViewer1] section is
  // added after an empty line.
  TIniDocument doc =
      TIniDocument::FromText("; mine\r\n[Windows]\r\nRTitle=My Docs\r\nOther=kept\r\n");
  WriteIniKeys(doc, kWindowKeys, saved);
  EXPECT_EQ(doc.Text(),
            "; mine\r\n[Windows]\r\nRTitle=My Docs\r\nOther=kept\r\nTop=-5\r\nLeft=40\r\n"
            "Height=300\r\nWidth=5000\r\nWinState=2\r\nToolBar=0\r\nLocation=1\r\nDirButton=1\r\n"
            "MenuBar=0\r\nStatusBar=1\r\nAutoSave=0\r\n\r\n[HTMLViewer1]\r\nImgCache=0\r\n"
            "DisplayImg=1\r\nAutoRefresh=1\r\n");
  TWindowSettings read;
  ReadIniKeys(doc, kWindowKeys, read);
  // Reading takes the title from the document, so the expected struct has to follow before the
  // comparison.
  saved.RTitle = "My Docs";
  EXPECT_TRUE(SameWindow(read, saved));
  // A second save changes values in place and adds nothing.
  const std::string once = doc.Text();
  WriteIniKeys(doc, kWindowKeys, saved);
  EXPECT_EQ(doc.Text(), once);
}

TEST(WindowKeys, MissingOrUnreadableKeysTakeTheirDefaults) {
  struct Case {
    const char* name;
    std::string text;
    TWindowSettings expected;
  } cases[] = {
      {"empty file", "", {}},
      {"read spellings in any case",
       "[WINDOWS]\ntoolbar=0\nmenubar=0\nwinstate=0x2\n[htmlviewer1]\nautorefresh=7\n",
       [] {
         // Section and key names match in any case, 0x2 is read as hexadecimal 2, and a nonzero
         // number such as 7 counts as true.
         TWindowSettings s;
         s.ToolBar = false;
         s.MenuBar = false;
         s.WinState = 2;
         s.AutoRefresh = true;
         return s;
       }()},
      {"unreadable numbers and booleans", "[Windows]\nTop=abc\nWidth=\nToolBar=yes\nLocation=0\n",
       [] {
         // Top=abc, the empty Width and ToolBar=yes leave the defaults in place. Location=0 in the
         // same section is still taken, so one unreadable value does not stop the rows after it.
         TWindowSettings s;
         s.Location = false;
         return s;
       }()},
  };
  for (const auto& c : cases) {
    TWindowSettings read;
    ReadIniKeys(TIniDocument::FromText(c.text), kWindowKeys, read);
    EXPECT_TRUE(SameWindow(read, c.expected)) << c.name;
  }
  // Position and size default to what the window had before reading.
  TWindowSettings placed;
  placed.Top = 7;
  placed.Width = 800;
  ReadIniKeys(TIniDocument::FromText("[Windows]\nLeft=3\n"), kWindowKeys, placed);
  EXPECT_EQ(placed.Top, 7);
  EXPECT_EQ(placed.Left, 3);
  EXPECT_EQ(placed.Width, 800);
}

// The table machinery itself, on a struct of every kind.
struct TSample {
  std::string Text;
  std::string Kept = "before";
  long long Number = 0;
  bool Flag = false;
  std::string Secret;
};
// One row for each case: a fixed default, a default that keeps the field's present value, a key
// written under another spelling, a second section, and a row that is read but never written.
constexpr TIniKey<TSample> kSampleKeys[] = {
    IniText("S", "Text", &TSample::Text, "dflt"),
    IniText("S", "Kept", &TSample::Kept, TIniKeepField{}),
    IniInteger("S", "Number", &TSample::Number, 42).WrittenAs("NUMBER"),
    IniBool("Other", "Flag", &TSample::Flag, true),
    IniText("S", "Secret", &TSample::Secret, "").ReadOnly(),
};

TEST(IniKeys, RowsReadWithTheirDefaultsAndWriteInTableOrder) {
  TSample s;
  ReadIniKeys(TIniDocument::FromText("[s]\nsecret=x\n"), kSampleKeys, s);
  EXPECT_EQ(s.Text, "dflt");
  EXPECT_EQ(s.Kept, "before");
  EXPECT_EQ(s.Number, 42);
  EXPECT_TRUE(s.Flag);
  EXPECT_EQ(s.Secret, "x");

  s.Text = "a\nb";  // a line break is written as a blank
  s.Number = -1;
  TIniDocument doc;
  WriteIniKeys(doc, kSampleKeys, s);
  // Number was found under no key and is now written as NUMBER, Secret is left out although it
  // holds "x", and the sections follow the order of the table.
  EXPECT_EQ(doc.Text(), "[S]\nText=a b\nKept=before\nNUMBER=-1\n\n[Other]\nFlag=1\n");
}

}  // namespace
}  // namespace tevra
