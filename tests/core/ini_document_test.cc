#include "core/ini_document.h"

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

#include "core/read_fault.h"
#include "core/write_fault.h"

namespace tevra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::Pair;

class IniDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tevra_inidoc_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "TEVRA.INI").string();
  }
  void TearDown() override {
    DisarmWriteFault();
    fs::remove_all(dir_);
  }
  void Write(const std::string& data) { std::ofstream(path_, std::ios::binary) << data; }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t FilesInDir() const {
    return std::vector<fs::path>(fs::directory_iterator(dir_), {}).size();
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(IniDocumentTest, ManyWritesReachTheFileOnlyAtTheCommit) {
  Write("; settings\r\n[Windows]\r\nTop=1\r\nUnknown=kept\r\n");
  TIniDocument doc = TIniDocument::Load(path_);
  EXPECT_TRUE(doc.Exists());
  doc.WriteInteger("windows", "top", 5);
  doc.WriteBool("Windows", "ToolBar", false);
  doc.WriteString("StartUp", "HOMEPAGE", "index.htm");
  // Later reads of the same document see the writes; the file does not yet.
  EXPECT_EQ(doc.ReadInteger("Windows", "Top", 0), 5);
  EXPECT_EQ(doc.ReadString("StartUp", "HomePage", ""), "index.htm");
  EXPECT_EQ(Read(), "; settings\r\n[Windows]\r\nTop=1\r\nUnknown=kept\r\n");
  EXPECT_TRUE(doc.Modified());
  doc.Commit();
  EXPECT_FALSE(doc.Modified());
  EXPECT_EQ(Read(),
            "; settings\r\n[Windows]\r\nTop=5\r\nUnknown=kept\r\nToolBar=0\r\n\r\n[StartUp]\r\n"
            "HOMEPAGE=index.htm\r\n");
  EXPECT_EQ(FilesInDir(), 1u) << "no temporary file left behind";

  // A missing file is created by the first commit; an unchanged document writes nothing.
  fs::remove(path_);
  TIniDocument fresh = TIniDocument::Load(path_);
  EXPECT_FALSE(fresh.Exists());
  fresh.Commit();
  EXPECT_FALSE(fs::exists(path_));
  fresh.WriteString("A", "k", "v");
  fresh.Commit();
  EXPECT_EQ(Read(), "[A]\nk=v\n");
}

TEST_F(IniDocumentTest, AFailedCommitLeavesTheWholeOldFileAndSaysWhy) {
  const std::string before = "[Windows]\nTop=1\nLeft=2\n[TEVRA]\nFSize=3\n";
  Write(before);
  struct Case {
    int error;
    size_t after_bytes;
    const char* reason;
  } cases[] = {
      {ENOSPC, 0, "No space left on device"},
      {ENOSPC, 12, "No space left on device"},  // half of the new text is out already
      {EIO, 1000, "Input/output error"},
  };
  for (const auto& c : cases) {
    ArmWriteFault({"TEVRA.INI", c.error, c.after_bytes});
    TIniDocument doc = TIniDocument::Load(path_);
    doc.WriteInteger("Windows", "Top", 100);
    doc.WriteInteger("Windows", "Left", 200);
    doc.WriteInteger("TEVRA", "FSize", 300);
    try {
      doc.Commit();
      ADD_FAILURE() << "no error for " << c.reason;
    } catch (const TIniWriteError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path_ + ": " + c.reason);
    }
    EXPECT_EQ(Read(), before) << c.reason;
    EXPECT_EQ(FilesInDir(), 1u) << c.reason;
    // The document keeps its edits: once the disk has room, the same commit succeeds.
    DisarmWriteFault();
    doc.Commit();
    EXPECT_EQ(Read(), "[Windows]\nTop=100\nLeft=200\n[TEVRA]\nFSize=300\n");
    Write(before);
  }
  // A fault armed for another name leaves this file alone.
  ArmWriteFault({"BOOKMARK.TXT", ENOSPC, 0});
  TIniDocument doc = TIniDocument::Load(path_);
  doc.WriteInteger("Windows", "Top", 7);
  doc.Commit();
  EXPECT_EQ(TIniDocument::Load(path_).ReadInteger("Windows", "Top", 0), 7);
}

