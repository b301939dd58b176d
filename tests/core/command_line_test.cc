/*
 * Checks how a command line is split into words by shell quoting rules, with nothing expanded. One
 * table of lines serves two tests: the first compares the splitter with the words written in the
 * table, the second with what the system shell makes of the same line. Lines that end inside a
 * quote are kept apart, since they must throw.
 */
#include "core/command_line.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tevra {
namespace {

using Words = std::vector<std::string>;

struct Case {
  std::string line;
  Words words;
  bool shell_comparable;  // free of characters a shell would expand, and no trailing backslash
};

const Case kCases[] = {
    {"", {}, true},
    {" \t\n ", {}, true},
    {"prog a b", {"prog", "a", "b"}, true},
    {"  prog\t  a  ", {"prog", "a"}, true},
    {"'a b' c", {"a b", "c"}, true},
    {"\"a b\"", {"a b"}, true},
    {"a\\ b", {"a b"}, true},
    {"\"\" ''", {"", ""}, true},
    {"a'' \"\"b", {"a", "b"}, true},
    {"a\"b c\"d'e f'", {"ab cde f"}, true},
    {"\"a\\\"b\" 'c\\d'", {"a\"b", "c\\d"}, true},
    {"\"a\\nb\\\\c\"", {"a\\nb\\c"}, true},
    {"a\\\nb", {"ab"}, true},
    {"\"a\\\nb\"", {"ab"}, true},
    {"'it'\\''s'", {"it's"}, true},
    {"/opt/my\\ tools/run --name=\"x y\"", {"/opt/my tools/run", "--name=x y"}, true},
    // Nothing is expanded or interpreted: these are plain characters here.
    {"$HOME `id` a;b | c&& >f *", {"$HOME", "`id`", "a;b", "|", "c&&", ">f", "*"}, false},
    {"\"\\$x\" \"\\`\"", {"$x", "`"}, false},
    {"a\\", {"a\\"}, false},
};

TEST(SplitCommandLineTest, SplitsLikeAShell) {
  for (const Case& c : kCases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

// The same lines given to a real shell, which prints each word it got NUL-terminated.
TEST(SplitCommandLineTest, AgreesWithShell) {
  for (const Case& c : kCases) {
    if (!c.shell_comparable) continue;
    // The line goes in unescaped, so that the shell does the splitting. The test of $# is needed
    // because printf runs its format once even without arguments, which would look like one empty
    // word.
    const std::string script =
        "set -- " + c.line + "\nif [ $# -gt 0 ]; then printf '%s\\0' \"$@\"; fi";
    FILE* pipe = popen(script.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0) << c.line;
    Words shell_words;
    // Each NUL ends a word, so empty words survive: two NUL bytes give two empty words.
    for (size_t start = 0; start < out.size();) {
      const size_t end = out.find('\0', start);
      shell_words.push_back(out.substr(start, end - start));
      start = end + 1;
    }
    EXPECT_EQ(SplitCommandLine(c.line), shell_words) << c.line;
  }
}

TEST(SplitCommandLineTest, UnclosedQuoteIsAnError) {
  // In the last line the backslash escapes the second quote, so the first stays open; in the third
  // the double quote is plain text within single quotes.
  for (const std::string line : {"'abc", "prog \"a b", "a 'b\"", "\"a\\\""})
    EXPECT_THROW(SplitCommandLine(line), TCommandLineError) << line;
}

}  // namespace
}  // namespace tevra
