// Bookmark lines, directory buttons and the helper table's keys: what is stored reads back as
// it was written, and what the dialogs refuse is exactly what would not read back.
#include "core/ini_document.h"
#include "fuzz_check.h"
#include "lists/bookmark_file.h"
#include "lists/dir_buttons.h"
#include "lists/helper_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tevra;
  const auto f = fuzz::Fields(data, size, 3);

  // A bookmark whose location holds no blank and no line break reads back as written.
  std::string location = f[0], description = f[1];
  for (char& c : location)
    if (c == ' ' || c == '\r' || c == '\n') c = '_';
  for (char& c : description)
    if (c == '\r' || c == '\n') c = ' ';
  std::string line = BookmarkLine(location, description);
  FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
  line.resize(line.size() - 2);
  FUZZ_CHECK(line.find('\n') == std::string::npos);
  const TBookmark read = ParseBookmarkLine(line);
  if (!location.empty()) {
    FUZZ_CHECK(read.location == location);
    FUZZ_CHECK(read.description == description);
  }
  (void)ParseBookmarkLine(f[0]);

  // A directory button of storable fields reads back from its stored value.
  TDirButtonSlot slot{f[0], f[1], !f[2].empty() && f[2][0] & 1};
  if (StorableDirButtonField(slot.Caption) && StorableDirButtonField(slot.File) &&
      slot.Caption.find_first_of("\r\n") == std::string::npos &&
      slot.File.find_first_of("\r\n") == std::string::npos) {
    const auto back = ParseDirButton(DirButtonValue(slot));
    if (back) {
      FUZZ_CHECK(back->Caption == slot.Caption && back->File == slot.File &&
                 back->Local == slot.Local);
    }
  }
  (void)ParseDirButton(f[2]);
  TDirButtonSlots slots;
  slots[0] = slot;
  const TDirBarLayout bar = ArrangeDirBar(slots, 200 + static_cast<int>(size) * 7);
  FUZZ_CHECK(bar.config_left >= 0);

  // A helper key the dialog accepts is stored and found again.
  try {
    const std::string key = ListKeyFromTyped(f[0]);
    TIniDocument ini = TIniDocument::FromText("");
    ini.WriteString("Helpers", key, "tool");
    // Keys are read back without blanks at their ends, as LookupHelper asks for them.
    std::string asked = key;
    while (!asked.empty() && (asked.back() == ' ' || asked.back() == '\t')) asked.pop_back();
    while (!asked.empty() && (asked.front() == ' ' || asked.front() == '\t')) asked.erase(0, 1);
    FUZZ_CHECK(ini.ReadString("Helpers", asked, "") == "tool");
  } catch (const std::runtime_error&) {
  }
  (void)ToolButtonHint(f[1]);
  return 0;
}
