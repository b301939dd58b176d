/*
 * Turns command-line arguments into one TStartOptions, and packs a search into a single string and
 * back. ParseStartOptions walks the arguments, gathers the search settings on the side, and checks
 * after the loop that location, --search and the options depending on it fit together, so their
 * order does not matter. EncodeSearchHandoff and DecodeSearchHandoff share the mark, the separator
 * and the field order; a change to one needs the same change in the other.
 */
#include "core/start_options.h"

namespace tevra {

const char kStartUsage[] = R"(Usage: tevra [LOCATION]
       tevra --search KEYWORDS [--dir DIR] [--all | --phrase] [--case] [--whole-word]
       tevra --help | --version

Opens LOCATION (a document, "TEVRA" for the search page or "TEVRA RESULTS" for the last
results page) in the running TEVRA, or starts one. With --search, runs that search there and
shows its results page.

Options:
  --search KEYWORDS   the keywords, split as the search page splits them ("+" or blanks)
  --dir DIR           the folder to search (default: the search page's folder)
  --all               all the words must be found (default: any of the words)
  --phrase            the whole text is one phrase
  --case              respect letter case
  --whole-word        keywords match whole words only
  --help              show this text and end
  --version           show the version and end
  --                  the next argument is a location, even when it begins with "-"

Exit status: 0, or 2 for a command line that cannot be understood.
)";

namespace {

// The mark in front of a search handed to the running window: a control character no typed or
// given location holds, then the fields separated by another.
constexpr char kSearchMark[] = "\x01search\x1f";
constexpr char kSeparator = '\x1f';

}  // namespace

TStartOptions ParseStartOptions(const std::vector<std::string>& args) {
  TStartOptions o;
  TStartSearch search;
  bool searching = false;
  std::vector<std::string> search_only;  // options that mean something with --search alone
  auto fail = [&o](std::string why) {
    o.action = TStartOptions::TAction::Error;
    o.error = std::move(why);
    return o;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value whatever it looks like, so "--search --all" looks for
    // the text "--all". Advancing i keeps the loop from reading it again, while a still names the
    // option.
    const auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    if (a == "--") {
      if (i + 1 < args.size() && !o.location) o.location = args[i + 1];
      break;
    }
    if (a.empty() || a[0] != '-' || a == "-") {
      if (!o.location) o.location = a;
      continue;
    }
    if (a == "--help" || a == "-h") {
      // Ends the parse at once: arguments after this one are not checked.
      o.action = TStartOptions::TAction::Help;
      return o;
    }
    if (a == "--version") {
      o.action = TStartOptions::TAction::Version;
      return o;
    }
    if (a == "--search") {
      if (!value(search.keywords)) return fail("--search needs the keywords");
      searching = true;
    } else if (a == "--dir") {
      if (!value(search.directory)) return fail("--dir needs a folder");
      search_only.push_back(a);
    } else if (a == "--all" || a == "--phrase") {
      // Type stays 0 until one of the two is seen, and repeating the same one is allowed.
      if (search.type != 0 && search.type != (a == "--all" ? 1 : 2))
        return fail("--all and --phrase exclude each other");
      search.type = a == "--all" ? 1 : 2;
      search_only.push_back(a);
    } else if (a == "--case") {
      search.case_sense = true;
      search_only.push_back(a);
    } else if (a == "--whole-word") {
      search.whole_word = true;
      search_only.push_back(a);
    } else {
      return fail("unknown option " + a);
    }
  }
  // Names the first such option: "--dir x --case" gives "--dir needs --search".
  if (!searching && !search_only.empty()) return fail(search_only.front() + " needs --search");
  if (searching) {
    if (o.location) return fail("give either a location or --search, not both");
    o.search = search;
  }
  return o;
}

// Five fields follow the mark, each ended by the separator. Keywords "a b" with type 1 and nothing
// else set give the fields "a b", "", "1", "0", "0".
std::string EncodeSearchHandoff(const TStartSearch& s) {
  std::string out = kSearchMark;
  for (const std::string& field :
       {s.keywords, s.directory, std::to_string(s.type), std::string(s.case_sense ? "1" : "0"),
        std::string(s.whole_word ? "1" : "0")}) {
    // A separator inside a field would split it in two and make the decoder refuse the text, so it
    // becomes a blank.
    for (char c : field) out += c == kSeparator ? ' ' : c;
    out += kSeparator;
  }
  return out;
}

std::optional<TStartSearch> DecodeSearchHandoff(const std::string& text) {
  const std::string mark = kSearchMark;
  if (text.compare(0, mark.size(), mark) != 0) return std::nullopt;
  std::vector<std::string> fields;
  size_t start = mark.size();
  for (size_t at; (at = text.find(kSeparator, start)) != std::string::npos; start = at + 1)
    fields.push_back(text.substr(start, at - start));
  // Each separator closes a field, so after the last one start equals the text's size; leftover
  // bytes mean an unfinished field.
  if (fields.size() != 5 || start != text.size()) return std::nullopt;
  const std::string& type = fields[2];
  if (type != "0" && type != "1" && type != "2") return std::nullopt;
  TStartSearch s;
  s.keywords = fields[0];
  s.directory = fields[1];
  s.type = type[0] - '0';
  s.case_sense = fields[3] == "1";
  s.whole_word = fields[4] == "1";
  return s;
}

}  // namespace tevra
