/*
 * Checks reading and editing an INI file on disk, where each write goes straight to the file with
 * no separate commit. The tests put raw bytes in a temporary file, work on it through TIniFile,
 * then compare either the values read or the whole file byte for byte. The reading tests cover odd
 * input and defaults; the writing tests check that other lines, permissions and links survive, and
 * that a failed write throws and leaves the old file whole. Some failures come from armed faults,
 * which act until they are disarmed.
 */
#include "core/ini_file.h"
#include "core/read_fault.h"
#include "core/write_fault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tevra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using namespace std::string_literals;

// Gives each test its own folder. path_ only names a file in it: nothing exists there until Write
// is called, so a test can also start from a missing file.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer, and dir_ can only be
    // set after the call.
    std::string pattern = (fs::temp_directory_path() / "tevra_ini_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "TEVRA.INI").string();
  }
  // A test may have taken away write permission on the folder, and without it the files inside
  // could not be removed; hence the mode is restored first.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }
  // The stream is a temporary, so the data is flushed and the file closed before the next
  // statement opens it. Binary mode keeps CR LF and other bytes as given.
  void Write(const std::string& data) { std::ofstream(path_, std::ios::binary) << data; }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool IsRoot() { return ::geteuid() == 0; }

  fs::path dir_;
  std::string path_;
};

