// The forms in which documents write a character beyond ASCII: UTF-8, a Windows-1252 byte, an
// HTML named entity and decimal or hexadecimal character references. Used by the matcher to
// seek a keyword in every form and to decode what a reader sees.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tevra {

// The longest character reference decoded: "&" with up to 10 name or "#x" and 8 digit
// characters, and ";".
constexpr size_t kMaxCharRefLength = 12;

// Code point of a Windows-1252 byte; 0 for the five bytes without a character. Bytes below
// 0x80 are themselves.
char32_t Windows1252CodePoint(unsigned char byte);
// The Windows-1252 byte of a code point beyond ASCII, 0 when the code page has none.
unsigned char Windows1252Byte(char32_t cp);

// Code point of an HTML named entity (the name without "&" and ";", exact case), 0 when HTML
// has no such entity.
char32_t NamedEntityCodePoint(std::string_view name);
// The name of a code point's entity, empty when HTML has none.
std::string_view EntityName(char32_t cp);

// Upper case of a letter: a-z and the letters of Latin-1, Latin Extended-A, Greek and Cyrillic
// that have a one-to-one upper case; every other code point is itself.
char32_t FoldCase(char32_t cp);
// The lower-case partner of an upper-case letter FoldCase gives, or the code point itself.
char32_t LowerCase(char32_t cp);

// Decodes the UTF-8 sequence at `p` (shortest form, no surrogates, at most U+10FFFF): its
// length, 0 when `p` holds none within `avail` bytes.
size_t DecodeUtf8(const unsigned char* p, size_t avail, char32_t& cp);
// Writes the UTF-8 form of `cp` (at most 4 bytes); returns its length.
size_t EncodeUtf8(char32_t cp, unsigned char* out);

// Decodes the character reference at `p` ("&eacute;", "&#233;", "&#xE9;" or "&#XE9;", the
// semicolon required, at most 8 digits with leading zeros): its length, 0 when `p` holds none.
// References 128 to 159 mean the Windows-1252 characters of those bytes, as browsers read them.
size_t DecodeCharRef(const unsigned char* p, size_t avail, char32_t& cp);

// Whether a file name's extension marks an HTML document (htm, html, shtml, xhtml and the
// like, without regard to case).
bool IsHtmlFileName(const std::string& path);

}  // namespace tevra
