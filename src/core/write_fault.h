// A seam for tests: writers of the program's own files put their bytes through WriteAllBytes,
// which a test can make fail for files of one name as a full disk or a failing device would.
// This way failure paths are tested whoever runs the tests (file modes do not stop root).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tevra {

struct TWriteFault {
  std::string file_name;   // the last component of the path the fault applies to
  int error = 0;           // errno of the failing write, such as ENOSPC or EIO
  size_t after_bytes = 0;  // bytes that are written before the failure
  // Whole writes of the file that succeed before the fault strikes (each commit of a settings
  // file is one): with 1, a change made in one write goes through and a second write fails.
  size_t writes_before = 0;
};

// Arms the fault for every later write of such a file until it is disarmed.
void ArmWriteFault(TWriteFault fault);
void DisarmWriteFault();

// Writes all of `data` to `fd`, which belongs to the file `path` (the name the user knows, not
// a temporary one). Returns false with errno set when a write fails.
bool WriteAllBytes(int fd, std::string_view data, const std::string& path);
// The same without the seam: every byte of `data`, retrying interrupted writes.
bool WriteFully(int fd, std::string_view data);

}  // namespace tevra
