// Runs the built tevra-search command and checks its output and exit status.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../search/result_order_table.h"
#include "support/temp_tree.h"
#include "support/unprivileged.h"

namespace {

// What one run of the command left behind. A status of -1 means that it did not exit by itself;
// 126 and 127 come from the child when it could not be set up or started.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `max_files`, when set, limits the descriptors the command may hold open, `max_bytes` its
// address space. A command still running after 60 seconds is ended. `unprivileged` runs it
// without root's right to read everything.
Outcome RunCommand(const tevra::testing::TempTree& tree, std::vector<std::string> args,
                   rlim_t max_files = 0, rlim_t max_bytes = 0, bool unprivileged = false) {
  const std::string bin = std::string(TEVRA_BINARY_DIR) + "/src/cli/tevra-search";
  args.insert(args.begin(), bin);
  // Both files lie inside the tree that is usually being searched. The next run on the same tree
  // truncates them, so their text is read back before RunCommand returns.
  const std::string out = tree.Path(".out"), err = tree.Path(".err");
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The limits are set in the child, so they bind the command and not the test process; they
    // stay in force across execv.
    if (max_files != 0) {
      // Soft and hard limit are set alike, so a command without root's rights cannot raise its
      // limit again.
      const struct rlimit limit = {max_files, max_files};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (max_bytes != 0) {
      const struct rlimit limit = {max_bytes, max_bytes};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::alarm(60);
    // The output files are opened before root's rights are dropped. The open descriptors stay
    // usable afterwards, even if the lesser user could not create files in the tree.
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) {
      ::_exit(127);
    }
    if (unprivileged && !tevra::testing::DropRootPrivileges()) ::_exit(126);
    // The pointers refer to the strings in args, which must stay unchanged until execv. The list
    // has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A command ended by a signal, such as the one from the alarm, has no exit status and yields -1,
  // which no test expects.
  return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
}

// Gives each test a small tree whose texts and sizes are picked apart by the options: b.htm has 14
// bytes, A.htm 15 and sub/C.html 30. notes.txt holds a keyword too but is found only when --files
// asks for it.
class TevraSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("b.htm", "a floppy disk.");
    tree_.Write("A.htm", "Computer manual");
    tree_.Write("notes.txt", "floppy");
    tree_.Write("sub/C.html", "computer and floppy disk drive");
    // The words stand behind 40000 filler bytes, so finding them takes reading far into the file.
    // "disks" matches "disk" only as part of a word.
    tree_.Write("Zed/a.htm", std::string(40000, 'x') + " caf&eacute; disks");
    dir_ = tree_.Root();
  }
  // Puts --dir first, so that a "--" in the test's own arguments cannot turn it into a keyword. It
  // reads dir_ at the time of the call, which lets a test move the search to a subfolder.
  Outcome Search(std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", dir_});
    return RunCommand(tree_, args);
  }
  // Builds the expected output in the order given. dir_ must end in a slash, as the names are
  // appended directly.
  std::string Lines(std::initializer_list<const char*> names) {
    std::string s;
    for (const char* n : names) s += dir_ + n + "\n";
    return s;
  }
  tevra::testing::TempTree tree_;
  std::string dir_;
};

