/*
 * Finds or makes a folder that only the current user may enter, and works out where its path is
 * remembered between starts. PrivateRuntimeDir tries the environment, then the pointer file, then
 * a fresh folder, and puts each candidate through IsPrivateDir. Failing to make or remember a
 * folder gives an empty string.
 */
#include "core/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/atomic_file.h"
#include "core/regular_file.h"

namespace tevra {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool MakeParents(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  const std::string dir = file.substr(0, slash);
  // Makes each prefix, outermost first: for "/a/b/c" it makes "/a", then "/a/b". One that exists
  // already is no failure.
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at != dir.size() && dir[at] != '/') continue;
    if (::mkdir(dir.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

bool IsPrivateDir(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  struct stat st {};
  // lstat does not follow a link at the path. Mode 0700 passes; 0750 fails, since 0750 & 077
  // leaves 050.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

std::string PrivateRuntimeDir(const std::string& pointer_file) {
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  if (IsPrivateDir(runtime)) return runtime;
  if (pointer_file.empty()) return {};
  std::string remembered;
  if (ReadRegularFile(pointer_file, &remembered, nullptr, 4096)) {
    while (!remembered.empty() && (remembered.back() == '\n' || remembered.back() == '\r'))
      remembered.pop_back();
    if (IsPrivateDir(remembered)) return remembered;
  }
  std::string temp = Env("TMPDIR");
  if (temp.empty() || temp[0] != '/') temp = "/tmp";
  while (temp.size() > 1 && temp.back() == '/') temp.pop_back();
  std::string pattern = temp + "/tevra-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};  // made 0700
  // A folder whose path cannot be stored is removed again, as no later start could find it.
  if (!IsPrivateDir(pattern) || !MakeParents(pointer_file) ||
      !WriteFileAtomically(pointer_file, pattern + "\n", nullptr)) {
    ::rmdir(pattern.c_str());
    return {};
  }
  return pattern;
}

std::string DefaultRuntimePointer() {
  const std::string state = Env("XDG_STATE_HOME");
  if (!state.empty() && state[0] == '/') return state + "/tevra/runtime-dir";
  const std::string home = Env("HOME");
  if (!home.empty() && home[0] == '/') return home + "/.local/state/tevra/runtime-dir";
  return {};
}

}  // namespace tevra
