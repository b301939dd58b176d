// The folder that holds the program's per-user socket: a folder no other user can reach, so
// that nobody else can put a socket where a start of this user looks for the running TEVRA.
#pragma once

#include <string>

namespace tevra {

// Whether `path` is a folder (not a link to one) of this user that only this user may enter.
bool IsPrivateDir(const std::string& path);

// $XDG_RUNTIME_DIR when it is private; else a folder made 0700 with a random name in the
// temporary folder (TMPDIR, else /tmp), whose path `pointer_file` remembers so that every start
// of the user finds the same one, and that is checked for owner and mode on each start (one
// that fails the check is replaced). Empty when there is none to be had.
std::string PrivateRuntimeDir(const std::string& pointer_file);
// "$XDG_STATE_HOME/tevra/runtime-dir", else "$HOME/.local/state/tevra/runtime-dir"; empty
// without either.
std::string DefaultRuntimePointer();

}  // namespace tevra
