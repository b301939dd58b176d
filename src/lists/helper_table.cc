#include "lists/helper_table.h"

#include "core/ini_file.h"

namespace tevra {

std::string LookupHelper(const std::string& settings_file, const std::string& extension) {
  // The first character may take several bytes of UTF-8.
  size_t key_start = extension.empty() ? 0 : 1;
  while (key_start < extension.size() &&
         (static_cast<unsigned char>(extension[key_start]) & 0xC0) == 0x80)
    ++key_start;
  const std::string key = extension.substr(key_start);
  if (key.empty()) return std::string();
  const TIniFile ini(settings_file);
  if (!ini.Exists()) return std::string();
  return ini.ReadString(kHelpersSection, key, std::string());
}

}  // namespace tevra