TEST_F(TevraSearch, PrintsTheFoundFilesSortedWithoutRegardToCase) {
  // Zed/a.htm has "disks" but is not expected here, while the next search, without the plus sign,
  // does find it. So "disk" is no keyword of its own in this call.
  const Outcome o = Search({"computer+floppy", "disk"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, Lines({"A.htm", "b.htm", "sub/C.html"}));
  EXPECT_EQ(Search({"floppy", "disk"}).out, Lines({"b.htm", "sub/C.html", "Zed/a.htm"}));
  // With --all every keyword must occur, which drops Zed/a.htm because it has no "floppy".
  EXPECT_EQ(Search({"--all", "floppy", "disk"}).out, Lines({"b.htm", "sub/C.html"}));
  EXPECT_EQ(Search({"--phrase", "floppy disk drive"}).out, Lines({"sub/C.html"}));
  EXPECT_EQ(Search({"--case", "Computer"}).out, Lines({"A.htm"}));
  EXPECT_EQ(Search({"--whole-word", "disk"}).out, Lines({"b.htm", "sub/C.html"}));
  // The keyword holds the accented letter as its two UTF-8 bytes, the file as the entity &eacute;.
  // They match once --convert is given.
  EXPECT_EQ(Search({"--convert", "caf\xC3\xA9"}).out, Lines({"Zed/a.htm"}));
  EXPECT_EQ(Search({"--files", "*.txt", "floppy"}).out, Lines({"notes.txt"}));
  EXPECT_EQ(Search({"--no-subdirs", "--jobs", "1", "floppy"}).out, Lines({"b.htm"}));
  // Without keywords the file tests alone decide. Of the pages, only those with 14 and 15 bytes
  // are below 20.
  EXPECT_EQ(Search({"--size", "<", "20"}).out, Lines({"A.htm", "b.htm"}));
  EXPECT_EQ(Search({"--size=<=", "14"}).out, Lines({"b.htm"}));
  // The files were written a moment ago, so none is older than 3 days and the search ends with 1,
  // nothing found.
  EXPECT_EQ(Search({"--age", ">", "3"}).status, 1);
  EXPECT_EQ(Search({"--age", "=", "0"}).out, Search({}).out);  // 0 days: no age test
  EXPECT_EQ(Search({"--", "--all"}).status, 1);                // sought as a keyword
}

TEST_F(TevraSearch, ExitStatusAndMessagesOnErrors) {
  // Finding nothing is status 1 with both streams empty; an error is status 2 with a message on
  // the error stream and no output. Scripts can tell the two apart by the status alone.
  const Outcome none = Search({"nowhere-to-be-found"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "");

  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--colour", "x"}, "unknown option --colour"},
      {{"--size", "=>", "3", "x"}, "malformed comparison for --size: \"=>\""},
      {{"--age", "<", "ten", "x"}, "\"ten\" is not a whole number"},
      {{"--size", "<"}, "--size < needs a number"},
      {{"--jobs", "0", "x"}, "--jobs needs a whole number from 1 to 1024"},
      {{"--case=yes", "x"}, "--case takes no value"},
  };
  for (const Case& c : cases) {
    const Outcome o = Search(c.args);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  const Outcome missing = RunCommand(tree_, {"--dir", tree_.Path("absent"), "x"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("no such directory: " + tree_.Path("absent")), std::string::npos);
}

TEST_F(TevraSearch, AnUnreadableStartFolderIsAnErrorNotNothingFound) {
  tree_.Write("locked/a.htm", "x");
  ::chmod(tree_.Path("locked").c_str(), 0);
  tevra::testing::OpenTreeToOthers(tree_.Root());
  // Root may read a folder of mode 0, so the command has to give up root's rights here; otherwise
  // this test would fail when run as root.
  const Outcome locked = RunCommand(tree_, {"--dir", tree_.Path("locked"), "x"}, 0, 0, true);
  EXPECT_EQ(locked.status, 2);
  EXPECT_NE(locked.err.find("cannot read the directory " + tree_.Path("locked")), std::string::npos)
      << locked.err;
}

TEST_F(TevraSearch, UnreadableFilesAndFoldersInsideTheTreeAreNamed) {
  tree_.Write("locked/a.htm", "floppy");
  tree_.Write("noread.htm", "floppy");
  ::chmod(tree_.Path("locked").c_str(), 0);
  ::chmod(tree_.Path("noread.htm").c_str(), 0);
  tevra::testing::OpenTreeToOthers(tree_.Root());
  const Outcome o = RunCommand(tree_, {"--dir", dir_, "floppy"}, 0, 0, true);
  // Unreadable parts do not change the status as long as something was found; they show up only in
  // the messages.
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, Lines({"b.htm", "sub/C.html"}));
  // Comparing the whole text also fixes the order, the file in the start folder before the
  // subfolder, and the final slash on a folder's name.
  EXPECT_EQ(o.err, "tevra-search: cannot read " + tree_.Path("noread.htm") +
                       ": Permission denied\ntevra-search: cannot read " + tree_.Path("locked/") +
                       ": Permission denied\n");
}

TEST(TevraSearchLimits, FewDescriptorsStillFindEveryFile) {
  tevra::testing::TempTree tree;
  std::string expected;
  for (int d = 0; d < 60; ++d) {
    for (int f = 0; f < 3; ++f) {
      // Counting from 100 keeps the numbers three digits wide, so the order of creation, d100 to
      // d159, is also the sorted order of the output.
      const std::string name = "d" + std::to_string(100 + d) + "/f" + std::to_string(f) + ".htm";
      tree.Write(name, "some text with the word");
      expected += tree.Root() + name + "\n";
    }
  }
  // Eight jobs share 24 descriptors, standard streams included, for 60 folders and 180 files. A
  // search that kept every folder open would run out of them.
  const Outcome o = RunCommand(tree, {"--jobs", "8", "--dir", tree.Root(), "word"}, 24);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, expected);
}

// With room for few threads (a small address space) the search still ends with every file.
TEST(TevraSearchLimits, LittleAddressSpaceStillFindsEveryFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers need a large address space";
#endif
  tevra::testing::TempTree tree;
  std::string expected;
  // Two-digit numbers keep the 50 names in sorted order as they are created.
  for (int f = 10; f < 60; ++f) {
    const std::string name = "f" + std::to_string(f) + ".htm";
    tree.Write(name, "a key word");
    expected += tree.Root() + name + "\n";
  }
  // Up to 32 jobs must fit into 700000 KiB, which is 716800000 bytes, together with the program
  // itself.
  const Outcome o =
      RunCommand(tree, {"--jobs", "32", "--dir", tree.Root(), "key"}, 0, 700000ull * 1024);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, expected);
}

