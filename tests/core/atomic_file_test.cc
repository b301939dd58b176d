/*
 * Checks that a write either puts the complete new content in place or leaves the old file as it
 * was, without temporary files staying behind. Each test works in a temporary folder of its own
 * and counts the entries there to notice leftovers. The link tests vary the rights of the folder
 * that holds a symbolic link, which decide whether the link is followed, replaced or refused. The
 * last test plants leftovers and journal notes under the number of an ended process and expects
 * later calls to remove them.
 */
#include "core/atomic_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tevra {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AtomicFileTest, ReplacesOrCreatesAndReportsFailures) {
  std::string pattern = (fs::temp_directory_path() / "tevra_atomic_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path file = dir / "out.htm";
  std::string error;

  // The length is given because the text has a zero byte in the middle; without it the string
  // would end after "one".
  ASSERT_TRUE(WriteFileAtomically(file.string(), std::string("one\0two", 7), &error)) << error;
  EXPECT_EQ(ReadAll(file), std::string("one\0two", 7));
  ASSERT_TRUE(WriteFileAtomically(file.string(), "", &error)) << error;
  EXPECT_EQ(ReadAll(file), "");

  // A missing parent folder is not created. The write fails, and the error is the system's text
  // for the cause.
  EXPECT_FALSE(WriteFileAtomically((dir / "no" / "x").string(), "x", &error));
  EXPECT_EQ(error, std::strerror(ENOENT));
  fs::create_directory(dir / "sub");
  // A folder in the place of the target is not replaced and stays a folder.
  EXPECT_FALSE(WriteFileAtomically((dir / "sub").string(), "x", &error));
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
  // The two entries are out.htm and sub, so neither failed write left anything here.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 2) << "temporary file left";
  fs::remove_all(dir);
}

