// Writes a whole file through a temporary file in the same directory and a rename, so that a
// failed or interrupted write leaves the old file intact.
#pragma once

#include <string>
#include <string_view>

namespace tevra {

// Returns false (and leaves the old file as it was) when anything fails; `error` gets the
// system's message.
bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error);

}  // namespace tevra
