// What OK of the helpers and path-list dialogs costs: the table is rewritten key by key, each
// write an atomic replacement of the settings file, so the time grows with the number of rows.
// Also the reads the directory field and a search make of the path list.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lists/helper_table.h"
#include "search/path_list.h"

namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tevra_lists_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
  }
  ~TempDir() { fs::remove_all(dir_); }
  std::string File(const char* name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

void BM_WriteHelperTable(benchmark::State& state) {
  TempDir dir;
  const std::string ini = dir.File("TEVRA.INI");
  std::ofstream(ini) << "[Windows]\nTop=110\nLeft=137\n[TEVRA]\nDirectory=%exedir%docs/\n";
  tevra::THelperTable table;
  for (int i = 0; i < state.range(0); ++i)
    table.rows.push_back({"ext" + std::to_string(i), "/usr/bin/viewer" + std::to_string(i)});
  table.editor = "/usr/bin/gedit";
  table.web_browser = "(Default App.)";
  for (auto _ : state) tevra::WriteHelperTable(ini, table);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteHelperTable)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PathListReads(benchmark::State& state) {
  TempDir dir;
  const std::string ini = dir.File("TEVRA.INI");
  std::vector<tevra::TPathEntry> entries;
  for (int i = 0; i < state.range(0); ++i)
    entries.push_back({"Collection " + std::to_string(i), "%exedir%docs/" + std::to_string(i)});
  tevra::WritePathList(ini, entries);
  const std::string last = entries.back().description;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tevra::PathComboItems(ini));
    benchmark::DoNotOptimize(tevra::LookupPath(ini, last));
  }
}
BENCHMARK(BM_PathListReads)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
