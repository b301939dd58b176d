#include "search/result_order.h"

#include <algorithm>
#include <cstdint>

namespace tevra {
namespace {

// The small form of a letter; any other character as it is.
char32_t SmallForm(char32_t c) {
  const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
  // Ranges where each capital is followed by its small letter.
  const auto pair = [c](char32_t first, char32_t last, bool capital_even) {
    const bool capital = ((c & 1) == 0) == capital_even;
    return c >= first && c <= last && capital ? c + 1 : c;
  };
  if (c < 0x80) return in('A', 'Z') ? c + 0x20 : c;
  if (c < 0x100) {
    if (in(0xC0, 0xDE) && c != 0xD7) return c + 0x20;
    return c == 0xB5 ? 0x3BC : c;  // micro sign: Greek mu
  }
  if (c < 0x180) {
    if (c == 0x178) return 0xFF;
    if (c == 0x17F) return 's';
    if (in(0x100, 0x12F) || in(0x132, 0x137) || in(0x14A, 0x177)) return pair(0x100, 0x177, true);
    if (in(0x139, 0x148) || in(0x179, 0x17E)) return pair(0x139, 0x17E, false);
    return c;
  }
  if (c < 0x370) return c;
  if (c < 0x400) {
    if (c == 0x386) return 0x3AC;
    if (in(0x388, 0x38A)) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (in(0x38E, 0x38F)) return c + 0x3F;
    if (in(0x391, 0x3A1) || in(0x3A3, 0x3AB)) return c + 0x20;
    return c == 0x3C2 ? 0x3C3 : c;  // final sigma
  }
  if (c < 0x530) {
    if (in(0x400, 0x40F)) return c + 0x50;
    if (in(0x410, 0x42F)) return c + 0x20;
    if (in(0x460, 0x481) || in(0x48A, 0x4BF) || in(0x4D0, 0x52F)) return pair(0x460, 0x52F, true);
    if (c == 0x4C0) return 0x4CF;
    return pair(0x4C1, 0x4CE, false);
  }
  if (in(0x531, 0x556)) return c + 0x30;  // Armenian
  if (in(0x1E00, 0x1E95) || in(0x1EA0, 0x1EFF)) return pair(0x1E00, 0x1EFF, true);
  if (c == 0x1E9E) return 0xDF;             // capital sharp s
  if (in(0xFF21, 0xFF3A)) return c + 0x20;  // full-width Latin
  return c;
}

// Length of the valid UTF-8 character at `text[i]` and its code; 0 when the byte there does
// not begin one.
size_t DecodeAt(std::string_view text, size_t i, char32_t& c) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char b0 = byte(0);
  size_t length = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    c = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(k) & 0x3F);
  }
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  return length;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Byte that no UTF-8 text holds: put before a stray byte, it places it after every character.
constexpr char kStrayByte = static_cast<char>(0xFF);

}  // namespace

bool AppendResultKey(std::string& key, std::string_view text) {
  bool ascii = true;
  for (size_t i = 0; i < text.size();) {
    const char b = text[i];
    if (static_cast<unsigned char>(b) < 0x80) {
      key += b >= 'A' && b <= 'Z' ? static_cast<char>(b + 'a' - 'A') : b;
      ++i;
      continue;
    }
    ascii = false;
    char32_t c = 0;
    const size_t length = DecodeAt(text, i, c);
    if (length == 0) {
      key += kStrayByte;
      key += b;
      ++i;
      continue;
    }
    AppendUtf8(key, SmallForm(c));
    i += length;
  }
  return ascii;
}

bool ResultOrderLess(std::string_view a, std::string_view b) {
  std::string ka, kb;
  AppendResultKey(ka, a);
  AppendResultKey(kb, b);
  const int c = ka.compare(kb);
  return c != 0 ? c < 0 : a < b;
}

namespace {

// A byte string as it is compared: the key itself, or text in ASCII whose key is its bytes with
// capitals made small, folded as it is read.
struct TKeyText {
  const char* data;
  size_t size;
  bool fold;
  unsigned char At(size_t i) const {
    const auto b = static_cast<unsigned char>(data[i]);
    return fold && b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 'a' - 'A') : b;
  }
};

