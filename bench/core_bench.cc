// Settings reads at start-up, tag-stripping replacements and document decoding on large inputs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/ini_file.h"
#include "core/routines.h"
#include "core/text_codec.h"

namespace {

namespace fs = std::filesystem;

// A settings file of the usual shape: a few sections, a long helper table at the end.
class SettingsFile {
 public:
  explicit SettingsFile(int helper_keys) {
    std::string pattern = (fs::temp_directory_path() / "tevra_bench_XXXXXX").string();
    // mkdtemp overwrites the six X characters in the string's own buffer, so the pattern must be a
    // writable std::string that ends in them.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    path_ = (dir_ / "TEVRA.INI").string();
    std::ofstream out(path_, std::ios::binary);
    out << "[Windows]\r\nTop=110\r\nLeft=137\r\nHeight=458\r\nWidth=622\r\nWinState=0\r\n";
    out << "[HTMLViewer1]\r\nFontName=Times New Roman\r\nFontSize=12\r\n";
    out << "[TEVRA]\r\nHeading=TEVRA HyperText Information Retrieval System\r\n";
    out << "[Helpers]\r\n";
    // These rows come before [StartUp], so the key that BM_IniReadInteger asks for sits behind a
    // table that grows with the argument.
    for (int i = 0; i < helper_keys; ++i) out << "ext" << i << "=/usr/bin/viewer" << i << "\r\n";
    // 0x1E is 30, which differs from the default of 5 passed by the reading benchmark.
    out << "[StartUp]\r\nIdleSec=0x1E\r\n";
  }
  ~SettingsFile() { fs::remove_all(dir_); }
  const std::string& path() const { return path_; }

 private:
  fs::path dir_;
  std::string path_;
};

void BM_IniReadInteger(benchmark::State& state) {
  SettingsFile file(static_cast<int>(state.range(0)));
  const tevra::TIniFile ini(file.path());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ini.ReadInteger("startup", "idlesec", 5));
  }
  // Each read is charged with the whole file, so the rates for 10 and 1000 helper rows can be
  // compared per byte.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(file.path())));
}
BENCHMARK(BM_IniReadInteger)->Arg(10)->Arg(1000);

void BM_IniReadSection(benchmark::State& state) {
  SettingsFile file(static_cast<int>(state.range(0)));
  const tevra::TIniFile ini(file.path());
  for (auto _ : state) benchmark::DoNotOptimize(ini.ReadSection("Helpers"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IniReadSection)->Arg(10)->Arg(1000);

void BM_IniWriteString(benchmark::State& state) {
  SettingsFile file(static_cast<int>(state.range(0)));
  tevra::TIniFile ini(file.path());
  int i = 0;
  // The counter gives every write a value other than the one before it, so no iteration stores
  // what the file already holds.
  for (auto _ : state) ini.WriteInteger("Windows", "Top", ++i);
}
BENCHMARK(BM_IniWriteString)->Arg(10)->Arg(1000);

// One long line full of breaks, as a minified document gives it to the tag stripper.
void BM_ReplaceAllText(benchmark::State& state) {
  // Built from whole 22-byte pieces, so it overshoots the argument slightly: 1024 gives 47 pieces,
  // 1034 bytes. The rate below therefore uses line.size().
  std::string line;
  while (line.size() < static_cast<size_t>(state.range(0))) line += "some words<BR>more<br>";
  for (auto _ : state) {
    // The replacement edits its argument, so each round needs a fresh copy; the time of that copy
    // is part of the result.
    std::string text = line;
    tevra::ReplaceAllText(text, "<BR>", " ");
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_ReplaceAllText)->Arg(1 << 10)->Arg(1 << 20);

void BM_DecodeToUtf8(benchmark::State& state) {
  // Both strings hold the same text, 17 bytes a piece in UTF-8 and 13 in Windows-1252, so the
  // second is shorter. In it, 0xE9 followed by a space is not valid UTF-8.
  std::string utf8, latin;
  while (utf8.size() < (1u << 20)) {
    utf8 += "caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC ";
    latin += "caf\xE9 na\xEFve \x80 ";
  }
  const std::string& bytes = state.range(0) == 0 ? utf8 : latin;
  for (auto _ : state) benchmark::DoNotOptimize(tevra::DecodeToUtf8(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.SetLabel(state.range(0) == 0 ? "valid UTF-8" : "Windows-1252");
}
BENCHMARK(BM_DecodeToUtf8)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
