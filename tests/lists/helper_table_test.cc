/*
 * Tests the table that assigns programs to file extensions, together with the editor and web
 * browser entries kept in the same settings file. Lookups are checked against hand-written files,
 * and rewriting is checked by comparing the whole resulting text, so section order and blank lines
 * matter. Two further groups need no file: one covers which typed extensions are accepted as keys,
 * the other how a tool button's hint is made from a program path.
 */
#include "lists/helper_table.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tevra {
namespace {

namespace fs = std::filesystem;

// Provides a fresh directory for each test, so that a settings file exists only if the test writes
// it.
class HelperTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tevra_helpers_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces a file of the same name and returns its full path, which the lookups take as their
  // first argument.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  fs::path dir_;
};

TEST_F(HelperTableTest, AnswersTheStoredValueForTheExtension) {
  // The wav key under [Windows] comes first on purpose: a lookup that ignored sections would
  // return the wrong program. The lower-case [helpers] header must match too.
  const std::string ini = Write("TEVRA.INI",
                                "[Windows]\r\nwav=/not/this/one\r\n"
                                "[helpers]\r\nPDF=(Default App.)\r\nhtm=(Save to disk)\r\n"
                                "wav=/usr/bin/player\r\nodt=(default app.)\r\n");
  struct Case {
    std::string extension;
    std::string helper;
  } cases[] = {
      {".pdf", "(Default App.)"},  // the key typed in capitals is found
      {".PDF", "(Default App.)"},
      {"xpdf", "(Default App.)"},  // the first character is dropped, whatever it is
      {".htm", "(Save to disk)"},
      {".wav", "/usr/bin/player"},
      {".odt", "(default app.)"},  // returned as stored; the caller tells special values apart
      {".doc", ""},
      {".htm#part", ""},
      {".", ""},
      {"", ""},
      {"\xc3\xa9pdf", "(Default App.)"},  // a first character of two bytes
  };
  for (const Case& c : cases) EXPECT_EQ(LookupHelper(ini, c.extension), c.helper) << c.extension;
}

// Neither a missing file nor a missing [Helpers] section is an error; both answer as if the
// extension had no entry.
TEST_F(HelperTableTest, NoFileOrNoSectionAnswersEmpty) {
  EXPECT_EQ(LookupHelper((dir_ / "missing.ini").string(), ".pdf"), "");
  const std::string ini = Write("TEVRA.INI", "[WebBrowser]\nProgram=x\n");
  EXPECT_EQ(LookupHelper(ini, ".pdf"), "");
}

