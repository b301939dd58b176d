// The toolkit-free work of one link click: the two settings reads (web browser, helper of the
// extension, both from the file at every click) and the address rules, on settings files with
// short and long helper tables; and splitting a directory button's command line.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "browser/link_rules.h"
#include "core/command_line.h"
#include "core/ini_file.h"
#include "lists/helper_table.h"

namespace {

namespace fs = std::filesystem;

class SettingsFile {
 public:
  explicit SettingsFile(int helper_keys) {
    std::string pattern = (fs::temp_directory_path() / "tevra_links_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    path_ = (dir_ / "TEVRA.INI").string();
    std::ofstream out(path_, std::ios::binary);
    out << "[Windows]\r\nTop=110\r\nLeft=137\r\nHeight=458\r\nWidth=622\r\n";
    out << "[StartUp]\r\nLoadHome=1\r\nHomePage=%exedir%docs/index.htm\r\n";
    out << "[WebBrowser]\r\nProgram=(Default App.)\r\n";
    out << "[Helpers]\r\n";
    for (int i = 0; i < helper_keys; ++i) out << "ext" << i << "=/usr/bin/viewer" << i << "\r\n";
    out << "pdf=(Default App.)\r\n";
  }
  ~SettingsFile() { fs::remove_all(dir_); }
  const std::string& path() const { return path_; }

 private:
  fs::path dir_;
  std::string path_;
};

// A click on "guide.pdf": the address rules and both settings reads (a web link reads the
// browser, any other link the helper; both together bound the cost of a click).
void BM_LinkClickSettingsAndRules(benchmark::State& state) {
  const SettingsFile settings(static_cast<int>(state.range(0)));
  const std::string url = "../manuals/guide.pdf";
  for (auto _ : state) {
    const bool web = tevra::IsWebLink(url);
    const std::string browser =
        tevra::TIniFile(settings.path()).ReadString("WebBrowser", "Program", "");
    const std::string helper = tevra::LookupHelper(settings.path(), tevra::LinkExtension(url));
    const tevra::TProgramLink link = tevra::SplitProgramLink(url);
    benchmark::DoNotOptimize(web);
    benchmark::DoNotOptimize(browser);
    benchmark::DoNotOptimize(helper);
    benchmark::DoNotOptimize(link);
  }
}
BENCHMARK(BM_LinkClickSettingsAndRules)->Arg(5)->Arg(200)->Arg(5000);

void BM_SplitCommandLine(benchmark::State& state) {
  const std::string line =
      "/opt/tools/run --title=\"Monthly report\" 'a b c' plain\\ word \"$HOME\" -x -y -z";
  for (auto _ : state) benchmark::DoNotOptimize(tevra::SplitCommandLine(line));
}
BENCHMARK(BM_SplitCommandLine);

}  // namespace

BENCHMARK_MAIN();
