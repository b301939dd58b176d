// A seam for tests, beside the write fault: readers of the program's files open them through
// OpenForReading, which a test can make fail for files of one name as a file the user may not
// read or a failing device would. This way the paths of unreadable files are tested whoever runs
// the tests (file modes do not stop root).
#pragma once

#include <cerrno>
#include <string>

namespace tevra {

struct TReadFault {
  std::string file_name;  // the last component of the path the fault applies to
  int error = EACCES;     // errno of the failing open, such as EACCES or EIO
  // Strikes reading the entries of a folder of that name once it is open (a failing medium)
  // instead of opening a file.
  bool listing = false;
};

// Arms the fault for every later opening of such a file until it is disarmed.
void ArmReadFault(TReadFault fault);
void DisarmReadFault();

// ::open(path, flags) for reading; -1 with the armed fault's errno when the fault names the file.
int OpenForReading(const std::string& path, int flags);

// The errno with which reading the entries of the folder `path` fails (a listing fault names
// it; a trailing "/" is ignored), or 0.
int ListingReadFault(const std::string& path);

}  // namespace tevra
