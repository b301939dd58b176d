/*
 * Looks up and maintains the programs kept in the settings file: one per file extension, plus the
 * tool button's program and the web browser. The single lookups open the file anew on each call
 * and keep nothing between calls. The dialog's data travels as one THelperTable, read whole and
 * written back with one Commit. ListKeyFromTyped checks a typed key and throws the message to
 * show.
 */
#include "lists/helper_table.h"

#include <stdexcept>

#include "core/ini_file.h"
#include "core/routines.h"

namespace tevra {

std::string LookupHelper(const std::string& settings_file, const std::string& extension) {
  // The first character may take several bytes of UTF-8.
  size_t key_start = extension.empty() ? 0 : 1;
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so a first character of two bytes moves
  // key_start to 2, and ".htm" leaves it at 1.
  while (key_start < extension.size() &&
         (static_cast<unsigned char>(extension[key_start]) & 0xC0) == 0x80)
    ++key_start;
  const std::string key = extension.substr(key_start);
  if (key.empty()) return std::string();
  const TIniFile ini(settings_file);
  if (!ini.Exists()) return std::string();
  return ini.ReadString(kHelpersSection, key, std::string());
}

THelperTable ReadHelperTable(const std::string& settings_file) {
  THelperTable table;
  const TIniDocument ini = TIniDocument::Load(settings_file);
  table.editor = ini.ReadString(kEditorSection, kProgramKey, "");
  table.web_browser = ini.ReadString(kWebBrowserSection, kProgramKey, "");
  for (auto& [key, value] : ini.ReadRows(kHelpersSection))
    table.rows.push_back({std::move(key), std::move(value)});
  return table;
}

void WriteHelperTable(const std::string& settings_file, const THelperTable& table) {
  TIniDocument ini = TIniDocument::Load(settings_file);
  TIniRows rows;
  for (const TKeyedRow& row : table.rows) rows.emplace_back(row.key, row.value);
  // The section is replaced rather than updated key by key, so rows deleted from the table also
  // leave the file.
  ini.ReplaceSection(kHelpersSection, rows);
  auto write_program = [&ini](const char* section, const std::string& program) {
    if (IsSet(program))
      ini.WriteString(section, kProgramKey, program);
    else
      ini.EraseSection(section);
  };
  write_program(kEditorSection, table.editor);
  write_program(kWebBrowserSection, table.web_browser);
  ini.Commit();
}

std::string ReadToolProgram(const std::string& settings_file) {
  return TIniFile(settings_file).ReadString(kEditorSection, kProgramKey, "");
}

std::string ReadWebBrowser(const std::string& settings_file) {
  return TIniFile(settings_file).ReadString(kWebBrowserSection, kProgramKey, "");
}

std::string ListKeyFromTyped(const std::string& typed, const std::string& what) {
  const std::string empty = what + " cannot be empty";
  if (typed.empty()) throw std::runtime_error(empty);
  // Only one dot goes: ".htm" gives "htm", "..x" gives ".x".
  const std::string key = typed.front() == '.' ? typed.substr(1) : typed;
  // A line break would end the line early and start a comment or a section of its own.
  if (key.find_first_of("\r\n") != std::string::npos)
    throw std::runtime_error(what + " cannot contain a line break");
  // The settings file drops blanks around a key, so what is left decides how the line reads.
  const size_t first = key.find_first_not_of(" \t");
  if (first == std::string::npos) throw std::runtime_error(empty);
  // The first character that is not a blank is tested, so " [a" is refused too. Blanks in an
  // accepted key are kept in the result.
  if (key.find('=') != std::string::npos || key[first] == '[' || key[first] == ';')
    throw std::runtime_error(what + " cannot contain \"=\" or begin with \"[\" or \";\"");
  return key;
}

std::string ToolButtonHint(const std::string& program_path) {
  const size_t slash = program_path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? program_path : program_path.substr(slash + 1);
  // Only ASCII letters change; the bytes of other UTF-8 characters stay as they are.
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // erase stops at the end of the text, so a shorter extension is fine: "/usr/bin/run.sh" gives
  // "Run".
  if (const size_t dot = name.find('.'); dot != std::string::npos) name.erase(dot, 4);
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

}  // namespace tevra
