/*
 * Checks how PrivateRuntimeDir picks a folder that no other user may enter. It takes
 * XDG_RUNTIME_DIR when that is private, else creates a folder with a random name in TMPDIR and
 * remembers it through the pointer path, so that a later call finds it again. The test steers it
 * with scoped environment variables and with permission bits in a temporary tree.
 */
#include "core/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace tevra {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class TEnv {
 public:
  // A null value unsets the variable. The old value is copied before the change, because the
  // pointer from getenv may not outlast a setenv.
  TEnv(const char* name, const std::string* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // Puts back the old value, or unsets the variable if there was none; an empty old value is
  // restored as empty. Nested objects for one name unwind correctly because they are destroyed in
  // reverse order.
  ~TEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Held as a pointer, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

class RuntimeDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tevra_runtime_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    tmp_ = dir_ + "/tmp";
    fs::create_directory(tmp_);
    ::chmod(tmp_.c_str(), 01777);
    // The folders above this path are not created here, so PrivateRuntimeDir has to make them
    // before it can remember anything.
    pointer_ = dir_ + "/state/tevra/runtime-dir";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_, tmp_, pointer_;
};

TEST_F(RuntimeDirTest, RuntimeFolderWhenPrivateElseARandomPrivateFolderFoundAgain) {
  const std::string good = dir_ + "/run";
  fs::create_directory(good);
  ::chmod(good.c_str(), 0700);
  TEnv tmpdir("TMPDIR", &tmp_);
  {
    TEnv runtime("XDG_RUNTIME_DIR", &good);
    EXPECT_EQ(PrivateRuntimeDir(pointer_), good);
  }
  // A runtime folder others may enter, or none at all: a folder of our own in TMPDIR.
  ::chmod(good.c_str(), 0755);
  // The second round starts with the pointer the first one left, so its first call may return a
  // folder made earlier. The checks hold either way.
  for (const std::string* runtime_value : {&good, static_cast<const std::string*>(nullptr)}) {
    TEnv runtime("XDG_RUNTIME_DIR", runtime_value);
    const std::string made = PrivateRuntimeDir(pointer_);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(fs::path(made).parent_path(), fs::path(tmp_));
    EXPECT_NE(fs::path(made).filename(), "tevra") << "a random name";
    EXPECT_TRUE(IsPrivateDir(made));
    EXPECT_EQ(PrivateRuntimeDir(pointer_), made) << "the next start finds the same folder";

    // A remembered folder that others may enter, or a link, is not used again.
    ::chmod(made.c_str(), 0711);
    const std::string again = PrivateRuntimeDir(pointer_);
    EXPECT_NE(again, made);
    EXPECT_TRUE(IsPrivateDir(again));
    // The name is freed so that a link can take the place of the remembered folder.
    fs::remove(again);
    fs::create_directory_symlink(good, again);
    EXPECT_NE(PrivateRuntimeDir(pointer_), again);
  }
  EXPECT_EQ(PrivateRuntimeDir(""), "") << "nothing to remember the folder in";
}

}  // namespace
}  // namespace tevra
