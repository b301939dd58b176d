// Text decoding: every decoder gives valid UTF-8, a valid UTF-8 text decodes to itself, and the
// validity test agrees with a plain decoder written from the standard's rules.
#include "core/text_codec.h"
#include "fuzz_check.h"

namespace {

// Walks the text one sequence at a time: the lead byte gives the length n and min, the smallest
// code that needs n bytes. Comparing with min rejects overlong forms: C0 80 gives code 0, below
// 0x80.
bool ReferenceValid(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned min;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      n = 2, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      n = 3, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      n = 4, min = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid; returning here also keeps the loop
    // below inside the string.
    if (i + n > s.size()) return false;
    // Keeps the payload bits of the lead byte: for n = 3 the mask is 0xFF >> 4 = 0x0F.
    unsigned code = b & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = (code << 6) | (c & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tevra;
  const std::string text = fuzz::Text(data, size);
  const bool valid = IsValidUtf8(text);
  FUZZ_CHECK(valid == ReferenceValid(text));
  const std::string latin = Windows1252ToUtf8(text);
  FUZZ_CHECK(IsValidUtf8(latin));
  for (const char* hint : {"", "utf-8", "windows-1252", "iso-8859-1", "x-unknown"}) {
    const std::string decoded = DecodeToUtf8(text, hint);
    FUZZ_CHECK(IsValidUtf8(decoded));
  }
  // A text that declares a charset may be decoded by it, so it is left out of this check.
  if (valid && DeclaredCharset(text).empty()) FUZZ_CHECK(DecodeToUtf8(text) == text);
  return 0;
}
