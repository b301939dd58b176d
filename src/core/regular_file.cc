/*
 * Opens a file, checks the opened descriptor with fstat, and only then reads it in steps of at
 * most 64 KiB. ReadRegularFile builds on OpenRegularFile and turns the errno it leaves into text
 * through FileErrorText. A failed read leaves the output empty.
 */
#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/read_fault.h"

namespace tevra {

int OpenRegularFile(const std::string& path, int64_t* size) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, and O_NOCTTY keeps a
  // terminal from becoming the controlling one, before fstat can refuse either.
  const int fd = OpenForReading(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int code = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    ::close(fd);
    // Set after close, which may change errno itself.
    errno = code;
    return -1;
  }
  if (size != nullptr) *size = static_cast<int64_t>(st.st_size);
  return fd;
}

bool ReadRegularFile(const std::string& path, std::string* data, std::string* error,
                     size_t max_bytes) {
  data->clear();
  int64_t size = 0;
  const int fd = OpenRegularFile(path, &size);
  if (fd < 0) {
    if (error != nullptr) *error = FileErrorText(errno);
    return false;
  }
  if (size > 0) data->reserve(static_cast<size_t>(size) < max_bytes ? size : max_bytes);
  char buffer[64 * 1024];
  while (data->size() < max_bytes) {
    const size_t want =
        max_bytes - data->size() < sizeof buffer ? max_bytes - data->size() : sizeof buffer;
    const ssize_t got = ::read(fd, buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      data->clear();
      if (error != nullptr) *error = FileErrorText(code);
      return false;
    }
    if (got == 0) break;
    data->append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return true;
}

std::string FileErrorText(int code) {
  if (code == kNotRegularFile) return "Not a regular file";
  return std::strerror(code);
}

}  // namespace tevra