TEST_F(IniDocumentTest, AFileThatCannotBeReadIsNeverReplaced) {
  // A directory where the file should be reads as missing and cannot be replaced.
  fs::create_directory(path_);
  TIniDocument doc = TIniDocument::Load(path_);
  EXPECT_FALSE(doc.Exists());
  doc.WriteString("A", "k", "v");
  EXPECT_THROW(doc.Commit(), TIniWriteError);
  EXPECT_TRUE(fs::is_directory(path_));
  fs::remove(path_);

  // A file the user may not read, whoever runs the test.
  Write("[A]\nk=1\n");
  ArmReadFault({"TEVRA.INI", EACCES});
  TIniDocument unreadable = TIniDocument::Load(path_);
  DisarmReadFault();
  EXPECT_EQ(unreadable.ReadString("A", "k", "d"), "d");
  unreadable.WriteString("A", "k2", "x");
  try {
    unreadable.Commit();
    FAIL() << "no error";
  } catch (const TIniWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path_ + ": Permission denied");
  }
  EXPECT_EQ(Read(), "[A]\nk=1\n");
}

// What a key typed by the user (a helper's extension, a path list description) may hold: the
// rest of the file must read exactly as before, whatever the key.
TEST_F(IniDocumentTest, KeysThatWouldReadBackAsSomethingElseAreRefused) {
  const std::string before = "[Helpers]\npdf=viewer\n[Advance]\nALL_Enabled=0\n";
  const std::string refused[] = {
      "\n;comment",
      "\r\n[Advance]",
      "x\n[Advance]",
      " ;x",
      "\t[x]",
      "a=b",
      "=",
      "",
      " ",
      "\r\n",
      ";",
      "[",
  };
  for (const std::string& key : refused) {
    TIniDocument doc = TIniDocument::FromText(before, path_);
    EXPECT_THROW(doc.WriteString("Helpers", key, "evil"), TIniWriteError) << '"' << key << '"';
    EXPECT_THROW(doc.ReplaceSection("Helpers", {{"txt", "a"}, {key, "evil"}}), TIniWriteError)
        << '"' << key << '"';
    EXPECT_EQ(doc.Text(), before) << '"' << key << '"';
  }
  // Values may hold anything: line breaks become blanks and cannot start lines of their own.
  TIniDocument doc = TIniDocument::FromText(before, path_);
  doc.ReplaceSection("Helpers", {{"pdf", "a\r\n[Advance]\nALL_Enabled=1"}, {"x;y", "[z]"}});
  EXPECT_THAT(doc.ReadRows("Helpers"),
              ElementsAre(Pair("pdf", "a  [Advance] ALL_Enabled=1"), Pair("x;y", "[z]")));
  EXPECT_FALSE(doc.ReadBool("Advance", "ALL_Enabled", true));
  EXPECT_THAT(doc.ReadSection("Advance"), ElementsAre("ALL_Enabled"));
  try {
    doc.WriteString("Helpers", "\n;x", "v");
  } catch (const TIniWriteError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Unable to write to " + path_ + ": a key name cannot hold a line break ( ;x)");
  }
}

