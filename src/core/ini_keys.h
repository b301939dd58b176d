// Settings keys named once. A settings struct has one table of rows (section, key, field,
// default); the same table reads the struct from a TIniDocument and writes it back, so a key's
// spelling, kind and default live in one place. Rows are written in table order, which is the
// order new keys appear in a file. Adding a setting is adding a field and a row.
//
//   struct TMine { std::string Name; bool Shown = false; };
//   inline constexpr TIniKey<TMine> kMineKeys[] = {
//       IniText("Mine", "Name", &TMine::Name, "none"),
//       IniBool("Mine", "Shown", &TMine::Shown, true).WrittenAs("SHOWN"),
//   };
//   ReadIniKeys(doc, kMineKeys, mine);  ...  WriteIniKeys(doc, kMineKeys, mine); doc.Commit();
#pragma once

#include <span>
#include <string>
#include <variant>

#include "core/ini_document.h"

namespace tevra {

// The value a row reads when its key is missing or unreadable. KeepField: the value the field
// held before reading (for defaults known only at run time, such as a path below the program's
// folder or the view's current font).
struct TIniKeepField {};

template <typename S>
struct TIniKey {
  using Field = std::variant<std::string S::*, long long S::*, bool S::*>;
  using Default = std::variant<TIniKeepField, const char*, long long, bool>;

  const char* section;
  const char* key;  // as read; keys match without regard to case
  Field field;
  Default fallback;
  const char* written_as = nullptr;  // the spelling writes use, when it differs from `key`
  bool read_only = false;            // read, never written
  // Written only when the value differs from the default or the file has the key already, so
  // that a new setting does not appear in the files of those who never used it.
  bool when_used = false;

  constexpr TIniKey WrittenAs(const char* spelling) const {
    TIniKey row = *this;
    row.written_as = spelling;
    return row;
  }
  constexpr TIniKey ReadOnly() const {
    TIniKey row = *this;
    row.read_only = true;
    return row;
  }
  constexpr TIniKey WrittenWhenUsed() const {
    TIniKey row = *this;
    row.when_used = true;
    return row;
  }
};

template <typename S>
constexpr TIniKey<S> IniText(const char* section, const char* key, std::string S::*field,
                             const char* fallback) {
  return {section, key, field, fallback};
}
template <typename S>
constexpr TIniKey<S> IniText(const char* section, const char* key, std::string S::*field,
                             TIniKeepField keep) {
  return {section, key, field, keep};
}
template <typename S>
constexpr TIniKey<S> IniInteger(const char* section, const char* key, long long S::*field,
                                long long fallback) {
  return {section, key, field, fallback};
}
template <typename S>
constexpr TIniKey<S> IniInteger(const char* section, const char* key, long long S::*field,
                                TIniKeepField keep) {
  return {section, key, field, keep};
}
template <typename S>
constexpr TIniKey<S> IniBool(const char* section, const char* key, bool S::*field, bool fallback) {
  return {section, key, field, fallback};
}
template <typename S>
constexpr TIniKey<S> IniBool(const char* section, const char* key, bool S::*field,
                             TIniKeepField keep) {
  return {section, key, field, keep};
}

// Reads every row of `keys` into `s`.
template <typename S>
void ReadIniKeys(const TIniDocument& doc, std::span<const TIniKey<S>> keys, S& s) {
  for (const TIniKey<S>& row : keys) {
    if (auto* text = std::get_if<std::string S::*>(&row.field)) {
      const auto* given = std::get_if<const char*>(&row.fallback);
      s.*(*text) = doc.ReadString(row.section, row.key, given ? *given : s.*(*text));
    } else if (auto* integer = std::get_if<long long S::*>(&row.field)) {
      const auto* given = std::get_if<long long>(&row.fallback);
      s.*(*integer) = doc.ReadInteger(row.section, row.key, given ? *given : s.*(*integer));
    } else if (auto* flag = std::get_if<bool S::*>(&row.field)) {
      const auto* given = std::get_if<bool>(&row.fallback);
      s.*(*flag) = doc.ReadBool(row.section, row.key, given ? *given : s.*(*flag));
    }
  }
}

// Whether the field holds the row's default (a field without a fixed default never does).
template <typename S>
bool IsDefault(const TIniKey<S>& row, const S& s) {
  if (auto* text = std::get_if<std::string S::*>(&row.field)) {
    const auto* given = std::get_if<const char*>(&row.fallback);
    return given != nullptr && s.*(*text) == *given;
  }
  if (auto* integer = std::get_if<long long S::*>(&row.field)) {
    const auto* given = std::get_if<long long>(&row.fallback);
    return given != nullptr && s.*(*integer) == *given;
  }
  if (auto* flag = std::get_if<bool S::*>(&row.field)) {
    const auto* given = std::get_if<bool>(&row.fallback);
    return given != nullptr && s.*(*flag) == *given;
  }
  return false;
}

// Writes every row of `keys` that is not read-only, in table order (booleans as "1" or "0").
template <typename S>
void WriteIniKeys(TIniDocument& doc, std::span<const TIniKey<S>> keys, const S& s) {
  for (const TIniKey<S>& row : keys) {
    if (row.read_only) continue;
    const std::string key = row.written_as != nullptr ? row.written_as : row.key;
    if (row.when_used && !doc.ValueExists(row.section, key) && IsDefault(row, s)) continue;
    if (auto* text = std::get_if<std::string S::*>(&row.field))
      doc.WriteString(row.section, key, s.*(*text));
    else if (auto* integer = std::get_if<long long S::*>(&row.field))
      doc.WriteInteger(row.section, key, s.*(*integer));
    else if (auto* flag = std::get_if<bool S::*>(&row.field))
      doc.WriteBool(row.section, key, s.*(*flag));
  }
}

// Overloads for tables given as arrays.
template <typename S, size_t N>
void ReadIniKeys(const TIniDocument& doc, const TIniKey<S> (&keys)[N], S& s) {
  ReadIniKeys(doc, std::span<const TIniKey<S>>(keys), s);
}
template <typename S, size_t N>
void WriteIniKeys(TIniDocument& doc, const TIniKey<S> (&keys)[N], const S& s) {
  WriteIniKeys(doc, std::span<const TIniKey<S>>(keys), s);
}

}  // namespace tevra
