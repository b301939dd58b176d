#include "search/result_order.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Copies `count` bytes with A-Z made small; false when one of them is beyond ASCII.
bool FoldAscii(const char* from, size_t count, char* to) {
  size_t i = 0;
  unsigned char high = 0;
#if defined(__SSE2__)
  __m128i highs = _mm_setzero_si128();
  const __m128i shift = _mm_set1_epi8(static_cast<char>(128 - 'A'));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i bit = _mm_set1_epi8(0x20);
  for (; i + 16 <= count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    highs = _mm_or_si128(highs, v);
    const __m128i capital = _mm_cmplt_epi8(_mm_add_epi8(v, shift), limit);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_or_si128(v, _mm_and_si128(capital, bit)));
  }
  high = _mm_movemask_epi8(highs) != 0 ? 0x80 : 0;
#endif
  for (; i < count; ++i) {
    const auto b = static_cast<unsigned char>(from[i]);
    high |= b;
    to[i] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 'a' - 'A' : b);
  }
  return (high & 0x80) == 0;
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
  const size_t n = lines.size();
  // The lines' common beginning up to its last "/" (the folder searched, as a rule) is left
  // out of the keys: "/" ends a character in any line.
  size_t common = n > 0 ? lines[0].size() : 0;
  size_t total = 0;
  for (const std::string& line : lines) {
    const size_t m = std::min(common, line.size());
    common = static_cast<size_t>(
        std::mismatch(line.data(), line.data() + m, lines[0].data()).first - line.data());
    total += line.size();
  }
  while (common > 0 && lines[0][common - 1] != '/') --common;
  total -= common * n;
  // The keys of all lines in one buffer. A line in ASCII is folded as it is copied; only the
  // others take the longer way.
  std::string keys;
  keys.reserve(total + total / 8);
  std::vector<size_t> key_start(n + 1);
  for (size_t i = 0; i < n; ++i) {
    key_start[i] = keys.size();
    const std::string_view line = std::string_view(lines[i]).substr(common);
    keys.resize(key_start[i] + line.size());
    const bool ascii = FoldAscii(line.data(), line.size(), keys.data() + key_start[i]);
    if (!ascii) {
      keys.resize(key_start[i]);
      AppendResultKey(keys, line);
    }
  }
  key_start[n] = keys.size();
  const std::string_view all(keys);
  const auto key = [&](size_t i) {
    return all.substr(key_start[i], key_start[i + 1] - key_start[i]);
  };

  // Compared as bytes, keys give the order; equal keys go by the lines' own bytes, then by
  // their places. A key is its folder's part up to its last "/" and a name without one, so the
  // order is that of a tree of folders: within a folder its names and its subfolders (each
  // with its "/") are ordered among themselves, and each subfolder's lines follow one another
  // where it stands. No key holds a "/" that is not one of the line, and no two subfolders
  // of a folder have the same key, so only the short parts of the keys are ever compared.
  struct TNode {
    std::string_view name;           // the folder's last part with its "/"
    std::vector<uint32_t> children;  // subfolders
    std::vector<uint32_t> leaves;    // lines whose folder this is
  };
  std::vector<TNode> nodes(1);  // 0: the folder of lines without a "/"
  std::unordered_map<std::string_view, uint32_t> node_of;
  const auto node_for = [&](std::string_view folder) {
    // The folder and the ancestors not met yet are added, the deepest first.
    std::vector<std::string_view> missing;
    uint32_t found = 0;
    while (!folder.empty()) {
      const auto it = node_of.find(folder);
      if (it != node_of.end()) {
        found = it->second;
        break;
      }
      missing.push_back(folder);
      const size_t slash =
          folder.size() >= 2 ? folder.rfind('/', folder.size() - 2) : std::string_view::npos;
      folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash + 1);
    }
    for (auto m = missing.rbegin(); m != missing.rend(); ++m) {
      const auto id = static_cast<uint32_t>(nodes.size());
      TNode child;
      child.name = m->substr(folder.size());
      nodes.push_back(std::move(child));
      nodes[found].children.push_back(id);
      node_of.emplace(*m, id);
      found = id;
      folder = *m;
    }
    return found;
  };
  std::string_view last_folder;
  uint32_t last_node = 0;
  for (size_t i = 0; i < n; ++i) {
    const std::string_view k = key(i);
    const size_t slash = k.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : k.substr(0, slash + 1);
    if (i == 0 || folder != last_folder) {
      last_node = node_for(folder);
      last_folder = folder;
    }
    nodes[last_node].leaves.push_back(static_cast<uint32_t>(i));
  }

  // Each folder's names and subfolders in order, its subfolders' lines in their places.
  struct TItem {
    std::string_view text;  // a line's name, or a subfolder's part with its "/"
    uint32_t id;            // the line, or the subfolder's node
    bool leaf;
  };
  const auto item_less = [&](const TItem& x, const TItem& y) {
    const int c = x.text.compare(y.text);
    if (c != 0 || !x.leaf || !y.leaf) return c < 0;
    const int bytes = lines[x.id].compare(lines[y.id]);
    return bytes != 0 ? bytes < 0 : x.id < y.id;
  };
  std::vector<size_t> indexes;
  indexes.reserve(n);
  struct TLevel {
    std::vector<TItem> items;
    size_t next = 0;
  };
  std::vector<TLevel> stack;
  const auto enter = [&](uint32_t id) {
    TLevel level;
    const TNode& node = nodes[id];
    level.items.reserve(node.leaves.size() + node.children.size());
    for (const uint32_t line : node.leaves) {
      const std::string_view k = key(line);
      const size_t slash = k.rfind('/');
      level.items.push_back(
          {slash == std::string_view::npos ? k : k.substr(slash + 1), line, true});
    }
    for (const uint32_t child : node.children)
      level.items.push_back({nodes[child].name, child, false});
    std::sort(level.items.begin(), level.items.end(), item_less);
    stack.push_back(std::move(level));
  };
  enter(0);
  while (!stack.empty()) {
    TLevel& level = stack.back();
    if (level.next == level.items.size()) {
      stack.pop_back();
      continue;
    }
    const TItem item = level.items[level.next++];
    if (item.leaf) {
      indexes.push_back(item.id);
    } else {
      enter(item.id);  // invalidates level
    }
  }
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
