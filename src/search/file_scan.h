// TFileScan walks a directory tree, selects files by name patterns, attributes, size, age,
// modification date and content, and collects one result line per accepted file. A scan runs on
// the calling thread; content tests of the next files may run ahead on worker threads, but
// everything observable happens in traversal order, so the result equals a sequential scan.
#pragma once

#include <sys/stat.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_dirs.h"
#include "core/file_listing.h"
#include "search/matcher.h"

namespace tevra {

enum TFileAttr { ftReadOnly, ftHidden, ftSystem, ftVolumeID, ftArchive, ftNormal };

// Set of TFileAttr, bit n for the n-th member.
struct TFileType {
  uint8_t bits = 0;
  constexpr TFileType() = default;
  constexpr TFileType(std::initializer_list<TFileAttr> attrs) {
    for (TFileAttr a : attrs) bits = static_cast<uint8_t>(bits | (1u << a));
  }
  constexpr bool Has(TFileAttr a) const { return (bits >> a) & 1u; }
  friend constexpr bool operator==(TFileType, TFileType) = default;
};

enum TFileCompType {
  fctNone,
  fctEqual,
  fctGreaterThan,
  fctLessThan,
  fctGreaterThanOrEqual,
  fctLessThanOrEqual
};

using TFoundFileEvent = std::function<void(const std::string& DirPath, const TSearchRec& FileInfo)>;
using TFoundDirectoryEvent =
    std::function<void(const std::string& DirPath, const TSearchRec& DirInfo)>;
using TStartSearchEvent = std::function<void()>;
using TEndSearchEvent = std::function<void()>;

class EInvalidStartEndDate : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char kAbortedLine[] = "   ***** Search Aborted by User *****   ";
inline constexpr char kMatchLimitLine[] =
    "  *** Search Match Limit has been meet!  Search Stopped.";

// What a caller prepared of a found file during the scan (the lines it shows, and their text as
// it writes them out, when it made that too), and the directory the file was found in as the
// scan listed it.
struct TPreparedFile {
  std::vector<std::string> lines;
  std::string text;
  std::shared_ptr<const TListedDirectory> directory;
  bool title_hit = false;  // the caller's: the file's title holds a keyword
  int64_t hits = 0;        // with CountHits: the keywords' occurrences in the file
};

// A file or folder a scan could not read, and the system's error number for it.
struct TUnreadablePath {
  std::string path;
  int error = 0;
};

// What a scan examined and what it left out, counted in traversal order.
struct TScanCoverage {
  int64_t examined = 0;     // files that passed the name and attribute tests
  int64_t over_size = 0;    // left out by the size limit
  int64_t outside_age = 0;  // left out by the age limit
  int64_t unreadable = 0;   // could not be read for the content test, or not looked at at all
  int64_t unreadable_folders = 0;  // could not be listed (no permission, path too long, ...)
  // The first kMaxUnreadablePaths of the files and folders counted unreadable, with the
  // reason, in traversal order (a file counted for a failed read may have no error number).
  std::vector<TUnreadablePath> unreadable_paths;
  static constexpr size_t kMaxUnreadablePaths = 1000;
};

// "N files examined; M over the size limit; K older/newer than the age limit; U unreadable",
// followed by "; F unreadable folders" when a folder could not be listed.
std::string CoverageText(const TScanCoverage& coverage);

class TFileScan {
 public:
  TFileScan();
  ~TFileScan();
  TFileScan(const TFileScan&) = delete;
  TFileScan& operator=(const TFileScan&) = delete;

  std::string Name;
  int Tag = 0;

  // Properties without a rule of their own: reading and writing store the value. They are
  // taken when a scan starts.
  TFileType FileType{ftNormal};
  bool IncSubDir = true;
  std::string Directory = HomeDir();
  bool SearchAllDrives = false;
  std::string FileSpecs = "*.*";
  std::vector<std::string> SearchStrings;
  TStringSearchType SearchStringType = sst_Normal;
  TSearchType SearchType = st_Or;
  bool CaseSense = false;
  // The matcher's modes (see TMatchSettings): every form of a keyword's accented characters,
  // and the visible text of HTML documents.
  bool AnyEncoding = false;
  bool VisibleTextOnly = false;
  int64_t FileSize = 0;
  TFileCompType FileSizeComp = fctNone;
  int32_t FileAge = 0;
  TFileCompType FileAgeComp = fctNone;
  // Shows the file being examined (the progress label); may be empty.
  std::function<void(const std::string& caption)> CurrInfoLabel;
  bool ShowSize = false;
  bool ShowDate = false;
  bool ShowAttr = false;
  bool AppendItems = false;
  bool IncDirName = true;
  int32_t MatchLimit = 0;

