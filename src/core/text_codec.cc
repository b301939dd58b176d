/*
 * Turns the raw bytes of a document into UTF-8. DecodeToUtf8 takes the caller's charset or,
 * without one, the name DeclaredCharset finds in a meta tag, and from it picks between repairing
 * broken UTF-8, converting from Windows-1252 and copying the bytes unchanged. SequenceAt holds the
 * rules of well-formed UTF-8 and serves both the check and the repair. The functions keep no state
 * between calls, and malformed input gives replaced or converted text instead of an error.
 */
#include "core/text_codec.h"

#include <cstdint>
#include <cstring>

namespace tevra {

namespace {

// Only this many leading bytes are searched for a meta tag, which bounds the work on a large
// document.
constexpr size_t kCharsetWindow = 4096;

// Code points of bytes 0x80 to 0x9F; the five unassigned bytes keep their C1 code point.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one to four bytes by the size of cp: 0x20AC falls in the three-byte range and gives E2 82
// AC. The caller must pass a valid code point, as surrogates and values above 0x10FFFF are not
// refused here.
void AppendCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of the well-formed UTF-8 sequence at `i`, or 0 when it is not one. `*valid_prefix` gets
// how many bytes of it are a correct beginning (at least 1), so that a broken sequence is
// replaced by one U+FFFD and decoding resumes at the first byte that did not fit.
size_t SequenceAt(std::string_view bytes, size_t i, size_t* valid_prefix) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  *valid_prefix = 1;
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  for (size_t k = 1; k < length; ++k) {
    // A sequence cut off by the end keeps the prefix counted so far: F0 9F 98 at the end gives 3,
    // hence one U+FFFD.
    if (i + k >= bytes.size()) return 0;
    const auto c = static_cast<unsigned char>(bytes[i + k]);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    // The byte that does not fit stays outside the prefix: E2 82 41 gives 2, and the "A" is
    // decoded next.
    if (c < lo || c > hi) return 0;
    *valid_prefix = k + 1;
  }
  return length;
}

std::string ReplaceInvalidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t prefix = 0;
    const size_t length = SequenceAt(bytes, i, &prefix);
    if (length > 0) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      // The prefix is at least 1, so the loop moves on even at a stray byte.
      i += prefix;
    }
  }
  return out;
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text is lowered, so word must be given in lower case.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    if (LowerAscii(text[at + k]) != word[k]) return false;
  }
  return true;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool IsCharsetChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == ':';
}

// The charset named inside one meta tag, either as its own attribute or inside the content
// attribute ("text/html; charset=..."); empty when the tag names none.
std::string CharsetInTag(std::string_view tag) {
  for (size_t at = 0; at < tag.size(); ++at) {
    if (!StartsWithNoCase(tag, at, "charset")) continue;
    size_t k = at + 7;
    while (k < tag.size() && IsSpace(tag[k])) ++k;
    // A mention of the word without "=" is passed over and the search goes on within the tag.
    if (k >= tag.size() || tag[k] != '=') continue;
    ++k;
    while (k < tag.size() && (IsSpace(tag[k]) || tag[k] == '"' || tag[k] == '\'')) ++k;
    // Collecting stops at the first character no label holds, such as the closing quote:
    // charset="UTF-8" gives "utf-8".
    std::string name;
    while (k < tag.size() && IsCharsetChar(tag[k])) name.push_back(LowerAscii(tag[k++]));
    if (!name.empty()) return name;
  }
  return {};
}

bool IsUtf8Name(const std::string& charset) {
  return charset == "utf-8" || charset == "utf8" || charset == "unicode-1-1-utf-8";
}

// Labels that browsers read as Windows-1252, a superset of Latin-1 and ASCII.
bool IsWindows1252Name(const std::string& charset) {
  static constexpr std::string_view kNames[] = {
      "windows-1252", "cp1252", "x-cp1252",   "iso-8859-1",  "iso8859-1",
      "iso_8859-1",   "latin1", "l1",         "us-ascii",    "ascii",
      "cp819",        "ibm819", "iso-ir-100", "csisolatin1",
  };
  for (std::string_view name : kNames) {
    if (charset == name) return true;
  }
  return false;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  // Skips plain ASCII eight bytes at a time. The first block with a high bit set ends this, and i
  // then stands at the block's start, which is a character boundary because all bytes before it
  // are ASCII.
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < bytes.size()) {
    size_t prefix = 0;
    const size_t length = SequenceAt(bytes, i, &prefix);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Judges the lead byte alone: a continuation byte, C0, C1 or anything above F4 gives 0. A length
// above 1 does not tell whether the bytes that follow exist or fit.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  // A guess with a quarter to spare; a byte may become up to three, and the string then grows by
  // itself.
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else if (b < 0xA0) {
      AppendCodePoint(out, kWindows1252High[b - 0x80]);
    } else {
      // From 0xA0 up the byte value is the code point: E9 becomes C3 A9.
      AppendCodePoint(out, b);
    }
  }
  return out;
}

std::string DeclaredCharset(std::string_view bytes) {
  const std::string_view window = bytes.substr(0, kCharsetWindow);
  for (size_t at = window.find('<'); at != std::string_view::npos; at = window.find('<', at + 1)) {
    if (!StartsWithNoCase(window, at + 1, "meta")) continue;
    const size_t after = at + 5;
    if (after < window.size() && !IsSpace(window[after]) && window[after] != '/' &&
        window[after] != '>') {
      continue;  // <metadata> and the like
    }
    size_t end = window.find('>', after);
    // A tag still open at the window's end is read as far as the window goes.
    if (end == std::string_view::npos) end = window.size();
    std::string charset = CharsetInTag(window.substr(after, end - after));
    if (!charset.empty()) return charset;
  }
  return {};
}

// A hint that is not empty wins over the document's own declaration. It is matched in lower case
// but otherwise exactly.
std::string DecodeToUtf8(std::string_view bytes, const std::string& charset_hint) {
  std::string charset;
  for (char c : charset_hint.empty() ? DeclaredCharset(bytes) : charset_hint) {
    charset.push_back(LowerAscii(c));
  }
  if (IsUtf8Name(charset)) return ReplaceInvalidUtf8(bytes);
  // Reached with no name or an unknown one as well: bytes that are valid UTF-8 then pass through
  // unchanged, and others are read as Windows-1252, where each byte has a code point. A declared
  // Windows-1252 name is followed even when the bytes would be valid UTF-8.
  if (IsWindows1252Name(charset) || !IsValidUtf8(bytes)) return Windows1252ToUtf8(bytes);
  return std::string(bytes);
}

}  // namespace tevra
