// read_floor: the least a search of a tree can cost. Lists the tree (links followed, hidden
// folders left out, the "*.htm"/"*.html" names the benchmark queries select) and reads every
// listed file once into a reused buffer on as many threads as there are processors, matching
// nothing. A search that reads every file cannot be much faster than this.
//
//   read_floor TREE [THREADS]
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: read_floor TREE [THREADS]\n");
    return 2;
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  int threads = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  if (argc > 2) threads = std::atoi(argv[2]);
  std::vector<std::string> files;
  List(argv[1], files);
  std::atomic<size_t> next{0};
  std::atomic<unsigned long long> total{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      std::vector<char> buffer(1 << 16);
      unsigned long long bytes = 0;
      for (size_t i = next++; i < files.size(); i = next++) {
        const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ssize_t got;
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) bytes += got;
        ::close(fd);
      }
      total += bytes;
    });
  }
  for (auto& t : pool) t.join();
  std::printf("%zu files, %llu bytes\n", files.size(), total.load());
  return 0;
}
