// Reading one file for the matcher: whole reads into a block, the end of the file noted once
// met, and the descriptor closed with its owner.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace tevra {

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() { ::close(fd_); }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

// A size for FileReader when the file's metadata was not looked at: a read that returns less
// than it asked for has met the end of the file (as reads of regular files on local file
// systems do), and a file whose first read fills the block is looked at then, for its size and
// to tell that it is still a regular file.
constexpr int64_t kSizeFromShortRead = -2;

// Reads of one file. Once a read has met the end of the file, later reads return 0 without
// asking the system again.
struct FileReader {
  int fd;
  int64_t known_size = -1;  // the size learnt from the file's metadata, when given
  bool at_eof = false;
  int64_t total = 0;

  // Reads until `size` bytes or the end of the file; -1 on a failed read.
  ssize_t ReadFull(unsigned char* into, size_t size) {
    size_t read = 0;
    while (read < size && !at_eof) {
      const ssize_t got = ::read(fd, into + read, size - read);
      if (got < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (got == 0) at_eof = true;
      read += static_cast<size_t>(got);
      total += got;
      if (known_size == kSizeFromShortRead) {
        if (got > 0 && read < size) {
          at_eof = true;
        } else if (got > 0) {
          struct stat st {};
          if (fstat(fd, &st) != 0) return -1;
          if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return -1;
          }
          known_size = st.st_size;
        }
      }
      // Having read the whole size, the file is taken as it was then: no read to learn that
      // nothing follows.
      if (total == known_size) at_eof = true;
    }
    return static_cast<ssize_t>(read);
  }
};

}  // namespace tevra
