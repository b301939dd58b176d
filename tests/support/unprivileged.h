// For tests of what a user cannot read: root reads every file and folder whatever its mode, so
// a test running as root has a child process give that right up first.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace tevra::testing {

// The user and group a child takes on when the tests run as root.
inline constexpr uid_t kUnprivilegedId = 65534;

// In a child process: gives up root's rights, if it has them, for those of an ordinary user.
// False when they could not be given up.
inline bool DropRootPrivileges() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedId) == 0 &&
         ::setuid(kUnprivilegedId) == 0 && ::geteuid() != 0;
}

// Lets an ordinary user into the test's tree at `root` (its own folder is made private).
inline void OpenTreeToOthers(const std::string& root) {
  ::chmod(root.c_str(), 0755);
}

}  // namespace tevra::testing
