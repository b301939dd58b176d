/*
 * Cuts a command line into words in one pass from left to right. The index marks the next unread
 * byte, one string collects the current word, and a flag tells whether there is a word to hand
 * over. Blanks outside quotes and the end of the line finish a word. An unclosed quote throws, so
 * the words collected before it are lost.
 */
#include "core/command_line.h"

namespace tevra {

namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;  // a quote pair makes a word even when it adds no character
  const size_t n = line.size();
  size_t i = 0;
  while (i < n) {
    const char c = line[i];
    if (IsSeparator(c)) {
      if (in_word) {
        words.push_back(std::move(word));
        // A moved-from string has unspecified contents, so it is emptied before the next word.
        word.clear();
        in_word = false;
      }
      ++i;
    } else if (c == '\\') {
      if (i + 1 == n) {
        word += c;
        in_word = true;
        ++i;
      } else if (line[i + 1] == '\n') {
        // The flag stays as it was: an escaped line break neither starts nor ends a word.
        i += 2;
      } else {
        word += line[i + 1];
        in_word = true;
        i += 2;
      }
    } else if (c == '\'') {
      const size_t close = line.find('\'', i + 1);
      if (close == std::string::npos) throw TCommandLineError("Unmatched ' in command line");
      word.append(line, i + 1, close - i - 1);
      in_word = true;
      i = close + 1;
    } else if (c == '"') {
      in_word = true;
      ++i;
      for (;;) {
        if (i >= n) throw TCommandLineError("Unmatched \" in command line");
        const char d = line[i];
        if (d == '"') {
          ++i;
          break;
        }
        if (d == '\\' && i + 1 < n) {
          const char e = line[i + 1];
          if (e == '\n') {
            i += 2;
            continue;
          }
          if (e == '$' || e == '`' || e == '"' || e == '\\') {
            word += e;
            i += 2;
            continue;
          }
        }
        // A backslash that escapes nothing is kept here, and the character after it is handled on
        // the next turn.
        word += d;
        ++i;
      }
    } else {
      word += c;
      in_word = true;
      ++i;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace tevra
