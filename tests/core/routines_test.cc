/*
 * Pins down the shared text, path, environment and file helpers, mostly through tables of input
 * and expected result. The text tests need no set-up. The file tests run on a fixture that gives
 * each test its own temporary folder and restores the working directory, which is state of the
 * whole process. CopyFileKeepDate gets the closest look: what it carries over, and what is left on
 * disk when it fails.
 */
#include "core/routines.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tevra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Blank means "not greater than a single space" in a bytewise string comparison, not "nothing but
// spaces". "\tx" is blank because 9 is below 32 at the first byte, while two spaces are not,
// because the longer text is the greater one. Bytes compare as unsigned, so \xc3 ranks above the
// space.
TEST(IsBlankTest, ComparesNotGreaterThanOneBlank) {
  struct Case {
    std::string text;
    bool blank;
  } cases[] = {
      {"", true},   {" ", true},   {"\tx", true}, {std::string("\0x", 2), true}, {"\x1fz", true},
      {"x", false}, {" x", false}, {"  ", false}, {"\xc3\xa9", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsBlank(c.text), c.blank) << '"' << c.text << '"';
    EXPECT_EQ(IsSet(c.text), !c.blank) << '"' << c.text << '"';
  }
}

// The double quote cuts just like the delimiter, so a quoted pair of words yields an empty field
// at each end. A text that is blank in the sense of IsBlank yields no fields at all: "\t,a" gives
// nothing because it starts below the space, but " ,a" is longer than one space and gives " " and
// "a".
TEST(SplitFieldsTest, CutsAtDelimiterAndQuoteKeepingEmptyFields) {
  struct Case {
    std::string text;
    char delimiter;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,,b", ',', {"a", "", "b"}},
      {"a,b,", ',', {"a", "b", ""}},
      {"a\"b,c", ',', {"a", "b", "c"}},
      {"\"one two\"", ' ', {"", "one", "two", ""}},
      {"x", '+', {"x"}},
      {"", ',', {}},
      {" ", ',', {}},
      {"\t,a", ',', {}},
      {" ,a", ',', {" ", "a"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> fields;
    SplitFields(c.text, fields, c.delimiter);
    EXPECT_THAT(fields, ElementsAreArray(c.fields)) << c.text;
  }
}

// SplitFields adds to the list it is given, so a caller that wants a fresh result must pass an
// empty one. The 300 numbers make a text of 1089 characters, which shows that no short length
// limit cuts the result.
TEST(SplitFieldsTest, AppendsToExistingListOverTheWholeLongText) {
  std::string text;
  std::vector<std::string> expected = {"keep"};
  for (int i = 0; i < 300; ++i) {
    text += (i ? "," : "") + std::to_string(i);
    expected.push_back(std::to_string(i));
  }
  std::vector<std::string> fields = {"keep"};
  SplitFields(text, fields, ',');
  EXPECT_EQ(fields, expected);
}

// The search ignores case, while the rest of the text keeps its own. An empty search text or one
// longer than the subject finds nothing and returns the subject unchanged.
TEST(ReplaceTextTest, FirstOccurrenceWithoutRegardToCase) {
  EXPECT_EQ(ReplaceFirstText("%EXEDIR%A.HTM", "%exedir%", "/opt/x/"), "/opt/x/A.HTM");
  EXPECT_EQ(ReplaceFirstText("a%exedir%b%exedir%", "%EXEDIR%", "D"), "aDb%exedir%");
  EXPECT_EQ(ReplaceFirstText("nothing here", "%exedir%", "D"), "nothing here");
  EXPECT_EQ(ReplaceFirstText("abc", "", "D"), "abc");
  EXPECT_EQ(ReplaceFirstText("ab", "abc", "D"), "ab");
}

// Matching goes on over text formed by a replacement: "aaabb" becomes "aab" and then "a". That
// would never end when the new text contains the old one, as with "a" to "aa", so there each
// original occurrence is replaced once. The containment test must ignore case as the search does.
TEST(ReplaceTextTest, AllOccurrencesIncludingOnesFormedByAReplacement) {
  struct Case {
    std::string text, old_text, new_text, expected;
  } cases[] = {
      {"a<br>b<BR>c<Br>", "<BR>", " ", "a b c "},
      {"x</h1></H2>", "</H", " <H", "x <H1> <H2>"},
      // Removing the inner occurrence forms a new one, which goes too.
      {"<<BR>BR>", "<BR>", "", ""},
      {"<<P>P>x", "<P>", " ", "< P>x"},
      {"aaabb", "AAB", "a", "a"},
      {"xaabby", "ab", "", "xy"},
      // New text holding the old one: each occurrence replaced once, and the call ends.
      {"aXa", "a", "aa", "aaXaa"},
      {"abAB", "ab", "xabx", "xabxxabx"},
      {"same", "", "x", "same"},
      {"", "a", "b", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ReplaceAllText(text, c.old_text, c.new_text);
    EXPECT_EQ(text, c.expected) << c.text << " / " << c.old_text << " -> " << c.new_text;
  }
}

TEST(PathTextTest, SeparatorsAndParts) {
  EXPECT_EQ(AddBackslash("/docs"), "/docs/");
  EXPECT_EQ(AddBackslash("/docs/"), "/docs/");
  EXPECT_EQ(AddBackslash("C:\\DOCS\\"), "C:\\DOCS\\");
  EXPECT_EQ(AddBackslash(""), "/");
  // The short variant keeps its result within 255 bytes: a path of 255 is returned without a
  // separator, one of 254 still gets it.
  const std::string long_path(255, 'a');
  EXPECT_EQ(AddBackslashShort(long_path), long_path);
  EXPECT_EQ(AddBackslashShort(std::string(254, 'a')), std::string(254, 'a') + "/");

  EXPECT_EQ(DirectoryPart("/a/b/c.htm"), "/a/b/");
  // Slash, backslash and the drive colon all end the directory part, so "D:RES.HTM" splits into
  // "D:" and "RES.HTM" without any slash.
  EXPECT_EQ(DirectoryPart("a\\b.htm"), "a\\");
  EXPECT_EQ(DirectoryPart("D:RES.HTM"), "D:");
  EXPECT_EQ(DirectoryPart("RES.HTM"), "");
  EXPECT_EQ(FileNamePart("/a/b/c.htm"), "c.htm");
  EXPECT_EQ(FileNamePart("D:\\OLD\\RES.HTM"), "RES.HTM");
  EXPECT_EQ(FileNamePart("/a/"), "");
  EXPECT_EQ(FileNamePart("plain"), "plain");
}

// Bytes above 127 pass through untouched, which keeps UTF-8 sequences whole. The price is that
// accented letters differing in case do not compare equal.
TEST(TextCaseTest, AsciiOnly) {
  EXPECT_EQ(UpperCase("abc\xc3\xa9z"), "ABC\xc3\xa9Z");
  EXPECT_EQ(LowerCase("ABC\xc3\x89Z"), "abc\xc3\x89z");
  EXPECT_TRUE(SameTextNoCase("TEVRA Results", "tevra RESULTS"));
  EXPECT_FALSE(SameTextNoCase("ab", "abc"));
  EXPECT_FALSE(SameTextNoCase("\xc3\xa9", "\xc3\x89"));
  // Only spaces are trimmed; the tab stops the trimming and stays.
  EXPECT_EQ(TrimLeadingBlanks("  \tx y "), "\tx y ");
  EXPECT_EQ(TrimLeadingBlanks("   "), "");
}

// The limit counts bytes, and a cut inside a character drops that whole character. "a" plus the
// 3-byte euro cut at 3 gives "a", but at 4 the euro ends exactly on the limit and stays. The clef
// needs 4 bytes, so a limit of 3 leaves nothing.
TEST(CutUtf8Test, BacksOffToACharacterStart) {
  const std::string e_acute = "\xc3\xa9";       // 2 bytes
  const std::string euro = "\xe2\x82\xac";      // 3 bytes
  const std::string clef = "\xf0\x9d\x84\x9e";  // 4 bytes
  EXPECT_EQ(CutUtf8("abc", 5), "abc");
  EXPECT_EQ(CutUtf8("abc", 2), "ab");
  EXPECT_EQ(CutUtf8("a" + e_acute, 2), "a");
  EXPECT_EQ(CutUtf8("a" + euro, 3), "a");
  EXPECT_EQ(CutUtf8("a" + euro + "b", 4), "a" + euro);
  EXPECT_EQ(CutUtf8(clef + "x", 3), "");
  EXPECT_EQ(CutUtf8("abc", 0), "");
  // Stray continuation bytes are not UTF-8: the byte limit stands.
  EXPECT_EQ(CutUtf8(std::string(10, '\x80'), 6), std::string(6, '\x80'));
}

TEST(GetEnvValueTest, NameWithoutRegardToCaseElseRoot) {
  ::setenv("TEVRA_TEST_Var", "/some/where", 1);
  EXPECT_EQ(GetEnvValue("tevra_test_var"), "/some/where");
  // The whole name has to match: neither a name one letter short nor one with a letter more finds
  // the variable.
  EXPECT_EQ(GetEnvValue("TEVRA_TEST_VA"), "/");
  EXPECT_EQ(GetEnvValue("TEVRA_TEST_VARX"), "/");
  ::setenv("TEVRA_TEST_EMPTY", "", 1);
  // A variable that is set but empty gives the empty text; the "/" stands for an unset one.
  EXPECT_EQ(GetEnvValue("TEVRA_TEST_EMPTY"), "");
  ::unsetenv("TEVRA_TEST_Var");
  ::unsetenv("TEVRA_TEST_EMPTY");
  EXPECT_EQ(GetEnvValue("TEVRA_TEST_VAR"), "/");
}

// Gives each test a folder of its own and puts the working directory back afterwards, since
// ChangeDirTo and some tests move the whole process.
class FileRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tevra_routines_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, so the string must be writable and holds
    // the real name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    old_cwd_ = fs::current_path();
  }
  void TearDown() override {
    // Leave the folder before deleting it: a test may have ended inside it, and later tests need a
    // working directory that exists.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  void Write(const fs::path& path, const std::string& data) {
    // The temporary stream is closed at the end of the statement, so the data is on file before
    // the caller goes on.
    std::ofstream(path, std::ios::binary) << data;
  }
  std::string Read(const fs::path& path) {
    // A file that cannot be opened reads as empty text, not as an error, so compare against
    // contents that are not empty.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  fs::path old_cwd_;
};

TEST_F(FileRoutinesTest, ChangeDirToDropsOneSeparatorAndIgnoresBlank) {
  fs::create_directory(dir_ / "docs");
  ChangeDirTo((dir_ / "docs").string() + "/");
  // The system reports the working directory with links resolved, so the expected path is made
  // canonical in case the temporary folder lies behind a link.
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_ / "docs"));
  ChangeDirTo("");
  ChangeDirTo(" ");
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_ / "docs"));
  // Dropping the separator here would leave an empty name; the root has to stay "/".
  ChangeDirTo("/");
  EXPECT_EQ(fs::current_path(), fs::path("/"));
}

