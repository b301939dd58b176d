#include "core/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>
#include <unordered_set>

#include "core/atomic_file.h"
#include "core/routines.h"

namespace tevra {

namespace {

constexpr size_t kMaxValueBytes = 1023;

enum class LineKind { kBlank, kComment, kHeader, kKey, kOther };

// One line of the file, classified. Offsets are into the file's bytes.
struct IniLine {
  LineKind kind = LineKind::kBlank;
  std::string_view name;   // section of a header, key of a key line
  std::string_view value;  // value of a key line, trimmed
  size_t begin = 0;        // first byte of the line
  size_t next = 0;         // first byte after the line's terminator
  bool terminated = false;
  size_t value_begin = 0;  // value bytes of a key line, as replaced by a write
  size_t value_end = 0;
};

bool IsTrimmed(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Walks the lines of `data`; `visit` returns false to stop early.
template <typename Visit>
void ForEachLine(std::string_view data, Visit visit) {
  size_t pos = 0;
  while (pos < data.size()) {
    IniLine line;
    line.begin = pos;
    const size_t newline = data.find('\n', pos);
    size_t end = newline == std::string_view::npos ? data.size() : newline;
    line.terminated = newline != std::string_view::npos;
    line.next = line.terminated ? newline + 1 : data.size();
    if (line.terminated && end > pos && data[end - 1] == '\r') --end;
    std::string_view text = data.substr(pos, end - pos);
    size_t lead = 0;
    while (lead < text.size() && (text[lead] == ' ' || text[lead] == '\t')) ++lead;
    std::string_view body = text.substr(lead);
    if (Trim(body).empty()) {
      line.kind = LineKind::kBlank;
    } else if (body.front() == ';') {
      line.kind = LineKind::kComment;
    } else if (body.front() == '[') {
      line.kind = LineKind::kHeader;
      std::string_view name = body.substr(1);
      const size_t close = name.find(']');
      if (close != std::string_view::npos) name = name.substr(0, close);
      line.name = Trim(name);
    } else {
      const size_t equals = body.find('=');
      line.kind = LineKind::kOther;
      if (equals != std::string_view::npos) {
        line.name = Trim(body.substr(0, equals));
        if (!line.name.empty()) {
          line.kind = LineKind::kKey;
          const size_t after = pos + lead + equals + 1;
          size_t value_begin = after;
          while (value_begin < pos + text.size() &&
                 (data[value_begin] == ' ' || data[value_begin] == '\t')) {
            ++value_begin;
          }
          line.value = Trim(data.substr(value_begin, pos + text.size() - value_begin));
          line.value_begin = value_begin;
          line.value_end = pos + text.size();
        }
      }
    }
    if (!visit(line)) return;
    pos = line.next;
  }
}

enum class ReadResult { kRead, kMissing, kUnreadable };

// Reads a regular file whole; anything else (a directory, a pipe, a device) counts as missing so
// that a read can never block.
ReadResult ReadWholeFile(const std::string& path, std::string* data) {
  data->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kUnreadable;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::kMissing;
  }
  if (st.st_size > 0) data->reserve(static_cast<size_t>(st.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      data->clear();
      return ReadResult::kUnreadable;
    }
    if (got == 0) break;
    data->append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return ReadResult::kRead;
}

std::string ReadForLookup(const std::string& path) {
  std::string data;
  ReadWholeFile(path, &data);
  return data;
}

// Finds the first key line of `key` in any block of `section`.
bool FindValue(std::string_view data, const std::string& section, const std::string& key,
               std::string_view* value) {
  bool inside = false;
  bool found = false;
  ForEachLine(data, [&](const IniLine& line) {
    if (line.kind == LineKind::kHeader) {
      inside = SameName(line.name, section);
    } else if (inside && line.kind == LineKind::kKey && SameName(line.name, key)) {
      *value = line.value;
      found = true;
      return false;
    }
    return true;
  });
  return found;
}

// Parses the whole text as an integer: optional sign and decimal digits, or "0x" and
// hexadecimal digits when the text is longer than two characters.
bool ParseInteger(std::string_view text, long long* result) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const std::string_view digits = text.substr(2);
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    *result = static_cast<long long>(value);
    return true;
  }
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '-') return false;
  }
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
  *result = value;
  return true;
}

// A line break inside a name or value would end the line early and turn the rest into lines of
// its own (a section header, other keys), so it is written as a blank.
std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

std::string LineEndingOf(std::string_view data) {
  const size_t newline = data.find('\n');
  if (newline != std::string_view::npos && newline > 0 && data[newline - 1] == '\r') {
    return "\r\n";
  }
  return "\n";
}

}  // namespace

TIniWriteError::TIniWriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path) {}

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

bool TIniFile::Exists() const {
  struct stat st {};
  return ::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& default_value) const {
  const std::string data = ReadForLookup(path_);
  std::string_view value;
  if (!FindValue(data, section, key, &value)) return default_value;
  return CutUtf8(std::string(value.substr(0, kMaxValueBytes + 3)), kMaxValueBytes);
}