TEST_F(IniDocumentTest, ReplacingASectionKeepsItsPlaceAndItsComments) {
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    TIniRows rows;
    std::string after;
  } cases[] = {
      {"in place, CR LF",
       "[A]\r\na=1\r\n\r\n[Helpers]\r\n; viewers\r\npdf=x\r\ntxt=y\r\n\r\n[B]\r\n",
       "Helpers",
       {{"htm", "b"}, {"pdf", "z"}},
       "[A]\r\na=1\r\n\r\n[Helpers]\r\n; viewers\r\nhtm=b\r\npdf=z\r\n\r\n[B]\r\n"},
      {"later blocks go",
       "[H]\nx=1\n\n[A]\na=1\n\n[h]\ny=2\n\n[B]\nb=1\n",
       "H",
       {{"z", "3"}},
       "[H]\nz=3\n\n[A]\na=1\n\n[B]\nb=1\n"},
      {"header only, no final newline", "[A]\na=1\n[H]", "H", {{"k", "v"}}, "[A]\na=1\n[H]\nk=v\n"},
      {"keys equal but for case",
       "",
       "H",
       {{"Docs", "/a/"}, {"Web", "/w/"}, {"DOCS", "/b/"}},
       "[H]\nDocs=/b/\nWeb=/w/\n"},
      {"new section", "[A]\na=1\n", "H", {{"k", "v"}}, "[A]\na=1\n\n[H]\nk=v\n"},
      {"new section after blank lines",
       "[A]\na=1\n\n \n\n",
       "H",
       {{"k", "v"}},
       "[A]\na=1\n\n[H]\nk=v\n"},
      {"no rows erase it", "[A]\na=1\n\n[H]\nk=v\n\n[B]\nb=1\n", "H", {}, "[A]\na=1\n\n[B]\nb=1\n"},
      {"erase the last section", "[A]\na=1\n\n[H]\nk=v\n", "H", {}, "[A]\na=1\n"},
      {"erase the first section",
       "[H]\nk=v\n\n; about A\n[A]\na=1\n",
       "H",
       {},
       "; about A\n[A]\na=1\n"},
      {"junk lines stay", "[H]\nno equals\nk=1\n", "H", {{"k", "2"}}, "[H]\nno equals\nk=2\n"},
      // A last line that ends in a lone carriage return is ended as CR LF, and so is the rest.
      {"lone CR at the end", "x\r", "H", {{"k", "v"}}, "x\r\n\r\n[H]\r\nk=v\r\n"},
      {"header with a lone CR",
       "[A]\r\na=1\r\n[H]\r",
       "H",
       {{"k", "v"}},
       "[A]\r\na=1\r\n[H]\r\nk=v\r\n"},
  };
  for (const auto& c : cases) {
    TIniDocument doc = TIniDocument::FromText(c.before);
    doc.ReplaceSection(c.section, c.rows);
    EXPECT_EQ(doc.Text(), c.after) << c.name;
    doc.ReplaceSection(c.section, c.rows);  // OK pressed again changes nothing
    EXPECT_EQ(doc.Text(), c.after) << c.name;
    // Emptied and filled again, it has no empty lines piled up.
    doc.ReplaceSection(c.section, {});
    doc.ReplaceSection(c.section, c.rows);
    EXPECT_EQ(doc.Text().find("\n\n\n"), std::string::npos) << c.name;
    EXPECT_EQ(doc.Text().find("\n\r\n\r\n"), std::string::npos) << c.name;
  }
}

// Pressing OK in a list dialog again and again, with rows added and removed, leaves a file
// that does not grow: no empty lines pile up, and the other sections stay as they were.
TEST_F(IniDocumentTest, RewritingSectionsOverAndOverIsStable) {
  const std::string start =
      "; TEVRA settings\n[Windows]\nTop=1\n\n[SrhPath]\nDocs=/d/\n\n[Helpers]\npdf=x\n\n"
      "[Editor]\nProgram=/bin/ed\n\n[TEVRA]\nFSize=3\n";
  TIniDocument doc = TIniDocument::FromText(start);
  const std::vector<TIniRows> rounds = {
      {{"Docs", "/d/"}, {"Web", "/w/"}},
      {},
      {{"Docs", "/d/"}},
      {{"Docs", "/d/"}},
      {},
      {},
      {{"Docs", "/d/"}},
  };
  std::string first_round_text;
  for (size_t i = 0; i < rounds.size(); ++i) {
    doc.ReplaceSection("SrhPath", rounds[i]);
    doc.ReplaceSection("Helpers", {{"pdf", "x"}});
    if (i % 2 == 0)
      doc.EraseSection("Editor");
    else
      doc.ReplaceSection("Editor", {{"Program", "/bin/ed"}});
    EXPECT_EQ(doc.Text().find("\n\n\n"), std::string::npos) << doc.Text();
    EXPECT_NE(doc.Text().rfind("; TEVRA settings\n[Windows]\nTop=1\n\n", 0), std::string::npos);
  }
  doc.ReplaceSection("Editor", {{"Program", "/bin/ed"}});
  EXPECT_EQ(doc.ReadString("TEVRA", "FSize", ""), "3");
  EXPECT_EQ(doc.Text(),
            "; TEVRA settings\n[Windows]\nTop=1\n\n[Helpers]\npdf=x\n\n[TEVRA]\nFSize=3\n\n"
            "[SrhPath]\nDocs=/d/\n\n[Editor]\nProgram=/bin/ed\n");
}

}  // namespace
}  // namespace tevra
