/*
 * Checks the named search paths held in the SrhPath section of an INI file: reading them in file
 * order, looking one up, rewriting the section and recognizing the dashed form in which combo
 * items show them. Each fixture test gets its own temporary folder, and the INI file does not
 * exist there until the test or WritePathList creates it. Write and Read handle its raw bytes, so
 * whole contents can be compared.
 */
#include "search/path_list.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tevra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class PathListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tevra_paths_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name only after
    // this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ini_ = (dir_ / "TEVRA.INI").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& text) { std::ofstream(ini_, std::ios::binary) << text; }
  std::string Read() const {
    std::ifstream in(ini_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
  std::string ini_;
};

TEST_F(PathListTest, EntriesInFileOrderAndLookupWithoutRegardToCase) {
  Write("[SrhPath]\nDocs=C:\\DOCS\nWeb=%exedir%HTML\n[TEVRA]\nDirectory=/x\n");
  EXPECT_THAT(PathComboItems(ini_), ElementsAre("- Docs", "- Web"));
  EXPECT_THAT(ReadPathList(ini_),
              ElementsAre(TPathEntry{"Docs", "C:\\DOCS"}, TPathEntry{"Web", "%exedir%HTML"}));
  EXPECT_EQ(LookupPath(ini_, "web"), "%exedir%HTML");
  EXPECT_EQ(LookupPath(ini_, "Elsewhere"), "");
}

TEST_F(PathListTest, MissingFileOrSectionIsAnEmptyList) {
  EXPECT_TRUE(ReadPathList(ini_).empty());
  EXPECT_TRUE(PathComboItems(ini_).empty());
  EXPECT_EQ(LookupPath(ini_, "Docs"), "");
  Write("[TEVRA]\nDirectory=/x\n");
  EXPECT_TRUE(PathComboItems(ini_).empty());
}

TEST_F(PathListTest, WritingRewritesTheSectionWhole) {
  Write("[SrhPath]\nOld=/old/\n[TEVRA]\nDirectory=/x\n");
  // Descriptions that differ only in letter case end as one line holding the later path.
  WritePathList(ini_, {{"Docs", "/a/"}, {"Web", "%exedir%HTML"}, {"DOCS", "/b/"}});
  // The entry keeps the place and spelling of Docs but takes the path given with DOCS; the other
  // section is untouched.
  EXPECT_EQ(Read(), "[SrhPath]\nDocs=/b/\nWeb=%exedir%HTML\n[TEVRA]\nDirectory=/x\n");
  WritePathList(ini_, {});
  // An empty list removes the section header too.
  EXPECT_EQ(Read(), "[TEVRA]\nDirectory=/x\n");
}

TEST(PathListDescription, OnlyDashAndBlankMarkAnEntry) {
  EXPECT_EQ(PathListDescription("- Docs"), "Docs");
  // An entry with an empty description is still an entry, unlike nullopt.
  EXPECT_EQ(PathListDescription("- "), "");
  EXPECT_EQ(PathListDescription("-Docs"), std::nullopt);
  EXPECT_EQ(PathListDescription("/home/- Docs"), std::nullopt);
  EXPECT_EQ(PathListDescription(""), std::nullopt);
}

}  // namespace
}  // namespace tevra