TEST(AtomicFileTest, UnsyncedWriteStillReplacesWholeFilesOnly) {
  std::string pattern = (fs::temp_directory_path() / "tevra_atomic_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path file = dir / "page.htm";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(file.string(), "old", &error, TDurability::Unsynced)) << error;
  // Sets mode 0600 on the old file, so that the check below can tell that the replacement takes
  // over the old mode.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WriteFileAtomically(file.string(), "new", &error, TDurability::Unsynced)) << error;
  EXPECT_EQ(ReadAll(file), "new");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(
      WriteFileAtomically((dir / "no" / "x").string(), "x", &error, TDurability::Unsynced));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "temporary file left";
  fs::remove_all(dir);
}

// An old file set aside stays whole under the name given back until the caller removes it; a
// write that fails leaves it where it was; with nothing to replace nothing is set aside.
TEST(AtomicFileTest, OldFileSetAsideForTheCallerToRemove) {
  std::string pattern = (fs::temp_directory_path() / "tevra_atomic_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path file = dir / "page.htm";
  // Makes a writer that is handed the open descriptor and reports success only if all bytes were
  // written. The text is captured by value because the writer outlives the call that made it.
  const auto put = [](std::string text) {
    return [text](int fd) { return ::write(fd, text.data(), text.size()) == ssize_t(text.size()); };
  };
  // Starts with a value that no call would give back, to show that aside is emptied when there was
  // no old file.
  std::string error, aside = "stale";
  ASSERT_TRUE(
      WriteFileAtomically(file.string(), put("old"), &error, TDurability::Unsynced, &aside));
  EXPECT_EQ(aside, "");
  ASSERT_TRUE(
      WriteFileAtomically(file.string(), put("new"), &error, TDurability::Unsynced, &aside));
  EXPECT_EQ(ReadAll(file), "new");
  ASSERT_NE(aside, "");
  // The old file stays in the same folder as the new one.
  EXPECT_EQ(fs::path(aside).parent_path(), dir);
  EXPECT_EQ(ReadAll(aside), "old");
  // Removing it is the caller's part; left in place, it would be a second entry in the count at
  // the end.
  fs::remove(aside);

  const auto failing = [](int) {
    // The writer reports its cause through errno, and the text for that value must reach the
    // caller's error string.
    errno = ENOSPC;
    return false;
  };
  EXPECT_FALSE(WriteFileAtomically(file.string(), failing, &error, TDurability::Unsynced, &aside));
  EXPECT_EQ(error, std::strerror(ENOSPC));
  // aside still held the earlier name, so a failed write has to empty it; otherwise the caller
  // might take it for a file to remove.
  EXPECT_EQ(aside, "");
  EXPECT_EQ(ReadAll(file), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "temporary file left";
  fs::remove_all(dir);
}

// Provides three folders that differ in who may write to them, and a victim file in the user's own
// folder for links to point to. The modes are set with chmod because the umask also cuts the
// rights of a newly created folder.
class AtomicLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tevra_atomic_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "own");
    fs::create_directory(dir_ / "shared");  // as /tmp: everyone writes, the sticky bit on
    ::chmod((dir_ / "shared").c_str(), 01777);
    fs::create_directory(dir_ / "open");  // everyone writes, no sticky bit
    ::chmod((dir_ / "open").c_str(), 0777);
    victim_ = dir_ / "own" / "victim.txt";
    std::ofstream(victim_) << "victim";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_, victim_;
};

// Whether a write through a link replaces the file it names, the link itself, or nothing.
TEST_F(AtomicLinkTest, LinksAreFollowedOnlyInTheUsersOwnFolders) {
  enum TOutcome { kThrough, kLinkReplaced, kRefused };
  // The sticky folder refuses the write under both policies. The open folder without that bit
  // refuses only to follow the link and lets it be replaced.
  struct Case {
    const char* link_folder;
    TLinkPolicy policy;
    TOutcome outcome;
  } cases[] = {
      {"own", TLinkPolicy::FollowInOwnFolder, kThrough},
      {"own", TLinkPolicy::Replace, kLinkReplaced},
      {"shared", TLinkPolicy::FollowInOwnFolder, kRefused},
      {"shared", TLinkPolicy::Replace, kRefused},
      {"open", TLinkPolicy::FollowInOwnFolder, kRefused},
      {"open", TLinkPolicy::Replace, kLinkReplaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link_folder) + (c.policy == TLinkPolicy::Replace ? " replace" : ""));
    // Written anew each round, because a write that went through the link has changed it.
    std::ofstream(victim_) << "victim";
    const fs::path link = dir_ / c.link_folder / "QXRESULT.HTM";
    // Removes the link itself, not the victim, or the plain file that replaced the link in an
    // earlier round. create_symlink fails if the name is taken.
    fs::remove(link);
    fs::create_symlink(victim_, link);
    TWriteOptions options;
    options.links = c.policy;
    std::string error;
    const bool written = WriteFileAtomically(link.string(), "new", &error, options);
    EXPECT_EQ(written, c.outcome != kRefused) << error;
    EXPECT_EQ(ReadAll(victim_), c.outcome == kThrough ? "new" : "victim");
    // The link survives when it was followed and also when the write was refused; only replacing
    // turns the name into a plain file.
    EXPECT_EQ(fs::is_symlink(link), c.outcome != kLinkReplaced);
    if (c.outcome == kLinkReplaced) {
      EXPECT_EQ(ReadAll(link), "new");
    }
    if (c.outcome == kRefused) {
      EXPECT_THAT(error, ::testing::HasSubstr("symbolic link"));
    }
    // The user's folder also holds the victim, hence two entries there and one elsewhere.
    EXPECT_EQ(std::distance(fs::directory_iterator(link.parent_path()), {}),
              link.parent_path() == victim_.parent_path() ? 2 : 1)
        << "temporary file left";
  }
  // A link in the user's folder that leads to a link in a shared one is refused as well.
  fs::create_symlink(victim_, dir_ / "shared" / "planted");
  // The first link lies in an allowed folder, so the rule has to be applied to every link on the
  // way and not just to the first.
  fs::create_symlink(dir_ / "shared" / "planted", dir_ / "own" / "mine.ini");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically((dir_ / "own" / "mine.ini").string(), "new", &error));
  EXPECT_EQ(ReadAll(victim_), "victim");
}

