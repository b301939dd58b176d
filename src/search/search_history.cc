#include "search/search_history.h"

#include <algorithm>
#include <map>
#include <optional>

#include "core/ini_document.h"
#include "core/routines.h"

namespace tevra {
namespace {

// A settings value holds at most this many bytes; longer keywords would come back cut.
constexpr size_t kValueLimit = 1023;

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// The outer pair of double quotes goes; a value without them (written by hand) is taken as read.
std::string Unquoted(const std::string& value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

bool OnlyBlanks(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The entry number of a key "<name><n>" with n from 1, without regard to the name's case.
std::optional<size_t> EntryNumber(const std::string& key, const std::string& name) {
  if (key.size() <= name.size() || UpperCase(key.substr(0, name.size())) != UpperCase(name))
    return std::nullopt;
  size_t n = 0;
  for (size_t i = name.size(); i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return std::nullopt;
    n = n * 10 + static_cast<size_t>(key[i] - '0');
    if (n > 1000000) return std::nullopt;
  }
  if (n == 0) return std::nullopt;
  return n;
}

}  // namespace

bool RememberSearch(TSearchHistory& history, const TSearchHistoryEntry& entry) {
  if (OnlyBlanks(entry.keywords)) return false;
  if (Quoted(entry.keywords).size() > kValueLimit || Quoted(entry.directory).size() > kValueLimit)
    return false;
  std::erase_if(history,
                [&](const TSearchHistoryEntry& e) { return e.keywords == entry.keywords; });
  history.insert(history.begin(), entry);
  if (history.size() > kSearchHistoryMax) history.resize(kSearchHistoryMax);
  return true;
}

TSearchHistory ReadSearchHistory(const TIniDocument& settings) {
  // Entries by number, so that a file edited by hand may leave gaps or change the order of rows.
  std::map<size_t, TSearchHistoryEntry> by_number;
  std::map<size_t, bool> has_keywords;
  for (const auto& [key, value] : settings.ReadRows(kSearchHistorySection)) {
    if (auto n = EntryNumber(key, "Keywords")) {
      by_number[*n].keywords = Unquoted(value);
      has_keywords[*n] = true;
    } else if (auto t = EntryNumber(key, "Type")) {
      const long long type = settings.ReadInteger(kSearchHistorySection, key, 0);
      by_number[*t].type = type >= 0 && type <= 2 ? static_cast<int>(type) : 0;
    } else if (auto d = EntryNumber(key, "Directory")) {
      by_number[*d].directory = Unquoted(value);
    }
  }
  TSearchHistory history;
  for (const auto& [n, entry] : by_number) {
    if (!has_keywords[n] || OnlyBlanks(entry.keywords)) continue;
    const std::string& keywords = entry.keywords;
    if (std::any_of(history.begin(), history.end(),
                    [&keywords](const TSearchHistoryEntry& e) { return e.keywords == keywords; }))
      continue;
    history.push_back(entry);
    if (history.size() == kSearchHistoryMax) break;
  }
  return history;
}

void WriteSearchHistory(TIniDocument& settings, const TSearchHistory& history) {
  TIniRows rows;
  for (size_t i = 0; i < history.size() && i < kSearchHistoryMax; ++i) {
    const std::string n = std::to_string(i + 1);
    rows.emplace_back("Keywords" + n, Quoted(history[i].keywords));
    rows.emplace_back("Type" + n, std::to_string(history[i].type));
    rows.emplace_back("Directory" + n, Quoted(history[i].directory));
  }
  settings.ReplaceSection(kSearchHistorySection, rows);
}

}  // namespace tevra
