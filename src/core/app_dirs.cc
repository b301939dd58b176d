#include "core/app_dirs.h"

#include <dirent.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ini_file.h"
#include "core/routines.h"

namespace tevra {

namespace {

constexpr size_t kMaxFileNameBytes = 255;

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The access file as shipped with a collection made on Windows may be spelled in other capitals;
// the first such name in the directory (in byte order, so the choice is stable) is used.
std::string FindFileNoCase(const std::string& dir, const std::string& name) {
  const std::string exact = dir + name;
  if (IsRegularFile(exact)) return exact;
  DIR* listing = ::opendir(dir.empty() ? "." : dir.c_str());
  if (listing == nullptr) return exact;
  std::string best;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string candidate = entry->d_name;
    if (SameTextNoCase(candidate, name) && (best.empty() || candidate < best) &&
        IsRegularFile(dir + candidate)) {
      best = candidate;
    }
  }
  ::closedir(listing);
  return best.empty() ? exact : dir + best;
}

}  // namespace

std::string RunningExeDir() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length > 0) {
    const std::string dir = DirectoryPart(std::string(buffer, static_cast<size_t>(length)));
    if (!dir.empty()) return dir;
  }
  if (::getcwd(buffer, sizeof buffer) != nullptr) return AddBackslash(buffer);
  return "./";
}

TAppDirs ResolveAppDirs(const std::string& exe_dir) {
  TAppDirs dirs;
  dirs.ExeDir = exe_dir.empty() ? exe_dir : AddBackslash(exe_dir);
  dirs.AccessFile = FindFileNoCase(dirs.ExeDir, "QXACCESS.INI");
  dirs.SettingsDir = dirs.ExeDir;
  TIniFile access(dirs.AccessFile);
  if (access.Exists()) {
    dirs.SettingsDir = access.ReadString("APPINFO", "INIPATH", dirs.ExeDir);
    // A folder named without its final separator is still that folder, not a name prefix.
    if (!dirs.SettingsDir.empty() && dirs.SettingsDir.back() != '/' &&
        dirs.SettingsDir.back() != '\\')
      dirs.SettingsDir += '/';
  }
  return dirs;
}

std::string UserSettingsDir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return WithSlash(config) + "tevra/";
  return HomeDir() + ".config/tevra/";
}

void UseUserSettingsFolder(TAppDirs& dirs, bool program_dir_writable, const std::string& user_dir) {
  if (program_dir_writable || dirs.SettingsDir != dirs.ExeDir) return;
  const std::string dir = WithSlash(user_dir);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) {
    throw std::runtime_error("Unable to create the settings folder " + dir +
                             (ec ? ": " + ec.message() : std::string()));
  }
  ::chmod(dir.c_str(), 0700);
  const std::string shipped = dirs.ExeDir + "TEVRA.INI";
  const std::string own = dir + "TEVRA.INI";
  if (!std::filesystem::exists(own) && IsRegularFile(shipped)) {
    std::filesystem::copy_file(shipped, own, ec);
    // A copy keeps the shipped file's read-only mode; the user's settings must be writable.
    if (!ec) ::chmod(own.c_str(), 0600);
  }
  dirs.SettingsDir = dir;
  dirs.UserSettings = true;
}

std::string ExpandExeMacros(const std::string& text, const std::string& exe_dir) {
  if (text.find("%exedriver%") != std::string::npos) {
    // There are no drive letters here: the drive of ExeDir is the empty text.
    return ReplaceFirstText(text, "%exedriver%", std::string());
  }
  return ReplaceFirstText(text, "%exedir%", exe_dir);
}

std::string PlaceResultFile(const std::string& result_file, long long local_rf,
                            const std::string& exe_dir) {
  const std::string name = CutUtf8(FileNamePart(result_file), kMaxFileNameBytes);
  if (local_rf == 2) return exe_dir + name;
  if (local_rf == 3) {
    std::string temp;
    // An empty TEMP names no directory; the system's temporary directory stands in for it.
    if (!LookupEnvValue("TEMP", &temp) || temp.empty()) {
      if (!LookupEnvValue("TMPDIR", &temp) || temp.empty()) temp = "/tmp/";
    }
    return AddBackslashShort(temp) + name;
  }
  return result_file;
}

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != 0) return WithSlash(home);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && *found->pw_dir != 0) {
    return WithSlash(found->pw_dir);
  }
  return "/";
}

}  // namespace tevra
