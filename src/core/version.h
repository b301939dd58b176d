// The program's version text, as the About window shows it.
#pragma once

namespace tevra {

inline constexpr const char* kVersionLabel = "v2.29d";
inline constexpr const char* kVersionSuffix = " /32";
inline constexpr const char* kApplicationTitle = "Velmora";

}  // namespace tevra
