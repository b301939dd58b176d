// Writes a whole file through a temporary file in the same directory and a rename, so that a
// failed or interrupted write leaves the old file intact.
#pragma once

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

// Returns false (and leaves the old file as it was) when anything fails; `error` gets the
// system's message.
bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error,
                         TDurability durability = TDurability::Synced);
// The same with the contents written by `write` onto the temporary file's descriptor; it
// returns false with errno set when a write fails. With `set_aside`, an old file is not
// replaced in place but moved to a new name beside it, which `*set_aside` gets (empty when
// there was none), for the caller to remove when convenient: replacing a large file makes the
// rename wait while its space is freed. Meanwhile the new file is already in place.
bool WriteFileAtomically(const std::string& path, const std::function<bool(int fd)>& write,
                         std::string* error, TDurability durability = TDurability::Synced,
                         std::string* set_aside = nullptr);

}  // namespace tevra
