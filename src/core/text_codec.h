// Decoding of document bytes for display: the declared charset (<meta charset> or
// http-equiv Content-Type), else UTF-8 when the bytes are valid UTF-8, else Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace tevra {

// Quick on ASCII text, which most documents and file names are.
bool IsValidUtf8(std::string_view bytes);
// Length of the UTF-8 sequence that `lead` begins; 0 for a byte that cannot begin one.
size_t Utf8SequenceLength(unsigned char lead);
// Windows-1252 bytes to UTF-8.
std::string Windows1252ToUtf8(std::string_view bytes);
// The charset a document declares in its first 4096 bytes, lower-cased; empty when none.
std::string DeclaredCharset(std::string_view bytes);
// Decodes a document (or a piece of one) to UTF-8 by the rules above. `charset_hint` is the
// declared charset of the whole document when the bytes are only a piece of it.
std::string DecodeToUtf8(std::string_view bytes, const std::string& charset_hint = {});

}  // namespace tevra