// Every file that find names (links followed, hidden folders left out) is found once, folders
// with a period in their names included. A folder reached twice through links is searched
// once, so find's names are compared by their targets.
TEST(TevraSearchAgreement, FindsWhatFindFinds) {
  tevra::testing::TempTree tree;
  for (const char* name :
       {"index.html", "java.base/java/lang/String.html", "java.base/module-summary.html",
        "release.old/notes.HTML", "v1.2.3/a/b.html", ".git/x.html", "docs/.cache/y.html",
        "docs/.hidden.html", "docs/page.htm", "docs/page.html.bak", "my.docs/z.html"}) {
    tree.Write(name, "text");
  }
  // Makes the files of java.base reachable by two paths. The target of a relative link is resolved
  // from the folder of the link, but this one names java.base without "../", so it does not lead
  // to the folder at the top.
  ASSERT_EQ(::symlink("java.base", tree.Path("docs/link").c_str()), 0);
  ASSERT_EQ(::symlink("../docs", tree.Path("my.docs/up").c_str()), 0);  // a loop
  const std::string listed = tree.Path(".find");
  const std::string command = "find -L '" + tree.Root() +
                              "' -mindepth 1 \\( -name '.*' -type d -prune \\) -o -iname "
                              "'*.html' -type f -print 2>/dev/null | xargs -d '\\n' realpath | "
                              "sort -u > '" +
                              listed + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Outcome o = RunCommand(tree, {"--files", "*.html", "--dir", tree.Root()});
  EXPECT_EQ(o.status, 0) << o.err;
  std::vector<std::string> found;
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) {
    char resolved[PATH_MAX];
    ASSERT_NE(::realpath(line.c_str(), resolved), nullptr) << line;
    found.push_back(resolved);
  }
  // The list is sorted but not made unique, so a file printed twice makes the texts differ.
  std::sort(found.begin(), found.end());
  std::string names;
  for (const std::string& f : found) names += f + "\n";
  EXPECT_EQ(names, ReadAll(listed));
  // Guards against both lists being wrong in the same way, for example both empty.
  // docs/.hidden.html is among the seven, since only hidden folders are left out, and so is
  // notes.HTML.
  EXPECT_EQ(found.size(), 7u);  // the seven outside hidden folders
}

// The found files come in the result order, as the result list shows them.
TEST(TevraSearchOrder, PrintsTheResultOrderTable) {
  tevra::testing::TempTree tree;
  const std::vector<std::string>& table = tevra::testing::ResultOrderTable();
  std::string expected;
  // The table serves both as the files to create and as the order in which they must be printed.
  for (const std::string& name : table) {
    tree.Write(name, "word");
    expected += tree.Root() + name + "\n";
  }
  const Outcome o = RunCommand(tree, {"--files", "*.htm", "--dir", tree.Root(), "word"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, expected);
}

// A name holding a line break prints as two lines; with -0 every name ends in a zero byte.
TEST_F(TevraSearch, NullEndsEveryNameSoLineBreaksInNamesStayInside) {
  tree_.Write("two\nlines.htm", "floppy");
  EXPECT_EQ(Search({"floppy", "disk"}).out,
            Lines({"b.htm", "sub/C.html", "two\nlines.htm", "Zed/a.htm"}));
  // The zero bytes are added as single characters, because a zero inside a literal would end the
  // text appended from it.
  const std::string expected = dir_ + "b.htm" + '\0' + dir_ + "sub/C.html" + '\0' + dir_ +
                               "two\nlines.htm" + '\0' + dir_ + "Zed/a.htm" + '\0';
  EXPECT_EQ(Search({"-0", "floppy", "disk"}).out, expected);
  EXPECT_EQ(Search({"--null", "floppy", "disk"}).out, expected);
}

// Titles holding a keyword first, then more hits; ties, here two files of one hit, by path.
TEST_F(TevraSearch, OrderByRelevance) {
  // For "disk", c.htm leads because its title matches in spite of the capital. b.htm follows with
  // three hits, the last behind the filler, then a.htm and d.htm with one hit each, in path order.
  tree_.Write("r/a.htm", "<title>One</title>disk");
  tree_.Write("r/b.htm", "<title>Two</title>disk disk " + std::string(40000, 'x') + " disk");
  tree_.Write("r/c.htm", "<title>Disk care</title>x disk");
  tree_.Write("r/d.htm", "<title>Four</title>disk");
  // Search and Lines both use dir_, so this confines the test to the four new files and leaves out
  // those from SetUp.
  dir_ = tree_.Root() + "r/";
  EXPECT_EQ(Search({"--order", "relevance", "disk"}).out,
            Lines({"c.htm", "b.htm", "a.htm", "d.htm"}));
  EXPECT_EQ(Search({"--order", "path", "disk"}).out, Lines({"a.htm", "b.htm", "c.htm", "d.htm"}));
  const Outcome bad = Search({"--order", "size", "disk"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--order takes path or relevance"), std::string::npos);
}

TEST_F(TevraSearch, HelpExplainsEveryOption) {
  const Outcome o = RunCommand(tree_, {"--help"});
  EXPECT_EQ(o.status, 0);
  for (const char* option : {"--all", "--any", "--phrase", "--case", "--whole-word", "--convert",
                             "--dir", "--files", "--no-subdirs", "--size", "--age", "--jobs",
                             "--null", "--order", "Exit status", "Examples"}) {
    EXPECT_NE(o.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