TEST_F(FileRoutinesTest, ChangeDirToReportsTheSystemMessage) {
  try {
    ChangeDirTo((dir_ / "missing").string());
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), "Cannot change to the folder " + (dir_ / "missing").string() + ": " +
                            std::strerror(ENOENT));
  }
}

TEST_F(FileRoutinesTest, CopyKeepsBytesDateAndPermissions) {
  // The length is given so that the embedded NUL does not end the string. It is 17 because the
  // literal's 16 bytes are followed by its closing NUL, which is copied too.
  const std::string data("line 1\r\n\0binary\xff", 17);
  Write(dir_ / "src.htm", data);
  ::chmod((dir_ / "src.htm").c_str(), 0640);
  // A date 400 days back cannot be mistaken for the time of the copying.
  const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(dir_ / "src.htm", stamp);
  Write(dir_ / "dst.htm", std::string(100, 'x'));  // longer: must be truncated

  CopyFileKeepDate((dir_ / "src.htm").string(), (dir_ / "dst.htm").string());
  EXPECT_EQ(Read(dir_ / "dst.htm"), data);
  EXPECT_EQ(fs::last_write_time(dir_ / "dst.htm"), stamp);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "dst.htm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  CopyFileKeepDate((dir_ / "src.htm").string(), (dir_ / "new.htm").string());
  EXPECT_EQ(Read(dir_ / "new.htm"), data);
}

