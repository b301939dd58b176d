// Where the program's files are: the executable's directory, the access file, the settings
// directory and file, the "%exedir%" / "%exedriver%" placeholders and the results file placement.
#pragma once

#include <string>

namespace tevra {

struct TAppDirs {
  std::string ExeDir;       // with a trailing "/"
  std::string AccessFile;   // ExeDir + "QXACCESS.INI"
  std::string SettingsDir;  // the access file's APPINFO/INIPATH, else ExeDir (used as stored)
  // True when the program's folder cannot be written and the settings live in the user's
  // configuration folder instead (UseUserSettingsFolder).
  bool UserSettings = false;
  std::string SettingsFile() const { return SettingsDir + "TEVRA.INI"; }
  // Where the program puts the files it writes by default (the results page): ExeDir, or the
  // settings folder when ExeDir cannot be written.
  std::string WriteDir() const { return UserSettings ? SettingsDir : ExeDir; }
};

// The user's home folder with a trailing "/": $HOME when set and not empty, else the user's entry
// of the password database, else "/".
std::string HomeDir();

// Directory of the running executable (from /proc/self/exe), with a trailing "/".
std::string RunningExeDir();

// Resolves AccessFile and SettingsDir for the given executable directory. When "QXACCESS.INI"
// does not exist under that name, a file of that name in other capitals is used.
TAppDirs ResolveAppDirs(const std::string& exe_dir);

// The user's configuration folder for the program: $XDG_CONFIG_HOME/tevra/ when that is an
// absolute path, else ~/.config/tevra/.
std::string UserSettingsDir();

// An installed program's folder cannot be written: unless the access file names a settings
// folder of its own, the settings move to `user_dir`, which is created (user-only) when
// missing and starts with a copy of the program folder's TEVRA.INI. Throws when the folder
// cannot be made. Nothing changes when `program_dir_writable`.
void UseUserSettingsFolder(TAppDirs& dirs, bool program_dir_writable, const std::string& user_dir);

// Replaces one placeholder: "%exedriver%" (only when written in lower case; replaced, found
// without regard to case, by the drive of ExeDir, which is empty here) or else "%exedir%".
std::string ExpandExeMacros(const std::string& text, const std::string& exe_dir);

// The "LocalRF" rule: 2 puts the file-name part of `result_file` (at most 255 bytes) into
// ExeDir, 3 into TEMP (else TMPDIR, else "/tmp/"; an empty variable counts as absent), any other
// value keeps `result_file`.
std::string PlaceResultFile(const std::string& result_file, long long local_rf,
                            const std::string& exe_dir);

}  // namespace tevra
