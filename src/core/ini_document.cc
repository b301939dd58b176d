#include "core/ini_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/atomic_file.h"
#include "core/read_fault.h"
#include "core/routines.h"
#include "core/write_fault.h"

namespace tevra {

namespace {

constexpr size_t kMaxValueBytes = 1023;

enum class LineKind { kBlank, kComment, kHeader, kKey, kOther };

// One line of the text, classified. Offsets are into the text's bytes.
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

IniLine ClassifyLine(std::string_view data, size_t pos) {
  IniLine line;
  line.begin = pos;
  const size_t newline = data.find('\n', pos);
  size_t end = newline == std::string_view::npos ? data.size() : newline;
  line.terminated = newline != std::string_view::npos;
  line.next = line.terminated ? newline + 1 : data.size();
  if (line.terminated && end > pos && data[end - 1] == '\r') --end;
  const std::string_view text = data.substr(pos, end - pos);
  size_t lead = 0;
  while (lead < text.size() && (text[lead] == ' ' || text[lead] == '\t')) ++lead;
  const std::string_view body = text.substr(lead);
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
        size_t value_begin = pos + lead + equals + 1;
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
  return line;
}

// Walks the lines of `data`; `visit` returns false to stop early.
template <typename Visit>
void ForEachLine(std::string_view data, Visit visit) {
  size_t pos = 0;
  while (pos < data.size()) {
    const IniLine line = ClassifyLine(data, pos);
    if (!visit(line)) return;
    pos = line.next;
  }
}

std::vector<IniLine> AllLines(std::string_view data) {
  std::vector<IniLine> lines;
  ForEachLine(data, [&lines](const IniLine& line) {
    lines.push_back(line);
    return true;
  });
  return lines;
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

std::string CutValue(std::string_view value) {
  return CutUtf8(std::string(value.substr(0, kMaxValueBytes + 3)), kMaxValueBytes);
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

// A line break inside a value would end the line early and turn the rest into lines of its own
// (a section header, other keys), so it is written as a blank.
std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

std::string LineEndingOf(std::string_view data) {
  const size_t newline = data.find('\n');
  if (newline != std::string_view::npos) {
    return newline > 0 && data[newline - 1] == '\r' ? "\r\n" : "\n";
  }
  // A text of one line that ends in a carriage return becomes CR LF once it is terminated.
  return !data.empty() && data.back() == '\r' ? "\r\n" : "\n";
}

// What ends the text's unterminated last line: a carriage return there is half of CR LF.
std::string TerminatorAfter(std::string_view data, const std::string& eol) {
  return !data.empty() && data.back() == '\r' ? "\n" : eol;
}

// Why a key name would not read back as itself; empty when it would.
std::string KeyNameFault(const std::string& key) {
  if (key.find_first_of("\r\n") != std::string::npos) return "a key name cannot hold a line break";
  const std::string_view name = Trim(key);
  if (name.empty()) return "a key name cannot be empty";
  if (name.front() == ';' || name.front() == '[')
    return "a key name cannot begin with \";\" or \"[\"";
  if (name.find('=') != std::string_view::npos) return "a key name cannot hold \"=\"";
  return {};
}

// Appends a new section at the end of `text`, separated from what is above by one blank line
// (blank lines that ended the text make way for it, so none pile up).
void AppendSection(std::string& text, const std::string& section, const TIniRows& rows) {
  const std::string eol = LineEndingOf(text);
  size_t content_end = 0;  // just after the last line that is not blank
  ForEachLine(text, [&content_end](const IniLine& line) {
    if (line.kind != LineKind::kBlank) content_end = line.next;
    return true;
  });
  text.resize(content_end);
  if (!text.empty() && text.back() != '\n') text += TerminatorAfter(text, eol);
  if (!text.empty()) text += eol;
  text += "[" + OneLine(section) + "]" + eol;
  for (const auto& [key, value] : rows) text += key + "=" + OneLine(value) + eol;
}

// Which lines belong to the blocks of `section` and go when it is erased: each block from its
// header on, except the comments and blank lines just above the next header. A blank line that
// separated the section from its neighbours goes with it.
std::vector<bool> SectionLines(const std::vector<IniLine>& lines, const std::string& section,
                               bool keep_first_block) {
  std::vector<bool> drop(lines.size(), false);
  bool first = true;
  for (size_t h = 0; h < lines.size(); ++h) {
    if (lines[h].kind != LineKind::kHeader || !SameName(lines[h].name, section)) continue;
    size_t next = h + 1;
    while (next < lines.size() && lines[next].kind != LineKind::kHeader) ++next;
    size_t end = next;
    if (next < lines.size()) {
      while (end > h + 1 &&
             (lines[end - 1].kind == LineKind::kBlank || lines[end - 1].kind == LineKind::kComment))
        --end;
    }
    if (!(first && keep_first_block)) {
      for (size_t i = h; i < end; ++i) drop[i] = true;
      if (end == lines.size()) {
        for (size_t i = h; i > 0 && lines[i - 1].kind == LineKind::kBlank && !drop[i - 1]; --i)
          drop[i - 1] = true;
      } else if (h == 0 || lines[h - 1].kind == LineKind::kBlank) {
        for (size_t i = end; i < next && lines[i].kind == LineKind::kBlank; ++i) drop[i] = true;
      }
    }
    first = false;
    h = next - 1;
  }
  return drop;
}

std::string Without(std::string_view data, const std::vector<IniLine>& lines,
                    const std::vector<bool>& drop) {
  std::string result;
  result.reserve(data.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!drop[i]) result.append(data.substr(lines[i].begin, lines[i].next - lines[i].begin));
  }
  return result;
}

enum class ReadResult { kRead, kMissing, kUnreadable };

// Reads a regular file whole; anything else (a directory, a pipe, a device) counts as missing so
// that a read can never block.
ReadResult ReadWholeFile(const std::string& path, std::string* data, int* error) {
  data->clear();
  const int fd = OpenForReading(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kUnreadable;
  }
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
      *error = errno;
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

}  // namespace

TIniWriteError::TIniWriteError(const std::string& path, const std::string& reason)
    : std::runtime_error("Unable to write to " + path + (reason.empty() ? "" : ": " + reason)) {}

TIniDocument TIniDocument::Load(const std::string& path) {
  TIniDocument doc;
  doc.path_ = path;
  int error = 0;
  switch (ReadWholeFile(path, &doc.text_, &error)) {
    case ReadResult::kRead:
      doc.exists_ = true;
      break;
    case ReadResult::kMissing:
      break;
    case ReadResult::kUnreadable:
      doc.read_error_ = error != 0 ? error : EIO;
      break;
  }
  doc.committed_ = doc.text_;
  return doc;
}

TIniDocument TIniDocument::FromText(std::string text, std::string path) {
  TIniDocument doc;
  doc.path_ = std::move(path);
  doc.text_ = std::move(text);
  doc.exists_ = true;
  return doc;
}

std::string TIniDocument::ReadString(const std::string& section, const std::string& key,
                                     const std::string& default_value) const {
  std::string_view value;
  if (!FindValue(text_, section, key, &value)) return default_value;
  return CutValue(value);
}

long long TIniDocument::ReadInteger(const std::string& section, const std::string& key,
                                    long long default_value) const {
  const std::string text = ReadString(section, key, std::string());
  long long value = 0;
  return ParseInteger(text, &value) ? value : default_value;
}

bool TIniDocument::ReadBool(const std::string& section, const std::string& key,
                            bool default_value) const {
  return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

bool TIniDocument::SectionExists(const std::string& section) const {
  bool found = false;
  ForEachLine(text_, [&](const IniLine& line) {
    found = line.kind == LineKind::kHeader && SameName(line.name, section);
    return !found;
  });
  return found;
}

bool TIniDocument::ValueExists(const std::string& section, const std::string& key) const {
  std::string_view value;
  return FindValue(text_, section, key, &value);
}

std::vector<std::string> TIniDocument::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  for (auto& row : ReadRows(section)) keys.push_back(std::move(row.first));
  return keys;
}

TIniRows TIniDocument::ReadRows(const std::string& section) const {
  TIniRows rows;
  std::unordered_set<std::string> seen;
  bool inside = false;
  ForEachLine(text_, [&](const IniLine& line) {
    if (line.kind == LineKind::kHeader) {
      inside = SameName(line.name, section);
    } else if (inside && line.kind == LineKind::kKey) {
      std::string name(line.name);
      if (seen.insert(LowerCase(name)).second) rows.emplace_back(name, CutValue(line.value));
    }
    return true;
  });
  return rows;
}

void TIniDocument::CheckKeyName(const std::string& key) const {
  if (const std::string fault = KeyNameFault(key); !fault.empty())
    throw TIniWriteError(path_, fault + " (" + OneLine(key) + ")");
}

void TIniDocument::WriteString(const std::string& section, const std::string& key,
                               const std::string& value) {
  CheckKeyName(key);
  const std::string eol = LineEndingOf(text_);
  const std::string section_line = OneLine(section);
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
  ForEachLine(text_, [&](const IniLine& line) {
    if (line.kind == LineKind::kHeader) {
      inside = SameName(line.name, section_line);
      in_first_block = inside && !section_seen;
      if (inside) section_seen = true;
    } else if (inside && line.kind == LineKind::kKey && SameName(line.name, key)) {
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

  if (found) {
    text_.replace(value_begin, value_end - value_begin, new_value);
  } else if (section_seen) {
    std::string line = key + "=" + new_value + eol;
    if (insert_after_unterminated)
      line = TerminatorAfter(std::string_view(text_).substr(0, insert_at), eol) + line;
    text_.insert(insert_at, line);
  } else {
    AppendSection(text_, section, {{key, value}});
  }
}

void TIniDocument::WriteInteger(const std::string& section, const std::string& key,
                                long long value) {
  WriteString(section, key, std::to_string(value));
}

void TIniDocument::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniDocument::EraseSection(const std::string& section) {
  const std::vector<IniLine> lines = AllLines(text_);
  text_ = Without(text_, lines, SectionLines(lines, section, false));
}

void TIniDocument::ReplaceSection(const std::string& section, const TIniRows& rows) {
  for (const auto& row : rows) CheckKeyName(row.first);
  // One row per key, where it first came, holding the value it was given last.
  TIniRows unique;
  std::unordered_map<std::string, size_t> index;
  for (const auto& [key, value] : rows) {
    const auto [it, added] = index.emplace(LowerCase(key), unique.size());
    if (added)
      unique.emplace_back(key, value);
    else
      unique[it->second].second = value;
  }
  if (unique.empty()) {
    EraseSection(section);
    return;
  }
  if (!SectionExists(section)) {
    AppendSection(text_, section, unique);
    return;
  }

  const std::vector<IniLine> lines = AllLines(text_);
  std::vector<bool> drop = SectionLines(lines, section, true);
  // The first block keeps its header, comments and other lines; its key lines make way for the
  // rows, which go where the first key line stood (after the block's last line when it had none).
  size_t header = 0;
  while (lines[header].kind != LineKind::kHeader || !SameName(lines[header].name, section))
    ++header;
  size_t insert_before = lines.size();
  size_t after_last = header;
  for (size_t i = header + 1; i < lines.size() && lines[i].kind != LineKind::kHeader; ++i) {
    if (lines[i].kind == LineKind::kKey) {
      if (insert_before == lines.size()) insert_before = i;
      drop[i] = true;
    } else if (lines[i].kind == LineKind::kOther) {
      after_last = i;
    }
  }
  if (insert_before == lines.size()) insert_before = after_last + 1;

  const std::string eol = LineEndingOf(text_);
  std::string block;
  for (const auto& [key, value] : unique) block += key + "=" + OneLine(value) + eol;
  std::string result;
  result.reserve(text_.size() + block.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == insert_before) result += block;
    if (drop[i]) continue;
    result.append(text_, lines[i].begin, lines[i].next - lines[i].begin);
    if (!lines[i].terminated && i + 1 == insert_before) result += TerminatorAfter(result, eol);
  }
  if (insert_before >= lines.size()) result += block;
  text_ = std::move(result);
}

void TIniDocument::Commit() {
  if (!Modified()) return;
  if (path_.empty()) throw std::logic_error("a settings document without a file was committed");
  // An unreadable file must not be replaced by one that holds only the new keys.
  if (read_error_ != 0) throw TIniWriteError(path_, std::strerror(read_error_));
  std::string error;
  const std::string& text = text_;
  const std::string& path = path_;
  if (!WriteFileAtomically(
          path_, [&text, &path](int fd) { return WriteAllBytes(fd, text, path); }, &error))
    throw TIniWriteError(path_, error);
  committed_ = text_;
  exists_ = true;
}

}  // namespace tevra