// A copy that cannot be completed (here the file size limit stands in for a full disk) leaves
// the old target whole and no partial file beside it; a planted link at the target is
// replaced, and the file it named keeps its contents.
TEST_F(FileRoutinesTest, CopyReplacesTheTargetOnlyWhenComplete) {
  // 200 KiB against a limit of 64 KiB: the copy starts well and fails partway.
  Write(dir_ / "src.htm", std::string(200 * 1024, 's'));
  Write(dir_ / "dst.htm", "old copy");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Passing the size limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with an error that the copy can report.
  void (*old_handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without privileges, which has to happen before the larger copy below.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(CopyFileKeepDate((dir_ / "src.htm").string(), (dir_ / "dst.htm").string()),
               std::runtime_error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(Read(dir_ / "dst.htm") == "old copy") << "the old copy is gone";
  // Two entries are expected, src.htm and dst.htm; a leftover temporary file would make a third.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2) << "partial file left";

  Write(dir_ / "victim.htm", "victim");
  fs::create_symlink(dir_ / "victim.htm", dir_ / "planted.htm");
  CopyFileKeepDate((dir_ / "src.htm").string(), (dir_ / "planted.htm").string());
  EXPECT_FALSE(fs::is_symlink(dir_ / "planted.htm"));
  EXPECT_EQ(Read(dir_ / "planted.htm").size(), 200u * 1024);
  EXPECT_EQ(Read(dir_ / "victim.htm"), "victim");
}

// The same file is reached by its own path, a symbolic link, a hard link and a relative path.
// Comparing path texts would miss the last three, and replacing the target would cut a link loose
// from its file.
TEST_F(FileRoutinesTest, CopyOntoItselfIsRefusedAndLeavesTheFile) {
  Write(dir_ / "a.htm", "keep me");
  fs::create_symlink(dir_ / "a.htm", dir_ / "link.htm");
  fs::create_hard_link(dir_ / "a.htm", dir_ / "hard.htm");
  // "./a.htm" names the source only while the working directory is this folder.
  fs::current_path(dir_);
  const std::string targets[] = {(dir_ / "a.htm").string(), (dir_ / "link.htm").string(),
                                 (dir_ / "hard.htm").string(), "./a.htm"};
  for (const auto& target : targets) {
    EXPECT_THROW(CopyFileKeepDate((dir_ / "a.htm").string(), target), std::runtime_error) << target;
    EXPECT_EQ(Read(dir_ / "a.htm"), "keep me") << target;
  }
}

// The message names the side that failed: the source when it is missing, the target when its
// folder is. A directory as source is refused as well, and a refused source leaves no target
// behind.
TEST_F(FileRoutinesTest, CopyErrorsNameTheFile) {
  try {
    CopyFileKeepDate((dir_ / "missing.htm").string(), (dir_ / "x.htm").string());
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("missing.htm"));
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.htm"));
  Write(dir_ / "a.htm", "a");
  try {
    CopyFileKeepDate((dir_ / "a.htm").string(), (dir_ / "no" / "x.htm").string());
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // Worded as every other failed write of the program.
    EXPECT_THAT(e.what(), ::testing::StartsWith("Unable to write to " + (dir_ / "no").string()));
  }
  EXPECT_THROW(CopyFileKeepDate(dir_.string(), (dir_ / "x.htm").string()), std::runtime_error);
  EXPECT_FALSE(fs::exists(dir_ / "x.htm"));
}

}  // namespace
}  // namespace tevra