// The files a killed write leaves behind are recognised by their name alone and removed once
// the process that made them has ended; nothing else is touched.
TEST_F(AtomicLinkTest, LeftoversOfEndedRunsAreRemovedAndNothingElse) {
  // The child is waited for because an ended process keeps its number in use until then and would
  // still seem to be running.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);  // a process that has ended
  const std::string dead = std::to_string(child), alive = std::to_string(::getpid());
  const fs::path folder = dir_ / "own";
  const std::string removed[] = {"page.htm.tevra-tmp." + dead + ".0123abcd",
                                 "page.htm.tevra-old." + dead + ".89abcdef",
                                 ".tevra-tmp." + dead + ".00000000"};
  // Each name breaks one part of the pattern: the process still runs, g is no hex digit, there are
  // seven digits instead of eight, or an x follows the process number.
  const std::string kept[] = {"page.htm.tevra-tmp." + alive + ".0123abcd",  // still running
                              "page.htm.tevra-tmp." + dead + ".0123abcg",   // not the pattern
                              "page.htm.tevra-tmp." + dead + ".0123abc",
                              "page.htm.tevra-tmp." + dead + "x.0123abcd",
                              "page.htm.tmp123-4",  // a name anyone may choose
                              "page.htm.old",
                              "notes.tevra-tmp.txt"};
  for (const auto& name : removed) std::ofstream(folder / name) << "x";
  for (const auto& name : kept) std::ofstream(folder / name) << "x";
  // The link and the folder have matching names but are no regular files, so both must stay, and
  // the victim behind the link with them.
  fs::create_symlink(victim_, folder / ("link.tevra-tmp." + dead + ".0123abcd"));
  fs::create_directory(folder / ("dir.tevra-tmp." + dead + ".0123abcd"));

  // The next write into the folder removes them.
  std::string error;
  ASSERT_TRUE(WriteFileAtomically((folder / "page.htm").string(), "page", &error)) << error;
  for (const auto& name : removed) EXPECT_FALSE(fs::exists(folder / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
  EXPECT_TRUE(fs::is_symlink(folder / ("link.tevra-tmp." + dead + ".0123abcd")));
  EXPECT_TRUE(fs::is_directory(folder / ("dir.tevra-tmp." + dead + ".0123abcd")));
  EXPECT_EQ(ReadAll(victim_), "victim");

  // So does the next start, for folders it learns from the notes of writes never finished.
  const fs::path journal = dir_ / "state" / "writes";
  // Neither state nor writes exists yet, so the call has to create both, the journal with rights
  // for its owner only.
  ASSERT_TRUE(UseWriteJournal(journal.string()));
  EXPECT_EQ(fs::status(journal).permissions(), fs::perms::owner_all);
  ASSERT_TRUE(WriteFileAtomically((folder / "page.htm").string(), "page 2", &error)) << error;
  // A write keeps a note in the journal only while it is under way, so a finished one leaves the
  // journal empty.
  EXPECT_EQ(std::distance(fs::directory_iterator(journal), {}), 0) << "note left after the write";
  fs::create_directory(dir_ / "far");
  std::ofstream(dir_ / "far" / ("x.htm.tevra-tmp." + dead + ".0000abcd")) << "x";
  // A note is named after the process and holds the path of the folder being written to. The one
  // of the ended process leads the next call to far, where the leftover is removed, and then goes
  // itself; the one of the running process stays.
  std::ofstream(journal / (dead + ".0000abcd")) << (dir_ / "far").string();
  std::ofstream(journal / (alive + ".0000abcd")) << (dir_ / "far").string();
  ASSERT_TRUE(UseWriteJournal(journal.string()));
  EXPECT_TRUE(fs::is_empty(dir_ / "far"));
  EXPECT_FALSE(fs::exists(journal / (dead + ".0000abcd")));
  EXPECT_TRUE(fs::exists(journal / (alive + ".0000abcd"))) << "a running process's note";
  fs::remove(journal / (alive + ".0000abcd"));
  // A journal another user could write to is not used.
  ::chmod(journal.c_str(), 0777);
  EXPECT_FALSE(UseWriteJournal(journal.string()));
  UseWriteJournal("");
}

}  // namespace
}  // namespace tevra
