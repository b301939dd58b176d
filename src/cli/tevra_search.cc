// tevra-search: the document search engine from the command line, for scripts and measuring.
// It applies the search page's rules and prints the accepted files sorted as the result list
// sorts them.
#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/routines.h"
#include "search/document_summary.h"
#include "search/file_scan.h"
#include "search/keyword_request.h"
#include "search/result_order.h"
#include "search/results_page.h"
#include "search/trigram_index.h"

namespace {

// Printed unchanged by --help. An option added to the chain in Main needs its entry here too, and
// the exit statuses listed are the ones Main and main return. The text must not contain a closing
// parenthesis directly followed by a double quote, which would end the raw string.
constexpr char kUsage[] = R"(Usage: tevra-search [OPTIONS] [KEYWORDS...]

Searches the files of a directory tree for keywords and prints the full path of every file
found, sorted without regard to letter case. The keyword arguments are joined with blanks and
split as the search page splits them: at "+" when the text holds one, else at blanks; a double
quote also separates keywords.

Combination (one of):
  --any               any of the words (OR), the default
  --all               all the words (AND)
  --phrase            the whole text as one phrase, blanks included
Matching:
  --case              respect letter case (by default a-z and A-Z match each other)
  --whole-word        a keyword must stand between blanks, line breaks, or ! , . / : ?
  --convert           seek accented characters as HTML entities (é as &eacute;)
  --any-encoding      seek accented characters in every form: UTF-8, Windows-1252, named
                      entities and numeric references (é also as &#233; and &#xE9;); without
                      --case accented letters match in either case (é and É)
  --visible-text      search HTML documents in the text a reader sees: tags, comments,
                      scripts and styles left out, entities decoded, blank runs as one blank,
                      markup and < > ( ) ; " ' as word edges; other files as they are
                      (--convert does not apply with either of these two)
Files:
  --dir DIR           directory to search (default: the current directory)
  --files PATTERNS    file name patterns separated by ";" (default "*.htm", which also
                      finds ".html" names); "*" and "?" are wildcards, case is ignored
  --no-subdirs        do not descend into subdirectories
  --size OP N         size in bytes compared with OP: one of = > >= < <=; N = 0 means no test
  --age OP N          age in days (0 = changed today) compared with OP; N = 0 means no test
Other:
  --order ORDER       path (the default) or relevance: files whose title holds a keyword
                      first, then by the number of hits, ties by path
  --jobs N            threads searching at once (default: one per processor the command
                      may run on; at most 32)
  -0, --null          end each name with a zero byte instead of a line break, so that a name
                      holding a line break stays one name (for xargs -0)
Index (optional; answers are the same as without it, only faster on large trees):
  --index FILE        narrow the search with the trigram index FILE; files changed since
                      it was built are tested directly and recorded in it when it is writable
  --build-index DIR   build the index of DIR into FILE (--index) or into the user's cache
                      folder, then end
  --help              show this text

Exit status: 0 when a file was found, 1 when none was, 2 on an error.

Examples:
  tevra-search --dir ~/site computer+floppy disk     finds "computer" or "floppy disk"
  tevra-search --all --whole-word --dir docs disk drive
  tevra-search --phrase --case --files "*.htm;*.txt" --size "<=" 32000 "Floppy Disk"
  tevra-search --convert --age "<" 7 café
)";

// Marks errors in the command line itself, so that main can add the pointer to --help, which other
// errors do not get.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Accepts only text that is a decimal number from end to end: "-5" passes, while "", "+5", " 5",
// "12x" and numbers too large for long long are refused. After a refusal `value` may still have
// been changed ("12x" leaves 12), so callers must not use it.
bool ParseInt(const std::string& text, long long& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

// The index, writable where the file may be written, else read-only (a prebuilt index on
// read-only media).
std::unique_ptr<tevra::TTrigramIndex> OpenIndex(const std::string& file) {
  // The access test picks the mode before the file is opened. A file that does not exist fails it
  // as well and goes to the read-only constructor, so a search does not ask for a writable index
  // that is not there.
  if (::access(file.c_str(), W_OK) == 0) return std::make_unique<tevra::TTrigramIndex>(file, true);
  return std::make_unique<tevra::TTrigramIndex>(file, false);
}

// Runs in place of a search. An empty `file` selects the default index file for `root`, and `jobs`
// is 0 when --jobs was not given.
int BuildIndex(const std::string& root, std::string file, int jobs) {
  if (file.empty()) {
    file = tevra::DefaultIndexFile(root);
    std::error_code ec;
    // The error code overload keeps a failure here from throwing; the build is attempted with that
    // file name all the same.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  }
  // Progress is shown only on a terminal, so a redirected error stream is not filled with counter
  // updates. The "\r" rewrites one line, and the line break after the build ends it.
  const bool show = ::isatty(STDERR_FILENO);
  const size_t files = tevra::TTrigramIndex::BuildFile(file, root, jobs, [&](size_t done) {
    if (show) std::fprintf(stderr, "\rIndexing: %zu files", done);
  });
  if (show) std::fputc('\n', stderr);
  std::printf("%zu files indexed into %s\n", files, file.c_str());
  return 0;
}

// Works in a fixed order: parse every argument, build an index if asked, check the start
// directory, set up the scan, run it, report what was unreadable, then sort and print. Returns the
// exit status; errors in the arguments leave as UsageError.
int Main(int argc, char** argv) {
  bool null_separated = false;
  bool relevance = false;
  tevra::TSearchRequest request;
  request.Directory = ".";
  int jobs = 0;
  std::string index_file;
  std::string build_root;
  std::vector<std::string> keywords;
  bool options_done = false;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string inline_value;
    bool has_inline = false;
    // Splits "--dir=docs" into "--dir" and "docs" at the first "=", so "--size=>=" yields the
    // value ">=". After a bare "--" arguments are no longer split, and a keyword such as "a=b"
    // never is, as it does not start with "--".
    if (!options_done && arg.rfind("--", 0) == 0 && arg.size() > 2) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        inline_value = arg.substr(eq + 1);
        arg.resize(eq);
        has_inline = true;
      }
    }
    // Fetches the value of the current option: the part after "=" if there is one, else the next
    // argument, which is consumed by advancing the loop's `i`. That argument is taken even when it
    // starts with "-".
    auto value = [&](const char* what) -> std::string {
      if (has_inline) {
        // Clearing the flag records that the value was used; the check at the end of the loop body
        // rejects one still set.
        has_inline = false;
        return inline_value;
      }
      if (i + 1 >= argc) throw UsageError(arg + " needs " + what);
      return argv[++i];
    };
    // Reads the two values of --size and --age. The operator may follow "=", but the number is
    // always the next argument: both "--size <= 32000" and "--size=<= 32000" give "<=" and 32000
    // once past the shell.
    auto comparison = [&](std::string& op_text, long long& limit) {
      const std::string op = value("a comparison (one of = > >= < <=) and a number");
      if (tevra::TextToFileComp(op) == tevra::fctNone)
        throw UsageError("malformed comparison for " + arg + ": \"" + op +
                         "\" is not one of = > >= < <=");
      if (i + 1 >= argc) throw UsageError(arg + " " + op + " needs a number");
      const std::string number = argv[++i];
      if (!ParseInt(number, limit))
        throw UsageError("malformed comparison for " + arg + ": \"" + number +
                         "\" is not a whole number");
      // Stored only after the number has been accepted too.
      op_text = op;
    };

    // A lone "-" and an empty argument count as keywords, and so does everything after "--", which
    // is how a keyword beginning with "-" is given.
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      keywords.push_back(argv[i]);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help" || arg == "-h") {
      // Acts as soon as it is reached: a mistake in an earlier argument is still reported, while
      // later arguments are not looked at.
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--any") {
      request.SearchTypeIndex = tevra::kSearchTypeAny;
    } else if (arg == "--all") {
      request.SearchTypeIndex = tevra::kSearchTypeAll;
    } else if (arg == "--phrase") {
      request.SearchTypeIndex = tevra::kSearchTypePhrase;
    } else if (arg == "--case") {
      request.CaseSense = true;
    } else if (arg == "--whole-word") {
      request.WholeWord = true;
    } else if (arg == "--convert") {
      request.ConvertSymbols = true;
    } else if (arg == "--any-encoding") {
      request.AnyEncoding = true;
    } else if (arg == "--visible-text") {
      request.VisibleTextOnly = true;
    } else if (arg == "--null" || arg == "-0") {
      null_separated = true;
    } else if (arg == "--no-subdirs") {
      request.IncSubDir = false;
    } else if (arg == "--dir") {
      request.Directory = value("a directory");
    } else if (arg == "--files") {
      request.FileSpecs = value("file name patterns");
    } else if (arg == "--size") {
      long long limit = 0;
      comparison(request.FileSizeCompText, limit);
      request.FileSizeLimit = limit;
    } else if (arg == "--age") {
      long long limit = 0;
      comparison(request.FileAgeCompText, limit);
      // The limit is parsed as long long but stored in 32 bits; without this test the cast would
      // turn 4294967297 into 1.
      if (limit < INT32_MIN || limit > INT32_MAX) throw UsageError("--age: number out of range");
      request.FileAgeLimit = static_cast<int32_t>(limit);
    } else if (arg == "--index") {
      index_file = value("an index file");
    } else if (arg == "--build-index") {
      build_root = value("a directory");
    } else if (arg == "--order") {
      const std::string order = value("path or relevance");
      if (order != "path" && order != "relevance")
        throw UsageError("--order takes path or relevance, not \"" + order + "\"");
      relevance = order == "relevance";
    } else if (arg == "--jobs") {
      const std::string text = value("a number");
      long long n = 0;
      if (!ParseInt(text, n) || n < 1 || n > 1024)
        throw UsageError("--jobs needs a whole number from 1 to 1024, not \"" + text + "\"");
      jobs = static_cast<int>(n);
    } else {
      throw UsageError("unknown option " + arg);
    }
    // Catches a value given to an option that takes none, such as "--all=yes": nothing called
    // value(), so the flag is still set.
    if (has_inline) throw UsageError(arg + " takes no value");
  }

  // Decided only after the whole command line is read, so --index and --jobs may stand before or
  // after --build-index. Keywords and search options are checked by the parser but have no effect
  // on a build.
  if (!build_root.empty()) return BuildIndex(build_root, index_file, jobs);

  struct stat st {};
  if (request.Directory.empty() || ::stat(request.Directory.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "tevra-search: no such directory: %s\n", request.Directory.c_str());
    return 2;
  }
  // A start folder that cannot be read is an error, not a search that found nothing.
  if (DIR* start = ::opendir(request.Directory.c_str())) {
    ::closedir(start);
  } else {
    std::fprintf(stderr, "tevra-search: cannot read the directory %s: %s\n",
                 request.Directory.c_str(), std::strerror(errno));
    return 2;
  }
  // Changed only after the checks above, so their messages quote the directory as it was given.
  request.Directory = tevra::AddBackslash(request.Directory);
  // Joins the arguments with single blanks before any splitting: "computer+floppy" and "disk"
  // become "computer+floppy disk", which then splits at "+" into "computer" and "floppy disk".
  for (size_t k = 0; k < keywords.size(); ++k) {
    if (k > 0) request.Keywords += ' ';
    request.Keywords += keywords[k];
  }

  tevra::TFileScan scan;
  // The settings of the main window's scanner: hidden and system files are listed too.
  scan.FileType = tevra::TFileType{tevra::ftReadOnly, tevra::ftHidden, tevra::ftSystem,
                                   tevra::ftArchive, tevra::ftNormal};
  // Stays 0 when --jobs was not given.
  scan.Jobs = jobs;
  tevra::ApplySearchRequest(request, scan);
  // For the relevance order each found file's title is read, and its hits counted, while the
  // file is at hand.
  tevra::TMatchSettings hit_rules;
  // Has to come after ApplySearchRequest, because the rules for ranking are copied from the
  // settings of the scan. With st_Not no titles are read and no hits are counted.
  if (relevance && scan.SearchType != tevra::st_Not) {
    hit_rules.SearchStrings = scan.SearchStrings;
    hit_rules.SearchType = scan.SearchType;
    hit_rules.SearchStringType = scan.SearchStringType;
    hit_rules.CaseSense = scan.CaseSense;
    hit_rules.DelimitersBefore = scan.DelimitersBefore;
    hit_rules.DelimitersAfter = scan.DelimitersAfter;
    scan.CountHits = true;
    scan.FoundFileHead = 4096;
    // The callback holds `hit_rules` by reference, so that object must outlive the scan and stay
    // unchanged while it runs.
    scan.PrepareFoundFile = [&hit_rules](const std::string&, int fd, std::string_view head) {
      tevra::TPreparedFile ranked;
      // Without an open file the title is not read and `title_hit` keeps its default.
      if (fd >= 0) {
        ranked.title_hit = tevra::ReadTitleAndSummaryOf(fd, {&hit_rules, false}, head).title_hit;
      }
      return ranked;
    };
  }
  // Declared after `scan` and in this order so that `indexed`, which is built from both the index
  // and the scan, is destroyed before either of them.
  std::unique_ptr<tevra::TTrigramIndex> index;
  std::unique_ptr<tevra::TIndexedSearch> indexed;
  if (!index_file.empty()) {
    try {
      index = OpenIndex(index_file);
      indexed = std::make_unique<tevra::TIndexedSearch>(*index, scan);
    } catch (const tevra::ETrigramIndexError& e) {
      // The index only speeds up the search, so a failure to open or use it is a message, not an
      // error status. Both objects are dropped, the dependent one first, and the null `indexed`
      // skips the update later.
      std::fprintf(stderr, "tevra-search: %s; searching without it\n", e.what());
      indexed.reset();
      index.reset();
    }
  }
  // The found files, their prepared data and the coverage are read straight after this call, so
  // the request, the thread count, the callback and the index all have to be in place before it.
  scan.SetStartScan(true);
  if (indexed) {
    try {
      indexed->UpdateIndex();
    } catch (const tevra::ETrigramIndexError& e) {
      // The search has already finished, so its results are still printed and the exit status does
      // not change.
      std::fprintf(stderr, "tevra-search: the index was not updated: %s\n", e.what());
    }
  }

  // What could not be read is named, so that a search that found little is not taken for one
  // that looked everywhere.
  const tevra::TScanCoverage& coverage = scan.Coverage;
  for (const tevra::TUnreadablePath& unreadable : coverage.unreadable_paths) {
    // An error number of 0 means that no system error is known, hence the general wording.
    std::fprintf(stderr, "tevra-search: cannot read %s: %s\n", unreadable.path.c_str(),
                 unreadable.error != 0 ? std::strerror(unreadable.error) : "read error");
  }
  // The counts can exceed the list of named paths: 5 files and 2 folders with 4 paths listed leave
  // 3 to mention. The cast keeps the subtraction signed. Unreadable paths do not alter the exit
  // status.
  const int64_t unnamed = coverage.unreadable + coverage.unreadable_folders -
                          static_cast<int64_t>(coverage.unreadable_paths.size());
  if (unnamed > 0) {
    std::fprintf(stderr, "tevra-search: %lld more files and folders could not be read\n",
                 static_cast<long long>(unnamed));
  }

  std::vector<std::string> lines = std::move(scan.FoundFiles);
  if (relevance) {
    // The order consists of indexes into `lines`, which must match the entries of FoundPrepared.
    // Therefore `lines` keeps the order of the scan until the ranking is known; sorting it first
    // would pair names with the hits of other files.
    const std::vector<size_t> order =
        tevra::RelevanceOrder(tevra::ResultOrder(lines), scan.FoundPrepared);
    std::vector<std::string> ranked;
    ranked.reserve(lines.size());
    // An order of 2, 0, 1 puts lines[2] first. Moving the names out leaves `lines` with emptied
    // strings, which the assignment below replaces.
    for (const size_t i : order) ranked.push_back(std::move(lines[i]));
    lines = std::move(ranked);
  } else {
    tevra::SortInResultOrder(lines);
  }
  // Static because stdout goes on using the buffer after Main returns, until the stream is closed
  // at exit. setvbuf must precede the first output to stdout; the earlier branches that print
  // there have returned by now.
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  for (const std::string& line : lines) {
    // Written by length, with the terminator sent separately, so that a zero byte can end a name
    // as well as a line break.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc(null_separated ? '\0' : '\n', stdout);
  }
  // With full buffering a failed write, on a full disk for example, may show only at this flush.
  // Returning 2 keeps a script from taking a cut-off list for a complete one.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "tevra-search: cannot write the results: %s\n", std::strerror(errno));
    return 2;
  }
  return lines.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Each thread would get a memory arena of its own, each reserving 64 MB of address space: a
  // few shared arenas leave a limited address space room for the search. The search's threads
  // allocate little, so sharing costs nothing measurable.
  mallopt(M_ARENA_MAX, 4);
  // Exceptions end here as status 2, because 1 is reserved for a search that found nothing.
  // UsageError must be caught first: it is itself a std::exception, and the general handler would
  // leave out the hint about --help.
  try {
    return Main(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "tevra-search: %s\nTry \"tevra-search --help\" for the options.\n",
                 e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tevra-search: %s\n", e.what());
    return 2;
  }
}