  // Setting true runs a scan and returns when it is over; always reads false.
  bool StartScan() const { return false; }
  void SetStartScan(bool value);

  // Validating date setters; a rejected value throws EInvalidStartEndDate.
  int32_t StartYear() const { return start_year_; }
  int32_t StartMonth() const { return start_month_; }
  int32_t StartDay() const { return start_day_; }
  int32_t EndYear() const { return end_year_; }
  int32_t EndMonth() const { return end_month_; }
  int32_t EndDay() const { return end_day_; }
  void SetStartYear(int32_t value);
  void SetStartMonth(int32_t value);
  void SetStartDay(int32_t value);
  void SetEndYear(int32_t value);
  void SetEndMonth(int32_t value);
  void SetEndDay(int32_t value);

  TFoundFileEvent OnFoundFile;
  TFoundDirectoryEvent OnFoundDirectory;
  TStartSearchEvent OnStartSearch;
  TEndSearchEvent OnEndSearch;
  TBeforeBufferScanEvent OnBeforeBufferScan;
  TAfterBufferScanEvent OnAfterBufferScan;

  // Public, unpublished members.
  std::vector<std::string> FoundFiles;
  std::atomic<bool> Aborted{false};
  TCharSet DelimitersBefore;
  TCharSet DelimitersAfter;

  // "Let the window process its pending messages", called after every examined file.
  std::function<void()> ProcessMessages;
  // File tests (metadata, size, age, content) running at once, the calling thread included:
  // 0 picks the number of processors (WorkThreads), 1 tests on the calling thread only; when the
  // system refuses to start a thread, the calling thread takes on its tests. With a buffer event
  // attached every test runs on the calling thread, so the events come in order.
  int Jobs = 0;
  // When set, called by the thread that tested a file about to be accepted, with the file's
  // path and the file open for reading (-1 when it is not open there); what it returns is kept
  // in FoundPrepared, with the file's directory, at the index the file's line gets in
  // FoundFiles. Lets the caller prepare what it shows of each result while the file is at
  // hand. Stop lines and files it could not be called for get no lines, and FoundPrepared may
  // end before FoundFiles does. What it throws ends the scan and is thrown by SetStartScan.
  // `head` holds the file's first bytes as its content test read them (at most FoundFileHead,
  // whole blocks; empty when the test read none), so they need not be read again.
  std::function<TPreparedFile(const std::string& path, int fd, std::string_view head)>
      PrepareFoundFile;
  size_t FoundFileHead = 0;
  // With PrepareFoundFile, the content test reads each matching file to its end and counts the
  // keywords' occurrences into its TPreparedFile (the files found are the same).
  bool CountHits = false;
  std::vector<TPreparedFile> FoundPrepared;
  // Of the last scan; reset when one starts.
  TScanCoverage Coverage;
  // When set, asked by the thread about to test a file's contents, with the file's folder (as
  // the scan names it, ending in "/"), name and metadata: true means the file is known not to
  // hold the keywords (an index says so), and it is not read. Called on several threads at once.
  std::function<bool(const std::string& folder, const std::string& name, const struct stat& st)>
      ContentKnownAbsent;

  // The content test of one file: 1 match, 0 no match, -1 cannot open or read, -2 other failure.
  int32_t SearchFile(const std::string& file_name);
  // Searches the first `count` bytes of `buffer` (case-folded in place when case does not
  // matter); 1 found with the word rule satisfied, 0 not found, -1 failure.
  int32_t ScanBuffer(char* buffer, const char* search_string, int32_t count);
  // Whether the occurrence at `pos` satisfies SearchStringType; the buffer's own start and end
  // are word edges.
  bool CheckWordBounds(const char* buffer_start, int32_t count, const char* search_string,
                       const char* pos);

  static bool IsLeapYear(int32_t year);

 private:
  class Run;
  TMatchSettings CurrentMatchSettings() const;

  int32_t start_year_ = 0, start_month_ = 0, start_day_ = 0;
  int32_t end_year_ = 0, end_month_ = 0, end_day_ = 0;
};

// "1,234,567" with the thousands separator of the user's locale.
std::string FormatThousands(int64_t value);

}  // namespace tevra
