// The helper applications table: section "Helpers" of the settings file maps a file extension
// (without its dot) to the program that opens such files, or to one of two special answers.
// The file is read on every lookup, so a change applies to the next followed link. The same
// settings file keeps the tool button's program and the web browser, maintained together with
// the table.
#pragma once

#include <string>
#include <vector>

namespace tevra {

inline constexpr const char* kHelpersSection = "Helpers";
// The tool button's program is written under "Editor" and read under "EDITOR"; section names
// match without regard to case, so both name one section.
inline constexpr const char* kEditorSection = "Editor";
inline constexpr const char* kWebBrowserSection = "WebBrowser";
inline constexpr const char* kProgramKey = "Program";
// Special answers, compared exactly (letter case and blanks included).
inline constexpr const char* kSaveToDisk = "(Save to disk)";
inline constexpr const char* kDefaultApp = "(Default App.)";

// The helper for `extension`, whose first character (normally the dot) is dropped whatever it
// is; the rest is the key, matched without regard to case. Empty when the settings file does
// not exist or has no such key; otherwise the value as stored, not interpreted.
std::string LookupHelper(const std::string& settings_file, const std::string& extension);

// One row of a two-column list that a settings section holds as key = value lines.
struct TKeyedRow {
  std::string key;
  std::string value;
  bool operator==(const TKeyedRow&) const = default;
};

// Everything the helpers dialog edits.
struct THelperTable {
  std::vector<TKeyedRow> rows;  // "Helpers", in file order
  std::string editor;           // "EDITOR", "Program"
  std::string web_browser;      // "WebBrowser", "Program"
};

// The table as stored; empty when the settings file does not exist.
THelperTable ReadHelperTable(const std::string& settings_file);
// Rewrites section "Helpers" whole from the rows in order (rows whose keys are equal without
// regard to case end as one key holding the later row's value), and writes the tool button's
// program and the web browser, erasing their sections when the text is blank. Throws
// TIniWriteError when the settings file cannot be written.
void WriteHelperTable(const std::string& settings_file, const THelperTable& table);

// The tool button's program (empty when none is set or there is no settings file).
std::string ReadToolProgram(const std::string& settings_file);
// The web browser for "http" links: a program, kDefaultApp, or empty when none is set.
std::string ReadWebBrowser(const std::string& settings_file);

// The key stored for the text typed into the dialog's key field: one leading dot removed,
// nothing else changed. Throws std::runtime_error with the message to show when the text
// cannot be a key of the settings file: "File Extension cannot be empty" for an empty text
// (also a lone dot or blanks, which would be stored as a line that reads back as nothing), and
// another message for a text holding "=" or a line break or beginning with "[" or ";", which
// would be read back as a different key, a section header or a comment.
// `what` names the key in the messages ("Description" in the path list).
std::string ListKeyFromTyped(const std::string& typed, const std::string& what = "File Extension");

// The tool button's hint for a program path: its file name, lower-cased, without the four
// characters from its first dot on, with its first letter upper-cased ("NOTEPAD.EXE" gives
// "Notepad").
std::string ToolButtonHint(const std::string& program_path);

}  // namespace tevra
