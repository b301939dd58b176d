// Shared by the fuzz targets: a property check that stops the run with the failing text, the
// input cut into fields, and a file in memory holding a text.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)

namespace tevra::fuzz {

// The input cut at each byte 0x01 into at least `count` fields (missing ones empty).
inline std::vector<std::string> Fields(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0x01) {
      fields.emplace_back();
    } else {
      fields.back() += static_cast<char>(data[i]);
    }
  }
  while (fields.size() < count) fields.emplace_back();
  return fields;
}

// A descriptor of an anonymous file holding `content`, positioned at its start.
inline int MemoryFile(const std::string& content) {
  const int fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
  FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
  return fd;
}

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// An attribute value of generated HTML read back: the four entities the writers use decoded.
inline std::string Unescape(const std::string& attribute) {
  std::string out;
  for (size_t i = 0; i < attribute.size(); ++i) {
    bool done = false;
    for (const auto& [entity, c] : {std::pair<const char*, char>{"&amp;", '&'},
                                    {"&lt;", '<'},
                                    {"&gt;", '>'},
                                    {"&quot;", '"'}}) {
      const std::string e = entity;
      if (attribute.compare(i, e.size(), e) == 0) {
        out += c;
        i += e.size() - 1;
        done = true;
        break;
      }
    }
    if (!done) out += attribute[i];
  }
  return out;
}

}  // namespace tevra::fuzz
