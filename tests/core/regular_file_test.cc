// Every reader of documents and lists refuses a FIFO, a directory or a device at once instead
// of blocking in open() or read(): a name can become a FIFO between the scan's test and the
// read.
#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "browser/plain_text_export.h"
#include "browser/stylesheets.h"
#include "core/routines.h"
#include "lists/bookmark_file.h"
#include "search/document_summary.h"

namespace tevra {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tevra_regular_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fifo_ = dir_ + "/doc.htm";
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    std::ofstream(dir_ + "/plain.htm") << "<TITLE>Plain</TITLE>text";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `read` and says whether it came back without anyone writing into the FIFO; a reader
  // that blocks is released after a while so that the test fails instead of hanging.
  bool ReturnsAtOnce(const std::function<void()>& read) {
    auto done = std::async(std::launch::async, [&] {
      try {
        read();
      } catch (const std::exception&) {
      }
    });
    if (done.wait_for(std::chrono::seconds(3)) == std::future_status::ready) return true;
    const int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    done.wait();
    return false;
  }

  std::string dir_, fifo_;
};

TEST_F(RegularFileTest, OpensAndReadsRegularFilesOnly) {
  std::string data, error;
  EXPECT_TRUE(ReadRegularFile(dir_ + "/plain.htm", &data, &error));
  EXPECT_EQ(data, "<TITLE>Plain</TITLE>text");
  EXPECT_TRUE(ReadRegularFile(dir_ + "/plain.htm", &data, &error, 7));
  EXPECT_EQ(data, "<TITLE>");

  struct Case {
    std::string path;
    std::string error;
  } cases[] = {{fifo_, "Not a regular file"},
               {"/dev/null", "Not a regular file"},
               {dir_, std::strerror(EISDIR)},
               {dir_ + "/none.htm", std::strerror(ENOENT)}};
  for (const Case& c : cases) {
    EXPECT_FALSE(ReadRegularFile(c.path, &data, &error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_EQ(OpenRegularFile(c.path), -1) << c.path;
  }
}

TEST_F(RegularFileTest, NoReaderBlocksOnAFifo) {
  const struct {
    const char* reader;
    std::function<void()> read;
  } readers[] = {
      {"title and summary", [&] { EXPECT_EQ(ReadTitleAndSummary(fifo_).title, "NO TITLE"); }},
      {"plain-text export",
       [&] { EXPECT_THROW(ExportPlainText(fifo_, dir_ + "/out.txt"), std::runtime_error); }},
      {"bookmark file",
       [&] { EXPECT_THROW(ReadBookmarkFile(fifo_, dir_ + "/"), std::runtime_error); }},
      {"style sheet", [&] { EXPECT_EQ(TSheetCache(4).Get(fifo_), nullptr); }},
      {"file copy",
       [&] { EXPECT_THROW(CopyFileKeepDate(fifo_, dir_ + "/copy.htm"), std::runtime_error); }},
  };
  for (const auto& r : readers) EXPECT_TRUE(ReturnsAtOnce(r.read)) << r.reader << " blocked";
  EXPECT_FALSE(fs::exists(dir_ + "/out.txt"));
  EXPECT_FALSE(fs::exists(dir_ + "/copy.htm"));
}

}  // namespace
}  // namespace tevra
