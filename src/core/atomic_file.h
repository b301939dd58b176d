// Writes a whole file through a temporary file in the same directory and a rename, so that a
// failed or interrupted write leaves the old file intact. The temporary (and an old file set
// aside) carries a name of its own, "<name>.tevra-tmp.<pid>.<8 hex digits>" ("tevra-old" for
// one set aside), so that what a killed run left behind is found and removed later, and
// nothing else ever is.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace tevra {

// How far a write is made durable before it counts as done.
enum class TDurability {
  // Flushed to the disk before the rename, and the directory after it: a crash loses neither
  // the old nor the new file. For files the user's work lives in (settings, bookmarks).
  Synced,
  // Only written and renamed: a failed write still leaves the old file, but a crash soon after
  // may leave an empty one. For files the program regenerates, such as the results page.
  Unsynced,
};

// What a write does when the target is a symbolic link. Either way a link in a folder every
// user may write to (world-writable and sticky, as /tmp) is refused: someone else may have
// placed it there to have the program replace a file of their choosing.
enum class TLinkPolicy {
  // Written through to the file the link names, as long as every link on the way lies in a
  // folder of the user's own that no other user can write to; refused otherwise. For the
  // settings and bookmark files, which users link to where they keep them.
  FollowInOwnFolder,
  // The link itself is replaced by the new file; what it named stays untouched. For the
  // results page, exports and copies.
  Replace,
};

struct TWriteOptions {
  TDurability durability = TDurability::Synced;
  TLinkPolicy links = TLinkPolicy::FollowInOwnFolder;
  // With it, an old file is not freed inside the rename but kept under a new name beside it,
  // which `*set_aside` gets (empty when there was none), for the caller to remove with
  // RemoveSetAside when convenient: freeing a large file's space takes a while. Meanwhile the
  // new file is already in place; the target's name always names the old or the new file.
  std::string* set_aside = nullptr;
  // Permission bits of the new file; -1 keeps the old file's (a new one gets the umask's).
  int mode = -1;
  // Access and modification times of the new file when set (a copy keeps its source's).
  const struct timespec* times = nullptr;  // two entries, as for futimens
};

// Returns false (and leaves the old file as it was) when anything fails; `error` gets the
// system's message, or why a link was refused.
bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error,
                         TDurability durability = TDurability::Synced);
// The same with the contents written by `write` onto the temporary file's descriptor; it
// returns false with errno set when a write fails.
bool WriteFileAtomically(const std::string& path, const std::function<bool(int fd)>& write,
                         std::string* error, TDurability durability = TDurability::Synced,
                         std::string* set_aside = nullptr);
bool WriteFileAtomically(const std::string& path, const std::function<bool(int fd)>& write,
                         std::string* error, const TWriteOptions& options);
bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error,
                         const TWriteOptions& options);

// A new empty file beside `path` for a new version that another library writes (so that it
// cannot go through WriteFileAtomically), named and noted as the temporaries of a write are: if
// the run ends before the file is renamed or removed, RemoveLeftovers clears it away. The
// leftovers of ended runs in that folder go first. Returns its name, or empty with `error` set.
std::string CreateTemporaryBeside(const std::string& path, std::string* error);
// Drops the journal's note of a file made by CreateTemporaryBeside once it was renamed or removed.
void ForgetTemporary(const std::string& temp);

// Removes an old file that a write set aside.
void RemoveSetAside(const std::string& set_aside);

// Whether `name` (without folder) is one of the names this unit gives temporary and set-aside
// files; `pid` gets the process that made it.
bool IsLeftoverName(const std::string& name, long* pid = nullptr);
// Removes from `folder` the temporary and set-aside files that a run which has ended left
// behind: only names of that pattern, only regular files of this user, never one of a process
// still running. Returns how many it removed.
int RemoveLeftovers(const std::string& folder);

// Notes each write in progress in `journal` (a folder created for this user alone), so that the
// next run finds the folders of writes a killed run never finished, wherever they were, and
// removes their leftovers; it does so at once for the runs that have ended. An empty folder
// name turns the notes off. False when the folder cannot be made or is not private.
bool UseWriteJournal(const std::string& journal);
// "$XDG_STATE_HOME/tevra/writes", else "$HOME/.local/state/tevra/writes"; empty without either.
std::string DefaultWriteJournal();

}  // namespace tevra
