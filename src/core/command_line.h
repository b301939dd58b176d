// Splits a command line into words the way a POSIX shell splits them, so that a program can be
// started directly with an argument list. No shell runs and nothing is expanded: only blanks,
// quotes and backslashes have a meaning; every other character ($, `, ;, |, *, ...) is text.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tevra {

// Raised for a quote that is never closed.
class TCommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Words are separated by runs of spaces, tabs and line breaks. Inside '...' every character is
// literal. Inside "..." a backslash escapes only $, `, ", \ and a line break (an escaped line
// break disappears); elsewhere it is kept. Outside quotes a backslash makes the next character
// literal (an escaped line break disappears; a backslash at the very end stays). Quotes join
// with the text around them ("a"'b'c is one word abc), and "" or '' alone is an empty word.
std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace tevra
