// Micro-benchmarks of the matcher's kernels on one 30000-byte block of document text: the
// candidate-filter substring search (against the C library's memmem), the ASCII upper-casing
// and a whole-word test.
#include <benchmark/benchmark.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "search/matcher.h"

namespace {

// Builds the same text at every call: the seed is fixed and the raw generator output is reduced
// with %, so all benchmarks here scan identical bytes.
std::vector<unsigned char> Block() {
  static const char* const kWords[] = {"the",    "of",     "and",      "document", "search",
                                       "floppy", "disk",   "computer", "<p>",      "</a>",
                                       "index",  "manual", "river",    "station",  "page"};
  std::mt19937 rng(1);
  std::string text;
  while (text.size() < tevra::kReadBufferSize) {
    text += kWords[rng() % std::size(kWords)];
    text += rng() % 9 == 0 ? ". " : " ";
  }
  // The loop ends at or past the wanted size; cutting back gives exactly one read buffer, possibly
  // ending inside a word.
  text.resize(tevra::kReadBufferSize);
  return std::vector<unsigned char>(text.begin(), text.end());
}

void BM_FindBytes(benchmark::State& state, const char* needle) {
  const auto block = Block();
  const auto* n = reinterpret_cast<const unsigned char*>(needle);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tevra::FindBytes(block.data(), block.size(), n, strlen(needle)));
  }
  // Counting the full block is right because none of the needles registered below occurs in it, so
  // no search can stop early.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}

void BM_Memmem(benchmark::State& state, const char* needle) {
  const auto block = Block();
  for (auto _ : state) {
    benchmark::DoNotOptimize(memmem(block.data(), block.size(), needle, strlen(needle)));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}

void BM_UpperCase(benchmark::State& state) {
  auto block = Block();
  for (auto _ : state) {
    tevra::UpperCaseAscii(block.data(), block.size());
    benchmark::ClobberMemory();
    // The upper-casing works in place, so after the first round the block holds no lower-case
    // letters; this puts one back for the next round.
    block[0] = 'a';
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}

void BM_WholeWordAbsent(benchmark::State& state) {
  const auto block = Block();
  tevra::TMatchSettings settings;
  settings.SearchStringType = tevra::sst_Word;
  settings.CaseSense = true;
  // These sets fit the block, where words are separated by a space or by a full stop and a space.
  settings.DelimitersBefore = tevra::MakeCharSet(" ");
  settings.DelimitersAfter = tevra::MakeCharSet(" .");
  // Built once outside the loop, so its construction is not timed.
  const tevra::TFileMatcher matcher(settings);
  // "disk" occurs often but never as "disks": every candidate is checked and rejected.
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        matcher.FindAccepted(block.data(), block.size(), "disks", tevra::TBufferContext{}));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}

// No word of the block contains a q, so even the first letter never matches.
BENCHMARK_CAPTURE(BM_FindBytes, absent_word, "quixotry");
BENCHMARK_CAPTURE(BM_Memmem, absent_word, "quixotry");
// Shares its first eight letters with "document", which is frequent in the block, so comparisons
// run long before they fail at the ninth.
BENCHMARK_CAPTURE(BM_FindBytes, common_prefix, "documentary");
BENCHMARK_CAPTURE(BM_Memmem, common_prefix, "documentary");
// The shortest needle here; neither of its letters appears in the block.
BENCHMARK_CAPTURE(BM_FindBytes, two_bytes, "zq");
BENCHMARK_CAPTURE(BM_Memmem, two_bytes, "zq");
BENCHMARK(BM_UpperCase);
BENCHMARK(BM_WholeWordAbsent);

}  // namespace

BENCHMARK_MAIN();