int CompareKeys(const TKeyText& x, const TKeyText& y) {
  const size_t n = std::min(x.size, y.size);
  // Bytes that are the same are the same folded: only where they differ are they folded.
  for (size_t i = 0; i < n; ++i) {
    i = static_cast<size_t>(std::mismatch(x.data + i, x.data + n, y.data + i).first - x.data);
    if (i == n) break;
    const unsigned char a = x.At(i), b = y.At(i);
    if (a != b) return a < b ? -1 : 1;
  }
  return x.size < y.size ? -1 : x.size > y.size ? 1 : 0;
}

}  // namespace

std::vector<size_t> ResultOrder(const std::vector<std::string>& lines) {
  const size_t n = lines.size();
  // The lines' common beginning up to its last "/" (the folder searched, as a rule) is left
  // out of the comparison: "/" ends a character in any line. Lines in ASCII are compared as
  // they are, folded as they are read; only the others get a key of their own. The first
  // eight bytes of each key are also held as a number, so most comparisons take one step.
  size_t common = n > 0 ? lines[0].size() : 0;
  for (size_t i = 1; i < n && common > 0; ++i) {
    const size_t m = std::min(common, lines[i].size());
    size_t k = 0;
    while (k < m && lines[i][k] == lines[0][k]) ++k;
    common = k;
  }
  while (common > 0 && lines[0][common - 1] != '/') --common;
  constexpr uint32_t kAscii = ~uint32_t{0};
  struct TKey {
    uint64_t head;
    uint32_t index;
    uint32_t key_size;  // kAscii: the line itself, folded as it is read
    size_t key_start;
  };
  std::string keys;
  std::vector<TKey> order(n);
  for (size_t i = 0; i < n; ++i) {
    const std::string_view rest = std::string_view(lines[i]).substr(common);
    const bool ascii = std::all_of(rest.begin(), rest.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    TKey& k = order[i];
    k = {0, static_cast<uint32_t>(i), kAscii, 0};
    if (!ascii) {
      k.key_start = keys.size();
      AppendResultKey(keys, rest);
      k.key_size = static_cast<uint32_t>(keys.size() - k.key_start);
    }
  }
  const auto text = [&](const TKey& k) {
    if (k.key_size != kAscii) return TKeyText{keys.data() + k.key_start, k.key_size, false};
    const std::string& line = lines[k.index];
    return TKeyText{line.data() + common, line.size() - common, true};
  };
  for (TKey& k : order) {
    const TKeyText t = text(k);
    for (size_t b = 0; b < 8; ++b) {
      k.head |= static_cast<uint64_t>(b < t.size ? t.At(b) : 0) << (8 * (7 - b));
    }
  }
  std::sort(order.begin(), order.end(), [&](const TKey& x, const TKey& y) {
    if (x.head != y.head) return x.head < y.head;
    const int c = CompareKeys(text(x), text(y));
    return c != 0 ? c < 0 : lines[x.index] < lines[y.index];
  });
  std::vector<size_t> indexes;
  indexes.reserve(n);
  for (const TKey& k : order) indexes.push_back(k.index);
  return indexes;
}

void SortInResultOrder(std::vector<std::string>& lines) {
  // The order is applied in place, cycle by cycle, so no line is copied.
  const std::vector<size_t> order = ResultOrder(lines);
  std::vector<bool> placed(lines.size());
  for (size_t start = 0; start < lines.size(); ++start) {
    if (placed[start]) continue;
    // Place k takes the line at order[k], along the cycle from `start`.
    std::string held = std::move(lines[start]);
    size_t k = start;
    while (true) {
      placed[k] = true;
      const size_t from = order[k];
      if (from == start) {
        lines[k] = std::move(held);
        break;
      }
      lines[k] = std::move(lines[from]);
      k = from;
    }
  }
}

}  // namespace tevra