long long TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                long long default_value) const {
  const std::string text = ReadString(section, key, std::string());
  long long value = 0;
  return ParseInteger(text, &value) ? value : default_value;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool default_value) const {
  return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const std::string& section) const {
  const std::string data = ReadForLookup(path_);
  bool found = false;
  ForEachLine(data, [&](const IniLine& line) {
    found = line.kind == LineKind::kHeader && SameName(line.name, section);
    return !found;
  });
  return found;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  const std::string data = ReadForLookup(path_);
  std::string_view value;
  return FindValue(data, section, key, &value);
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  const std::string data = ReadForLookup(path_);
  std::vector<std::string> keys;
  std::unordered_set<std::string> seen;
  bool inside = false;
  ForEachLine(data, [&](const IniLine& line) {
    if (line.kind == LineKind::kHeader) {
      inside = SameName(line.name, section);
    } else if (inside && line.kind == LineKind::kKey) {
      std::string name(line.name);
      if (seen.insert(LowerCase(name)).second) keys.push_back(std::move(name));
    }
    return true;
  });
  return keys;
}

namespace {

std::string LoadForWrite(const std::string& path) {
  std::string data;
  // An unreadable file must not be replaced by one that holds only the new key.
  if (ReadWholeFile(path, &data) == ReadResult::kUnreadable) throw TIniWriteError(path);
  return data;
}

void Store(const std::string& path, std::string_view data) {
  std::string error;
  if (!WriteFileAtomically(path, data, &error)) throw TIniWriteError(path);
}

}  // namespace

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  const std::string data = LoadForWrite(path_);
  const std::string eol = LineEndingOf(data);
  const std::string section_line = OneLine(section);
  const std::string key_name = OneLine(key);
  const std::string new_value = OneLine(value);

  bool inside = false;
  bool in_first_block = false;
  bool section_seen = false;
  bool found = false;
  size_t value_begin = 0, value_end = 0;
  // Where a new key goes: after the last line of the section's first block that is not blank
  // and not a comment (the header at least).
  size_t insert_at = 0;
  bool insert_after_unterminated = false;
  LineKind last_kind = LineKind::kBlank;
  ForEachLine(data, [&](const IniLine& line) {
    last_kind = line.kind;
    if (line.kind == LineKind::kHeader) {
      inside = SameName(line.name, section_line);
      in_first_block = inside && !section_seen;
      if (inside) section_seen = true;
    } else if (inside && line.kind == LineKind::kKey && SameName(line.name, key_name)) {
      value_begin = line.value_begin;
      value_end = line.value_end;
      found = true;
      return false;
    }
    if (in_first_block && line.kind != LineKind::kBlank && line.kind != LineKind::kComment) {
      insert_at = line.next;
      insert_after_unterminated = !line.terminated;
    }
    return true;
  });

  std::string result;
  result.reserve(data.size() + section_line.size() + key_name.size() + new_value.size() + 8);
  if (found) {
    result.append(data, 0, value_begin);
    result += new_value;
    result.append(data, value_end, std::string::npos);
  } else if (section_seen) {
    result.append(data, 0, insert_at);
    if (insert_after_unterminated) result += eol;
    result += key_name + "=" + new_value + eol;
    result.append(data, insert_at, std::string::npos);
  } else {
    result = data;
    if (!result.empty() && result.back() != '\n') result += eol;
    if (!result.empty() && last_kind != LineKind::kBlank) result += eol;
    result += "[" + section_line + "]" + eol + key_name + "=" + new_value + eol;
  }
  Store(path_, result);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(const std::string& section) {
  std::string data;
  if (ReadWholeFile(path_, &data) == ReadResult::kUnreadable) throw TIniWriteError(path_);
  // Byte ranges to drop: each block of the section from its header to the next header, except
  // the blank lines and comments just above that next header, which belong to it.
  std::vector<std::pair<size_t, size_t>> drops;
  bool inside = false;
  size_t block_begin = 0;
  size_t keep_from = 0;  // start of the current run of blank and comment lines
  bool in_run = false;
  ForEachLine(data, [&](const IniLine& line) {
    if (line.kind == LineKind::kHeader) {
      if (inside) drops.emplace_back(block_begin, in_run ? keep_from : line.begin);
      inside = SameName(line.name, section);
      block_begin = line.begin;
      in_run = false;
    } else if (line.kind == LineKind::kBlank || line.kind == LineKind::kComment) {
      if (!in_run) keep_from = line.begin;
      in_run = true;
    } else {
      in_run = false;
    }
    return true;
  });
  if (inside) drops.emplace_back(block_begin, data.size());
  if (drops.empty()) return;

  std::string result;
  result.reserve(data.size());
  size_t pos = 0;
  for (const auto& [begin, end] : drops) {
    result.append(data, pos, begin - pos);
    pos = end;
  }
  result.append(data, pos, std::string::npos);
  Store(path_, result);
}

}  // namespace tevra