TEST_F(IniFileTest, ReadsTextsWithoutRegardToCaseAndSurvivesGarbage) {
  const std::string long_line(100000, 'q');
  // The s suffix applies to the whole run of joined literals. Without it the NUL in Bin would end
  // the text there.
  Write(
      "top=before any section\n"
      "[Windows]\n"
      "RTitle =  My Docs \t\n"
      "; comment=not a key\n"
      "  ;Top=1\n"
      "garbage line without equals\n"
      "=no name\n"
      "Top=110\n"
      "top=999\n"
      "Empty=\n"
      "Eq=a=b\n"
      "[ Other ]\n"
      "Key=other\r\n"
      "[windows]\n"
      "Late=from second block\n"
      "Top=111\n"
      "[Broken\n"
      "Bin=a\0b\x01\xff\n"
      "Long="s +
      long_line +
      "\n"
      "[Last]\n"
      "NoNewline=end");
  TIniFile ini(path_);
  struct Case {
    std::string section, key, expected;
  } cases[] = {
      {"WINDOWS", "rtitle", "My Docs"},
      {"Windows", "Top", "110"},
      {"Windows", "Empty", ""},
      {"Windows", "Eq", "a=b"},
      {"Windows", "Late", "from second block"},
      {"Windows", "comment", "dflt"},
      {"Windows", ";Top", "dflt"},
      {"Windows", "garbage line without equals", "dflt"},
      {"Windows", "", "dflt"},
      {"", "top", "dflt"},
      {"other", "KEY", "other"},
      {"Broken", "Bin", "a\0b\x01\xff"s},
      {"Broken", "Long", std::string(1023, 'q')},
      {"Last", "NoNewline", "end"},
      {"Missing", "Top", "dflt"},
  };
  // The two Windows blocks read as one section in which the first match wins: Top is 110, not 999
  // or 111, yet Late is found in the second block. A header without its closing bracket still
  // starts a section, and a key above the first header cannot be reached, even with an empty
  // section name.
  for (const auto& c : cases) {
    EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
  }
  // An empty value counts as existing, which ReadString with an empty default could not tell from
  // a missing key.
  EXPECT_TRUE(ini.ValueExists("windows", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("Windows", "comment"));
  EXPECT_TRUE(ini.SectionExists("OTHER"));
  EXPECT_FALSE(ini.SectionExists("Nowhere"));
  // Keys come with the spelling of their first appearance, and comments, nameless lines and lines
  // without an equals sign are left out.
  EXPECT_THAT(ini.ReadSection("windows"), ElementsAre("RTitle", "Top", "Empty", "Eq", "Late"));
}

TEST_F(IniFileTest, LongValueIsCutAtACharacterStart) {
  // 1022 ASCII bytes then a two-byte character: byte 1023 would split it.
  Write("[S]\nK=" + std::string(1022, 'a') + "\xc3\xa9tail\n");
  EXPECT_EQ(TIniFile(path_).ReadString("S", "K", ""), std::string(1022, 'a'));
}

TEST_F(IniFileTest, IntegersAndBooleans) {
  struct Case {
    std::string text;
    long long integer;  // with default -7
    bool boolean;       // with default on
  } cases[] = {
      {"12", 12, true},    {"-5", -5, true},   {"+7", 7, true},
      {"0", 0, false},     {"0x1E", 30, true}, {"0X1e", 30, true},
      {"0x0", 0, false},   {"0x", -7, true},   {"0x1G", -7, true},
      {"12a", -7, true},   {"", -7, true},     {"1 2", -7, true},
      {" 42 ", 42, true},  {"$1E", -7, true},  {"99999999999999999999", -7, true},
      {"-0x10", -7, true}, {"2", 2, true},
  };
  for (const auto& c : cases) {
    Write("[S]\nK=" + c.text + "\n");
    TIniFile ini(path_);
    // No row holds -7, so getting it back shows that the text was refused. Hex may start with 0x
    // or 0X but takes no sign, and a number too big for 64 bits gives the default instead of being
    // clamped.
    EXPECT_EQ(ini.ReadInteger("S", "K", -7), c.integer) << '"' << c.text << '"';
    // Only a number equal to 0 turns the value off here; text that is no number keeps the default,
    // which is why abc is also tried below with the default off.
    EXPECT_EQ(ini.ReadBool("S", "K", true), c.boolean) << '"' << c.text << '"';
  }
  Write("[S]\nK=abc\n");
  EXPECT_FALSE(TIniFile(path_).ReadBool("S", "K", false));
  EXPECT_FALSE(TIniFile(path_).ReadBool("S", "Missing", false));
}

TEST_F(IniFileTest, ReadSectionListsEveryKeyOnceInFileOrder) {
  std::string data = "[Helpers]\n";
  std::vector<std::string> expected;
  for (int i = 0; i < 2000; ++i) {  // far more than 8192 bytes of names
    const std::string key = "extension" + std::to_string(i);
    data += key + "=program" + std::to_string(i) + "\n";
    expected.push_back(key);
  }
  // This differs from the first key only in letter case, so the expected list does not grow.
  data += "EXTENSION0=duplicate\n[Next]\nx=1\n";
  Write(data);
  EXPECT_EQ(TIniFile(path_).ReadSection("helpers"), expected);
  EXPECT_TRUE(TIniFile(path_).ReadSection("Nowhere").empty());
}

TEST_F(IniFileTest, MissingUnreadableOrSpecialFilesGiveDefaults) {
  TIniFile missing(path_);
  EXPECT_FALSE(missing.Exists());
  EXPECT_EQ(missing.ReadString("S", "K", "d"), "d");
  EXPECT_EQ(missing.ReadInteger("S", "K", 5), 5);
  EXPECT_TRUE(missing.ReadSection("S").empty());

  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);  // opening it for reading must not block
  // The FIFO exists on disk but is treated like a missing file.
  EXPECT_EQ(TIniFile(path_).ReadString("S", "K", "d"), "d");
  EXPECT_FALSE(TIniFile(path_).Exists());
  fs::remove(path_);

  // A file the user may not read, whoever runs the test.
  Write("[S]\nK=v\n");
  // The fault is matched by file name and does not depend on file modes, which would not stop
  // root.
  ArmReadFault({"TEVRA.INI", EACCES});
  EXPECT_EQ(TIniFile(path_).ReadString("S", "K", "d"), "d");
  // Writing would lose what cannot be read.
  EXPECT_THROW(TIniFile(path_).WriteString("S", "K2", "x"), TIniWriteError);
  DisarmReadFault();
  EXPECT_EQ(Read(), "[S]\nK=v\n");
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineAndTheLineEnding) {
  struct Case {
    const char* name;
    std::string before;
    std::string section, key, value;
    std::string after;
  } cases[] = {
      {"replace in place", "; top\r\n[Windows]\r\nTop = 110 \r\nLeft=1\r\n", "WINDOWS", "top", "5",
       "; top\r\n[Windows]\r\nTop = 5\r\nLeft=1\r\n"},
      {"first of duplicates", "[A]\nk=1\nK=2\n", "a", "K", "9", "[A]\nk=9\nK=2\n"},
      {"in a later block", "[A]\nx=1\n[B]\n[a]\nk=1\n", "A", "k", "2", "[A]\nx=1\n[B]\n[a]\nk=2\n"},
      {"add at end of section", "[A]\nx=1\n\n; about B\n[B]\ny=2\n", "A", "New", "v",
       "[A]\nx=1\nNew=v\n\n; about B\n[B]\ny=2\n"},
      {"add after header", "[A]\n[B]\n", "A", "k", "v", "[A]\nk=v\n[B]\n"},
      {"add, no final newline", "[A]\r\nx=1", "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n"},
      {"new section", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
      {"new section after blank", "[A]\nx=1\n\n", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
      {"new section, no final newline", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
      {"garbage kept", "junk\0\xff\n[A]\nno equals\nk=1\n"s, "A", "k", "2",
       "junk\0\xff\n[A]\nno equals\nk=2\n"s},
      {"line breaks in a value", "", "A", "k", "one\r\n[Advance]\nALL_Enabled=1",
       "[A]\nk=one  [Advance] ALL_Enabled=1\n"},
      {"empty file", "", "A", "k", "", "[A]\nk=\n"},
  };
  // A replaced value keeps the text before it, so "Top = 110 " becomes "Top = 5" and loses only
  // the blank at the end. A new key goes right after the last key of its section, ahead of the
  // blank line and the comment that belong to the next one. Added lines take the line ending
  // already used in the file, and in a value CR and LF each become one blank.
  for (const auto& c : cases) {
    Write(c.before);
    TIniFile(path_).WriteString(c.section, c.key, c.value);
    EXPECT_EQ(Read(), c.after) << c.name;
  }
}

TEST_F(IniFileTest, NewFileAndTypedValuesReadBack) {
  // The same object does all the writes and reads, so it must see its own changes as well as put
  // them in the file.
  TIniFile ini(path_);
  ini.WriteInteger("Windows", "Top", -12);
  ini.WriteBool("Windows", "ToolBar", false);
  ini.WriteBool("Windows", "MenuBar", true);
  ini.WriteString("StartUp", "HOMEPAGE", "  /docs/index.htm");
  EXPECT_EQ(Read(),
            "[Windows]\nTop=-12\nToolBar=0\nMenuBar=1\n\n[StartUp]\nHOMEPAGE=  /docs/index.htm\n");
  EXPECT_TRUE(ini.Exists());
  EXPECT_EQ(ini.ReadInteger("windows", "top", 0), -12);
  EXPECT_FALSE(ini.ReadBool("Windows", "Toolbar", true));
  EXPECT_TRUE(ini.ReadBool("Windows", "MENUBAR", false));
  // The leading blanks were written to the file as given; it is reading that trims them.
  EXPECT_EQ(ini.ReadString("StartUp", "HomePage", ""), "/docs/index.htm");
}

TEST_F(IniFileTest, WriteKeepsPermissionsAndWritesThroughALinkOnlyInTheUsersOwnFolder) {
  Write("[A]\nk=1\n");
  ::chmod(path_.c_str(), 0640);
  TIniFile(path_).WriteString("A", "k", "2");
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The mask also covers the set-id and sticky bits, so a write may not add those either.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const std::string link = (dir_ / "link.ini").string();
  fs::create_symlink(path_, link);
  TIniFile(link).WriteString("A", "k", "3");
  // Renaming a new file onto the link's own path would have replaced the link with a plain file.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(), "[A]\nk=3\n");
  // The two entries are the INI file and the link.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir_), {}).size(), 2u)
      << "no temporary file left behind";

  // A link placed in a folder every user can write to is not written through.
  const fs::path shared = dir_ / "shared";
  // The mode is set in a separate step because the umask narrows the one given at creation.
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  fs::create_symlink(path_, shared / "TEVRA.INI");
  EXPECT_THROW(TIniFile((shared / "TEVRA.INI").string()).WriteString("A", "k", "4"),
               TIniWriteError);
  EXPECT_EQ(Read(), "[A]\nk=3\n");
}

TEST_F(IniFileTest, FailedWriteThrowsWithThePathAndKeepsTheOldFile) {
  const std::string nowhere = (dir_ / "no" / "TEVRA.INI").string();
  try {
    TIniFile(nowhere).WriteString("A", "k", "v");
    FAIL() << "no error";
  } catch (const TIniWriteError& e) {
    EXPECT_STREQ(e.what(),
                 ("Unable to write to " + nowhere + ": No such file or directory").c_str());
  }
  // Here the path itself is a folder, so there is no file to replace.
  EXPECT_THROW(TIniFile(dir_.string()).WriteString("A", "k", "v"), TIniWriteError);

  // A disk that fills up half way through the write, whoever runs the test.
  Write("[A]\nk=1\n");
  // The new text has 8 bytes, so the fault strikes after 3 of them. Writing over the old file
  // directly would leave it cut short.
  ArmWriteFault({"TEVRA.INI", ENOSPC, 3});
  try {
    TIniFile(path_).WriteString("A", "k", "2");
    ADD_FAILURE() << "no error";
  } catch (const TIniWriteError& e) {
    EXPECT_STREQ(e.what(), ("Unable to write to " + path_ + ": No space left on device").c_str());
  }
  // The fault is still armed, so erasing meets the same full disk.
  EXPECT_THROW(TIniFile(path_).EraseSection("A"), TIniWriteError);
  DisarmWriteFault();
  EXPECT_EQ(Read(), "[A]\nk=1\n");

  // A folder that cannot be written (file modes do not stop root).
  if (IsRoot()) return;
  ::chmod(dir_.c_str(), 0500);
  // The file's own mode would allow writing; it is the folder that refuses new entries.
  EXPECT_THROW(TIniFile(path_).WriteString("A", "k", "2"), TIniWriteError);
  EXPECT_THROW(TIniFile(path_).EraseSection("A"), TIniWriteError);
  ::chmod(dir_.c_str(), 0700);
  EXPECT_EQ(Read(), "[A]\nk=1\n");
}

TEST_F(IniFileTest, EraseSectionRemovesEveryBlockOfIt) {
  struct Case {
    const char* name;
    std::string before, section, after;
  } cases[] = {
      {"middle", "[A]\na=1\n[Helpers]\nhtm=x\ntxt=y\n\n; about B\n[B]\nb=2\n", "helpers",
       "[A]\na=1\n\n; about B\n[B]\nb=2\n"},
      {"last", "[A]\r\na=1\r\n[Helpers]\r\nhtm=x\r\n", "Helpers", "[A]\r\na=1\r\n"},
      {"duplicates", "[H]\nx=1\n[A]\na=1\n[h]\ny=2\n", "H", "[A]\na=1\n"},
      {"header only", "[H]\n[A]\n", "H", "[A]\n"},
  };
  // Erasing runs from the header to the last key of each matching block. The blank line and the
  // comment after it stay, as they introduce the next section.
  for (const auto& c : cases) {
    Write(c.before);
    TIniFile ini(path_);
    ini.EraseSection(c.section);
    EXPECT_EQ(Read(), c.after) << c.name;
    EXPECT_FALSE(ini.SectionExists(c.section)) << c.name;
  }
  // Nothing to erase: no file is created or rewritten.
  fs::remove(path_);
  TIniFile(path_).EraseSection("A");
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, EraseThenRewriteASection) {
  Write("[SrhPath]\nDocs=/docs/\nOld=/old/\n[Other]\nk=v\n");
  TIniFile ini(path_);
  // Writing keys one by one would leave Old in place, since WriteString only changes or adds;
  // erasing first is what drops it.
  ini.EraseSection("SrhPath");
  ini.WriteString("SrhPath", "Docs", "/docs/");
  ini.WriteString("SrhPath", "New", "/new/");
  EXPECT_THAT(ini.ReadSection("SrhPath"), ElementsAre("Docs", "New"));
  EXPECT_EQ(ini.ReadString("Other", "k", ""), "v");
}

}  // namespace
}  // namespace tevra
