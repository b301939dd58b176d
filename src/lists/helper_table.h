// The helper applications table: section "Helpers" of the settings file maps a file extension
// (without its dot) to the program that opens such files, or to one of two special answers.
// The file is read on every lookup, so a change applies to the next followed link.
#pragma once

#include <string>

namespace tevra {

inline constexpr const char* kHelpersSection = "Helpers";
// Special answers, compared exactly (letter case and blanks included).
inline constexpr const char* kSaveToDisk = "(Save to disk)";
inline constexpr const char* kDefaultApp = "(Default App.)";

// The helper for `extension`, whose first character (normally the dot) is dropped whatever it
// is; the rest is the key, matched without regard to case. Empty when the settings file does
// not exist or has no such key; otherwise the value as stored, not interpreted.
std::string LookupHelper(const std::string& settings_file, const std::string& extension);

}  // namespace tevra