TEST_F(HelperTableTest, ReadsTheFileAtEveryLookup) {
  const std::string ini = Write("TEVRA.INI", "[Helpers]\npdf=/a\n");
  EXPECT_EQ(LookupHelper(ini, ".pdf"), "/a");
  // Changes the file between two lookups with the same path; an answer remembered from the first
  // would still be "/a".
  Write("TEVRA.INI", "[Helpers]\npdf=/b\n");
  EXPECT_EQ(LookupHelper(ini, ".pdf"), "/b");
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writing replaces all rows, so "gone" disappears, while the unrelated [Other] section is left as
// it was.
TEST_F(HelperTableTest, WritingRewritesTheTableAndErasesBlankPrograms) {
  const std::string ini = Write("TEVRA.INI",
                                "[EDITOR]\nProgram=/usr/bin/old\n[Helpers]\ngone=/x\n"
                                "[WebBrowser]\nProgram=(Default App.)\n[Other]\nk=v\n");
  THelperTable table = ReadHelperTable(ini);
  EXPECT_EQ(table.editor, "/usr/bin/old");
  EXPECT_EQ(table.web_browser, "(Default App.)");
  EXPECT_EQ(table.rows, (std::vector<TKeyedRow>{{"gone", "/x"}}));

  // Rows for the same extension (in any letter case) end as one key with the later program.
  table.rows = {{"txt", "/usr/bin/a"}, {"PDF", "(Default App.)"}, {"TXT", "/usr/bin/b"}};
  // A blank program removes the whole [EDITOR] section, not just its value, and ReadToolProgram
  // then answers empty.
  table.editor = " ";  // blank
  table.web_browser = "/usr/bin/browser";
  WriteHelperTable(ini, table);

  EXPECT_EQ(
      ReadAll(ini),
      "[Helpers]\ntxt=/usr/bin/b\nPDF=(Default App.)\n[WebBrowser]\nProgram=/usr/bin/browser\n"
      "[Other]\nk=v\n");
  EXPECT_EQ(LookupHelper(ini, ".pdf"), "(Default App.)");
  EXPECT_EQ(ReadToolProgram(ini), "");
}

TEST_F(HelperTableTest, MissingFileReadsAsAnEmptyTableAndIsCreatedOnWrite) {
  const std::string ini = (dir_ / "TEVRA.INI").string();
  EXPECT_TRUE(ReadHelperTable(ini).rows.empty());
  EXPECT_EQ(ReadToolProgram(ini), "");
  // The values are the rows, the editor and the browser, in that order. The empty browser gets no
  // section, and a blank line is put before the added [Editor].
  WriteHelperTable(ini, {{{"zip", "(Save to disk)"}}, "/usr/bin/ed", ""});
  EXPECT_EQ(ReadAll(ini), "[Helpers]\nzip=(Save to disk)\n\n[Editor]\nProgram=/usr/bin/ed\n");
}

// One leading dot is dropped before the key is checked, so "." counts as empty while "..txt" keeps
// its second dot. The forbidden first characters are also found behind leading blanks, as " ;old"
// shows.
TEST(ListKeyFromTyped, RemovesOneDotAndRefusesWhatTheFileCannotHold) {
  struct Case {
    std::string typed;
    std::string key;  // empty: refused with `message`
    std::string message;
  } cases[] = {
      {"txt", "txt", ""},
      {".txt", "txt", ""},
      {"..txt", ".txt", ""},
      {"PDF", "PDF", ""},
      {" My Docs ", " My Docs ", ""},  // kept as typed
      {"", "", "File Extension cannot be empty"},
      {".", "", "File Extension cannot be empty"},
      {"  ", "", "File Extension cannot be empty"},
      // These would read back as another key, a section header or a comment.
      {"a=b", "", "File Extension cannot contain \"=\" or begin with \"[\" or \";\""},
      {"[Docs]", "", "File Extension cannot contain \"=\" or begin with \"[\" or \";\""},
      {" ;old", "", "File Extension cannot contain \"=\" or begin with \"[\" or \";\""},
      {"a[b;c", "a[b;c", ""},
      // A line break would start a comment or a section of its own.
      {"\n;old", "", "File Extension cannot contain a line break"},
      {"pdf\r\n[Advance]", "", "File Extension cannot contain a line break"},
  };
  for (const Case& c : cases) {
    // An empty message marks an accepted case; the others must throw with exactly the given text.
    if (c.message.empty()) {
      EXPECT_EQ(ListKeyFromTyped(c.typed), c.key) << c.typed;
      continue;
    }
    try {
      ListKeyFromTyped(c.typed);
      // Reached only when a key that should be refused was accepted.
      ADD_FAILURE() << "accepted: " << c.typed;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.message) << c.typed;
    }
  }
}

// Up to four characters are removed from the first dot of the file name, not from the last.
// "my.tool.exe" loses ".too" and becomes "Myl.exe", while "kate.sh" has only three to lose. A path
// ending in a slash has no file name and gives an empty hint.
TEST(ToolButtonHint, FileNameLowerCasedWithoutItsExtensionAndCapitalised) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\WINDOWS\\NOTEPAD.EXE", "Notepad"},
      {"/usr/bin/gedit", "Gedit"},
      {"/usr/bin/kate.sh", "Kate"},
      {"/opt/my.tool.exe", "Myl.exe"},  // the four characters from the first dot
      {"/opt/7zip", "7zip"},
      {"/opt/.exe", ""},
      {"/opt/tools/", ""},
  };
  for (const auto& [path, hint] : cases) EXPECT_EQ(ToolButtonHint(path), hint) << path;
}

}  // namespace
}  // namespace tevra
