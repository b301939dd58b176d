// What the program's command line asks for: a location to open (the one argument of old), a
// search to run, or the usage or version text. Pure rules; the entry point acts on them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tevra {

// A search asked for on the command line, run in the running window or in a new one.
struct TStartSearch {
  std::string keywords;
  std::string directory;  // empty: the search page's own
  int type = 0;           // the search type's item: 0 any word, 1 all words, 2 the phrase
  bool case_sense = false;
  bool whole_word = false;
  friend bool operator==(const TStartSearch&, const TStartSearch&) = default;
};

struct TStartOptions {
  enum class TAction { Run, Help, Version, Error };
  TAction action = TAction::Run;
  std::optional<std::string> location;
  std::optional<TStartSearch> search;
  std::string error;  // for Error: what was wrong, in a sentence
};

// `args`: the command line without the program name. A first argument that is not an option is
// the location to open, as it always was (further arguments are ignored, as they were); "--"
// makes the next argument a location even when it begins with "-".
TStartOptions ParseStartOptions(const std::vector<std::string>& args);

// The usage text of `tevra --help`.
extern const char kStartUsage[];

// A search travels to the running window through the same channel as a location; these mark it
// so that no location can be taken for one.
std::string EncodeSearchHandoff(const TStartSearch& search);
std::optional<TStartSearch> DecodeSearchHandoff(const std::string& text);

}  // namespace tevra
