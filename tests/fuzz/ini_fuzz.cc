// The settings reader and writer: any text loads; a value written under a storable key reads
// back exactly, survives the document's own text being read again, and leaves other keys alone.
#include <cctype>

#include "core/ini_document.h"
#include "core/routines.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tevra;
  const auto f = fuzz::Fields(data, size, 4);
  TIniDocument ini = TIniDocument::FromText(f[0]);
  for (const std::string& key : ini.ReadSection("Windows"))
    (void)ini.ReadString("Windows", key, "");
  const std::string before = ini.ReadString("Other", "Kept", "none");
  // Section names come from the program, never from the user: plain words.
  std::string section = f[1];
  for (char& c : section)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  if (section.empty()) section = "S";
  // Keys are kept without blanks at their ends, as the dialogs take them.
  std::string key = f[2];
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
  while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.erase(0, 1);
  std::string value = f[3].substr(0, 1000);  // longer values read back cut at 1023 bytes
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  // Texts typed into the program hold no zero bytes.
  for (std::string* text : {&key, &value})
    for (char& c : *text)
      if (c == '\0') c = '_';
  try {
    ini.WriteString(section, key, value);
  } catch (const TIniWriteError&) {
    return 0;  // a key or section that cannot be stored is refused, nothing written
  }
  const std::string read = ini.ReadString(section, key, "\x02");
  // Values read back trimmed of blanks at their ends, as the settings file keeps them.
  auto trim = [](std::string s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  };
  FUZZ_CHECK(trim(read) == trim(value));
  const TIniDocument again = TIniDocument::FromText(ini.Text());
  FUZZ_CHECK(trim(again.ReadString(section, key, "\x02")) == trim(value));
  if (!SameTextNoCase(section, "Other") || !SameTextNoCase(key, "Kept"))
    FUZZ_CHECK(again.ReadString("Other", "Kept", "none") == before);

  // A list dialog's OK: the section holds exactly the rows, the rest stays, and pressing OK
  // again changes nothing (no empty lines pile up, the section does not move).
  if (SameTextNoCase(section, "Other")) return 0;
  TIniRows rows = {{key, value}, {key + "2", trim(value) + "x"}};
  TIniDocument list = TIniDocument::FromText(f[0]);
  const std::string kept = list.ReadString("Other", "Kept", "none");
  try {
    list.ReplaceSection(section, rows);
  } catch (const TIniWriteError&) {
    return 0;
  }
  const TIniRows stored = list.ReadRows(section);
  FUZZ_CHECK(stored.size() == 2);
  FUZZ_CHECK(trim(stored[0].second) == trim(value));
  FUZZ_CHECK(list.ReadString("Other", "Kept", "none") == kept);
  const std::string once = list.Text();
  list.ReplaceSection(section, rows);
  FUZZ_CHECK(list.Text() == once);
  list.EraseSection(section);
  FUZZ_CHECK(!list.SectionExists(section));
  FUZZ_CHECK(list.ReadString("Other", "Kept", "none") == kept);
  list.ReplaceSection(section, rows);
  const std::string re_added = list.Text();
  list.EraseSection(section);
  list.ReplaceSection(section, rows);
  FUZZ_CHECK(list.Text() == re_added);
  return 0;
}
