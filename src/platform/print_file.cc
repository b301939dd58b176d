/*
 * Takes a print job through three stages: the printer writes into a memory file, that file is
 * mapped read-only, and the bytes go to the atomic writer. The printer has its own file name back
 * before the outcome of the job is checked. Small owner types release the descriptor and the
 * mapping on every way out, exceptions included, and a failing stage ends in one form of error
 * text with its reason.
 */
#include "platform/print_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPrinter>
#include <QString>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/write_fault.h"
#include "platform/qt_text.h"

namespace tevra {

namespace {

[[noreturn]] void Unable(const std::string& file, const std::string& why) {
  throw std::runtime_error("Unable to write to " + file + ": " + why);
}

class TMemoryFile {
 public:
  TMemoryFile() : fd_(::memfd_create("tevra-print", MFD_CLOEXEC)) {}
  ~TMemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

class TMapping {
 public:
  // The size must not be 0, which mmap refuses; the caller returns earlier for an empty file.
  // bytes() may be used only when ok() holds, and only while this object lives.
  TMapping(int fd, size_t size)
      : size_(size), data_(::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0)) {}
  ~TMapping() {
    if (data_ != MAP_FAILED) ::munmap(data_, size_);
  }
  TMapping(const TMapping&) = delete;
  TMapping& operator=(const TMapping&) = delete;
  bool ok() const { return data_ != MAP_FAILED; }
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  size_t size_;
  void* data_;
};

// Gives the printer its output file name and format back, however the print ends.
class TOutputRestore {
 public:
  explicit TOutputRestore(QPrinter& printer)
      : printer_(printer), name_(printer.outputFileName()), format_(printer.outputFormat()) {}
  ~TOutputRestore() {
    printer_.setOutputFileName(name_);
    // A name ending in ".pdf" switches the printer to PDF by itself.
    if (printer_.outputFormat() != format_) printer_.setOutputFormat(format_);
  }
  TOutputRestore(const TOutputRestore&) = delete;
  TOutputRestore& operator=(const TOutputRestore&) = delete;

 private:
  QPrinter& printer_;
  const QString name_;
  const QPrinter::OutputFormat format_;
};

}  // namespace

void PrintIntoOutputFile(QPrinter& printer, const std::function<bool()>& print) {
  // Read before the printer is redirected, so that the error texts and the final write name the
  // real target and not the memory file.
  const std::string file = Std(printer.outputFileName());
  const TMemoryFile memory;
  if (memory.fd() < 0) Unable(file, std::strerror(errno));
  bool started = false;
  {
    // Lives only for this block: the printer is restored before any check below can throw, and
    // also when print itself throws.
    const TOutputRestore restore(printer);
    // The printer opens a name; this one names the memory file of this process alone.
    printer.setOutputFileName(QStringLiteral("/proc/self/fd/%1").arg(memory.fd()));
    started = print();
  }
  if (!started) Unable(file, "the printer could not start");
  struct stat st {};
  if (::fstat(memory.fd(), &st) != 0) Unable(file, std::strerror(errno));
  if (st.st_size == 0) return;  // nothing was printed
  const TMapping output(memory.fd(), static_cast<size_t>(st.st_size));
  if (!output.ok()) Unable(file, std::strerror(errno));
  std::string error;
  TWriteOptions options;
  options.durability = TDurability::Synced;
  options.links = TLinkPolicy::FollowInOwnFolder;
  if (!WriteFileAtomically(
          file, [&](int fd) { return WriteAllBytes(fd, output.bytes(), file); }, &error, options))
    Unable(file, error);
}

}  // namespace tevra
