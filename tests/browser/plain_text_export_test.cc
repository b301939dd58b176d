/*
 * Checks how an HTML document becomes plain text: contents are split into lines, markup is dropped
 * line by line, and the result is written to a target file. The first two steps are tested on
 * strings in memory. The file tests call ExportPlainText in a temporary folder that the fixture
 * makes for each test and removes afterwards, and they expect failures as std::runtime_error.
 */
#include "browser/plain_text_export.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <fstream>
#include <sstream>
#include <string>

namespace tevra {
namespace {

// "\r\n", "\n" and a lone "\r" each end a line, and an ending at the very end starts no further
// line. In "a\n\r\nb" the "\n" ends "a" and the "\r\n" ends an empty line, which gives three
// lines.
TEST(PlainTextExportTest, LinesAsATextListReadsThem) {
  struct {
    std::string contents;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\n\r\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.contents), c.lines) << c.contents;
}

// Each line comes out with "\r\n", whatever ended it in the source and even if nothing did, as
// after the last "b".
TEST(PlainTextExportTest, MarkupGoesLineByLineWithTheTagStateCarried) {
  struct {
    std::string contents, text;
  } cases[] = {
      // A tag that starts on one line and ends on the next is removed whole.
      {"before <A\nHREF=\"x.htm\">link</A> after\n", "before \r\nlink after\r\n"},
      // Lines of markup only stay as empty lines; entities are not decoded.
      {"<HTML>\n<BODY>\nFish &amp; chips\n</BODY>", "\r\n\r\nFish &amp; chips\r\n\r\n"},
      // Headings and breaks leave a blank; a ">" outside a tag is dropped.
      {"<H1>Title</H1>One<BR>two<p>three a > b", "Title One two three a  b\r\n"},
      // An unclosed tag swallows the rest of the file.
      {"text <!-- open\nstill inside\n", "text \r\n\r\n"},
      // Bytes outside ASCII pass unchanged.
      {"caf\xc3\xa9 \xe9t\xe9", "caf\xc3\xa9 \xe9t\xe9\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainTextOf(c.contents), c.text) << c.contents;
}

class ExportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tevra_export_XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and not
    // a string literal.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = std::string(pattern) + "/";
  }
  // Removing entries needs write and search rights on their folder, so the owner's rights on dir_
  // are set first; this does not reach folders inside it.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void Write(const std::string& name, const std::string& contents) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the next call reads it.
    std::ofstream(dir_ + name, std::ios::binary) << contents;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) {
    struct stat st {};
    return ::stat((dir_ + name).c_str(), &st) == 0;
  }
  std::string dir_;
};

TEST_F(ExportFileTest, AThousandLineDocumentGivesAThousandLines) {
  std::string doc;
  for (int i = 0; i < 1000; ++i) doc += "<P>line " + std::to_string(i) + "</P>\n";
  Write("big.htm", doc);
  Write("TMPFILE.TXT", "old export, longer than the new one will be ........................");
  ExportPlainText(dir_ + "big.htm", dir_ + "TMPFILE.TXT");
  const std::string text = Read("TMPFILE.TXT");
  std::vector<std::string> lines = SplitTextLines(text);
  ASSERT_EQ(lines.size(), 1000u);
  // The leading blank comes from <P>; the closing </P> leaves none.
  EXPECT_EQ(lines[0], " line 0");
  EXPECT_EQ(lines[999], " line 999");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(ExportFileTest, NothingIsWrittenWhenTheDocumentCannotBeRead) {
  ::mkdir((dir_ + "folder").c_str(), 0700);
  // An empty name, a missing file and a folder. On Linux a folder can be opened for reading and
  // fails only when it is read.
  for (const std::string& source : {std::string(), dir_ + "missing.htm", dir_ + "folder"}) {
    EXPECT_THROW(ExportPlainText(source, dir_ + "TMPFILE.TXT"), std::runtime_error) << source;
    EXPECT_FALSE(Exists("TMPFILE.TXT")) << source;
  }
}

TEST_F(ExportFileTest, ATargetThatCannotBeWrittenIsAnError) {
  Write("page.htm", "<B>new</B>");
  try {
    ExportPlainText(dir_ + "page.htm", dir_ + "gone/TMPFILE.TXT");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // rfind with position 0 tests for a prefix, so the system's own reason may follow in the
    // message.
    EXPECT_EQ(std::string(e.what()).rfind("Unable to write to " + dir_ + "gone/TMPFILE.TXT", 0), 0u)
        << e.what();
  }
  // The export's own relative name is reported with the folder that refused it.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::create_directory(dir_ + "locked");
  // The working directory belongs to the whole process, so the old one is kept above and set again
  // below.
  std::filesystem::current_path(dir_ + "locked");
  std::filesystem::permissions(
      dir_ + "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  try {
    ExportPlainText(dir_ + "page.htm", "TMPFILE.TXT");
    // Root is not held back by the permission bits, so for root the export may succeed.
    if (::geteuid() != 0) ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Unable to write to " + dir_ + "locked/TMPFILE.TXT: ", 0),
              0u)
        << e.what();
  }
  std::filesystem::current_path(before);
  std::filesystem::permissions(dir_ + "locked", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace tevra
