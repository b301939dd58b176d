// read_floor: the least a search of a tree can cost. Lists the tree (links followed, hidden
// folders left out, the "*.htm"/"*.html" names the benchmark queries select) and reads every
// listed file once into a reused buffer on as many threads as there are processors, matching
// nothing. A search that reads every file cannot be much faster than this. With KEYWORD, each
// file is read only until the keyword's bytes are found (as a search that lists the files holding
// a keyword stops at its first occurrence): the floor of a query with hits.
//
//   read_floor TREE [THREADS] [KEYWORD]
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Selected(const char* name) {
  const size_t n = std::strlen(name);
  const auto ends = [&](const char* tail) {
    const size_t t = std::strlen(tail);
    return n >= t && strcasecmp(name + n - t, tail) == 0;
  };
  return ends(".htm") || ends(".html");
}

void List(const std::string& dir, std::vector<std::string>& files) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> subdirs;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string path = dir + "/" + e->d_name;
    unsigned char type = e->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      subdirs.push_back(std::move(path));
    } else if (type == DT_REG && Selected(e->d_name)) {
      files.push_back(std::move(path));
    }
  }
  ::closedir(d);
  for (const std::string& s : subdirs) List(s, files);
}

// Whether `keyword` occurs in the `size` bytes at `data`: candidates by the C library's memchr for
// its first byte (as fast as reading them), each confirmed by memcmp.
bool Holds(const char* data, size_t size, const std::string& keyword) {
  const char* const end = data + size;
  for (const char* at = data; end - at >= static_cast<ptrdiff_t>(keyword.size()); ++at) {
    at = static_cast<const char*>(std::memchr(at, keyword[0], static_cast<size_t>(end - at)));
    if (at == nullptr || end - at < static_cast<ptrdiff_t>(keyword.size())) return false;
    if (std::memcmp(at, keyword.data(), keyword.size()) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: read_floor TREE [THREADS] [KEYWORD]\n");
    return 2;
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  int threads = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  if (argc > 2 && std::atoi(argv[2]) > 0) threads = std::atoi(argv[2]);
  const std::string keyword = argc > 3 ? argv[3] : "";
  std::vector<std::string> files;
  List(argv[1], files);
  std::atomic<size_t> next{0};
  std::atomic<unsigned long long> total{0};
  std::atomic<size_t> holding{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      // Room for the keyword's last bytes but one before each read, so an occurrence across two
      // reads is found.
      const size_t carry = keyword.empty() ? 0 : keyword.size() - 1;
      std::vector<char> buffer(carry + (1 << 16));
      unsigned long long bytes = 0;
      size_t found = 0;
      for (size_t i = next++; i < files.size(); i = next++) {
        const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        size_t kept = 0;
        ssize_t got;
        while ((got = ::read(fd, buffer.data() + kept, buffer.size() - kept)) > 0) {
          bytes += got;
          if (keyword.empty()) continue;
          const size_t have = kept + static_cast<size_t>(got);
          if (Holds(buffer.data(), have, keyword)) {
            ++found;
            break;
          }
          kept = std::min(carry, have);
          std::memmove(buffer.data(), buffer.data() + have - kept, kept);
        }
        ::close(fd);
      }
      total += bytes;
      holding += found;
    });
  }
  for (auto& t : pool) t.join();
  std::printf("%zu files, %llu bytes", files.size(), total.load());
  if (!keyword.empty()) std::printf(", %zu holding %s", holding.load(), keyword.c_str());
  std::printf("\n");
  return 0;
}
