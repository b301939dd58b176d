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

std::vector<size_t> ResultOrder(const std::vector<std::string>& lines) {
  // The keys lie one after the other; the first eight bytes of each are also held as a
  // number, so most comparisons take one step.
  struct TKey {
    uint64_t head;
    size_t start;
    size_t size;
    size_t index;
  };
  std::string keys;
  size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size();
  keys.reserve(bytes + bytes / 8);
  std::vector<TKey> order(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t start = keys.size();
    AppendResultKey(keys, lines[i]);
    order[i] = {0, start, keys.size() - start, i};
  }
  for (TKey& k : order) {
    for (size_t b = 0; b < 8; ++b) {
      const auto byte = static_cast<unsigned char>(b < k.size ? keys[k.start + b] : 0);
      k.head |= static_cast<uint64_t>(byte) << (8 * (7 - b));
    }
  }
  const std::string_view all(keys);
  std::sort(order.begin(), order.end(), [&](const TKey& x, const TKey& y) {
    if (x.head != y.head) return x.head < y.head;
    const int c = all.substr(x.start, x.size).compare(all.substr(y.start, y.size));
    return c != 0 ? c < 0 : lines[x.index] < lines[y.index];
  });
  std::vector<size_t> indexes;
  indexes.reserve(order.size());
  for (const TKey& k : order) indexes.push_back(k.index);
  return indexes;
}

void SortInResultOrder(std::vector<std::string>& lines) {
  const std::vector<size_t> order = ResultOrder(lines);
  std::vector<std::string> sorted;
  sorted.reserve(lines.size());
  for (const size_t i : order) sorted.push_back(std::move(lines[i]));
  lines = std::move(sorted);
}

}  // namespace tevra
