#include "lists/helper_table.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace tevra {
namespace {

namespace fs = std::filesystem;

class HelperTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tevra_helpers_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  fs::path dir_;
};

TEST_F(HelperTableTest, AnswersTheStoredValueForTheExtension) {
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

TEST_F(HelperTableTest, NoFileOrNoSectionAnswersEmpty) {
  EXPECT_EQ(LookupHelper((dir_ / "missing.ini").string(), ".pdf"), "");
  const std::string ini = Write("TEVRA.INI", "[WebBrowser]\nProgram=x\n");
  EXPECT_EQ(LookupHelper(ini, ".pdf"), "");
}

TEST_F(HelperTableTest, ReadsTheFileAtEveryLookup) {
  const std::string ini = Write("TEVRA.INI", "[Helpers]\npdf=/a\n");
  EXPECT_EQ(LookupHelper(ini, ".pdf"), "/a");
  Write("TEVRA.INI", "[Helpers]\npdf=/b\n");
  EXPECT_EQ(LookupHelper(ini, ".pdf"), "/b");
}

}  // namespace
}  // namespace tevra
