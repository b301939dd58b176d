#include "search/result_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "result_order_table.h"
#include "search/file_scan.h"

namespace tevra {
namespace {

using Lines = std::vector<std::string>;

// The table, its names in one folder, shuffled with the stop lines and names that are not
// UTF-8, comes back in its order: stop lines first, stray bytes after every character.
TEST(ResultOrder, SortsTheTableWithStopLinesFirst) {
  Lines expected = {kAbortedLine, kMatchLimitLine};
  for (const std::string& name : testing::ResultOrderTable()) expected.push_back("/docs/" + name);
  expected.push_back("/docs/\xF0\x9F\x98\x80.htm");  // a character outside the first plane
  expected.push_back("/docs/\xE9t\xE9.htm");         // Windows-1252
  expected.push_back("/docs/\xFF.htm");
  std::mt19937 rng(11);
  for (int round = 0; round < 5; ++round) {
    Lines lines = expected;
    std::shuffle(lines.begin(), lines.end(), rng);
    SortInResultOrder(lines);
    ASSERT_EQ(lines, expected);
    std::shuffle(lines.begin(), lines.end(), rng);
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
      return ResultOrderLess(a, b);
    });
    ASSERT_EQ(lines, expected);
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FALSE(ResultOrderLess(expected[i], expected[i]));
    for (size_t j = i + 1; j < expected.size(); ++j) {
      EXPECT_TRUE(ResultOrderLess(expected[i], expected[j])) << expected[i] << " " << expected[j];
    }
  }
}

// Keys of parts split between characters join to the key of the whole (the result list makes
// keys of the names as they are found and joins them); truncated characters stay bytes.
TEST(ResultOrder, KeysOfPartsJoinToTheKeyOfTheWhole) {
  for (const std::string& name : testing::ResultOrderTable()) {
    const std::string whole = "/Docs/Sub.Dir/" + name;
    std::string key, parts;
    AppendResultKey(key, whole);
    AppendResultKey(parts, "/Docs/");
    AppendResultKey(parts, "Sub.Dir/");
    AppendResultKey(parts, name);
    EXPECT_EQ(key, parts) << name;
  }
  std::string key;
  EXPECT_TRUE(AppendResultKey(key, "ABC/x"));
  EXPECT_EQ(key, "abc/x");
  EXPECT_FALSE(AppendResultKey(key, "\xC3"));  // a character cut short
  EXPECT_TRUE(ResultOrderLess("\xC3\xA9", "\xC3"));
}

// Many lines sharing folders, mixing ASCII, letters beyond it and stray bytes, sort as the
// comparison of single pairs orders them.
TEST(ResultOrder, SortingAgreesWithThePairwiseOrder) {
  const std::vector<std::string> pieces = {"a",        "A",        "b",        "_",    "[",
                                           "/",        ".",        "-",        "z",    "Z",
                                           "\xC3\xA9", "\xC3\x89", "\xCE\xA9", "\xFF", "\xC3"};
  std::mt19937 rng(5);
  for (const std::string root : {"", "/docs/", "/docs/sub.dir/"}) {
    Lines lines;
    for (int i = 0; i < 3000; ++i) {
      std::string line = root;
      const int length = std::uniform_int_distribution<int>(0, 12)(rng);
      for (int k = 0; k < length; ++k) {
        line += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(rng)];
      }
      lines.push_back(line);
    }
    Lines expected = lines;
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return ResultOrderLess(a, b); });
    SortInResultOrder(lines);
    EXPECT_EQ(lines, expected) << root;
  }
}

}  // namespace
}  // namespace tevra
