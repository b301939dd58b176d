#include "core/atomic_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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

  ASSERT_TRUE(WriteFileAtomically(file.string(), std::string("one\0two", 7), &error)) << error;
  EXPECT_EQ(ReadAll(file), std::string("one\0two", 7));
  ASSERT_TRUE(WriteFileAtomically(file.string(), "", &error)) << error;
  EXPECT_EQ(ReadAll(file), "");

  EXPECT_FALSE(WriteFileAtomically((dir / "no" / "x").string(), "x", &error));
  EXPECT_EQ(error, std::strerror(ENOENT));
  fs::create_directory(dir / "sub");
  EXPECT_FALSE(WriteFileAtomically((dir / "sub").string(), "x", &error));
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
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
  const auto put = [](std::string text) {
    return [text](int fd) { return ::write(fd, text.data(), text.size()) == ssize_t(text.size()); };
  };
  std::string error, aside = "stale";
  ASSERT_TRUE(
      WriteFileAtomically(file.string(), put("old"), &error, TDurability::Unsynced, &aside));
  EXPECT_EQ(aside, "");
  ASSERT_TRUE(
      WriteFileAtomically(file.string(), put("new"), &error, TDurability::Unsynced, &aside));
  EXPECT_EQ(ReadAll(file), "new");
  ASSERT_NE(aside, "");
  EXPECT_EQ(fs::path(aside).parent_path(), dir);
  EXPECT_EQ(ReadAll(aside), "old");
  fs::remove(aside);

  const auto failing = [](int) {
    errno = ENOSPC;
    return false;
  };
  EXPECT_FALSE(WriteFileAtomically(file.string(), failing, &error, TDurability::Unsynced, &aside));
  EXPECT_EQ(error, std::strerror(ENOSPC));
  EXPECT_EQ(aside, "");
  EXPECT_EQ(ReadAll(file), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "temporary file left";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tevra
