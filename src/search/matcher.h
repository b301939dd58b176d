// The buffer matcher: decides whether a file's contents satisfy a list of search strings. Files
// are read in 30000-byte blocks into one reused buffer; a carry from the end of each block is
// searched again with the next one. One TFileMatcher holds the prepared strings and settings of a
// scan and is shared read-only by every thread; each thread brings its own TMatchBuffer.
#pragma once

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tevra {

struct FileReader;

enum TSearchType { st_And, st_Or, st_Not };
enum TStringSearchType { sst_Normal, sst_Word, sst_Prefix, sst_Suffix };

// A set of byte values.
using TCharSet = std::bitset<256>;
TCharSet MakeCharSet(const std::string& bytes);

using TBeforeBufferScanEvent =
    std::function<void(const std::string& FileName, const char* SearchStrings,
                       const char* FileBuffer, int32_t ReadCount, bool CaseSense)>;
using TAfterBufferScanEvent = std::function<void(
    const std::string& FileName, const char* SearchStrings, const char* FileBuffer,
    int32_t ReadCount, bool CaseSense, bool ScanSuccessful)>;

constexpr size_t kReadBufferSize = 30000;
constexpr size_t kMaxSearchStringLength = 255;

// Result codes of a file test.
constexpr int32_t kMatch = 1;
constexpr int32_t kNoMatch = 0;
constexpr int32_t kReadFailure = -1;
constexpr int32_t kOtherFailure = -2;

struct TMatchSettings {
  std::vector<std::string> SearchStrings;
  TSearchType SearchType = st_Or;
  TStringSearchType SearchStringType = sst_Normal;
  bool CaseSense = false;
  TCharSet DelimitersBefore;
  TCharSet DelimitersAfter;
  // A keyword's characters beyond ASCII are also sought as Windows-1252 bytes, named entities
  // and numeric references; without case sense they match in either case.
  bool AnyEncoding = false;
  // HTML documents (by their extension) are searched in the text a reader sees: markup left
  // out, references decoded, blank runs as one blank, markup and < > ( ) ; " ' as word edges.
  bool VisibleTextOnly = false;
};

// Bytes kept before each block for the carry: the longest occurrence a string can have.
constexpr size_t kMatchCarryRoom = 2048;

// Room for one file test: the carry, one block and a spare block for looking one read ahead.
class TMatchBuffer {
 public:
  TMatchBuffer();
  unsigned char* data() { return data_.get(); }
  unsigned char* spare() { return spare_.get(); }
  // The visible text of a block with its carry, and the marks of markup before its bytes;
  // made on first use.
  unsigned char* visible();
  unsigned char* edges();

  // From now on the blocks a file test reads first are kept, as many whole blocks as `bytes`
  // takes (at least one), so that a caller can look at the file's beginning without reading it
  // again. Not with buffer events, which change the blocks, nor with the matcher's modes.
  void KeepFirstBytes(size_t bytes);
  // The bytes kept of the last file test, from where it began reading; empty when none.
  std::string_view Kept() const { return {reinterpret_cast<const char*>(keep_.get()), kept_}; }

 private:
  friend class TFileMatcher;
  std::unique_ptr<unsigned char[]> data_;
  std::unique_ptr<unsigned char[]> spare_;
  std::unique_ptr<unsigned char[]> visible_;
  std::unique_ptr<unsigned char[]> edges_;
  std::unique_ptr<unsigned char[]> keep_;
  size_t keep_room_ = 0;
  size_t kept_ = 0;
};

// Where a searched buffer stands in its file: the byte before it (none at the file's start)
// and, asked only when an occurrence touches the buffer's end, whether that end is the file's.
struct TBufferContext {
  int prev_byte = -1;                    // -1: the buffer starts the file
  bool (*at_file_end)(void*) = nullptr;  // null: the buffer's end is the file's end
  void* at_file_end_arg = nullptr;
  bool AtFileEnd() const { return at_file_end == nullptr || at_file_end(at_file_end_arg); }
};

class TFileMatcher {
 public:
  explicit TFileMatcher(TMatchSettings settings);

  const TMatchSettings& Settings() const { return settings_; }

  // 1 match, 0 no match, -1 cannot open or read, -2 any other failure. `cancel`, when set,
  // ends the test early (the result is then meaningless). The events, when attached, are
  // called once per string and block.
  int32_t SearchFile(const std::string& path, TMatchBuffer& buffer,
                     const std::atomic<bool>* cancel = nullptr,
                     const TBeforeBufferScanEvent* before = nullptr,
                     const TAfterBufferScanEvent* after = nullptr) const;
  // Whether SearchOpenFile needs the file's path beyond the events (to tell HTML documents).
  bool NeedsPath() const { return settings_.VisibleTextOnly; }
  // The same on a file already open for reading (not closed here); `path` is for the events
  // and, when NeedsPath, tells HTML documents by their extension.
  // With `known_size` (from the file's metadata) reading ends once that many bytes are read;
  // kSizeFromShortRead (file_reader.h) reads a file whose metadata was not looked at.
  // With `hits`, the whole file is read and the accepted occurrences of all strings are
  // counted into it (the verdict is the same); -1 when the modes cannot count.
  int32_t SearchOpenFile(int fd, const std::string& path, TMatchBuffer& buffer,
                         const std::atomic<bool>* cancel = nullptr,
                         const TBeforeBufferScanEvent* before = nullptr,
                         const TAfterBufferScanEvent* after = nullptr, int64_t known_size = -1,
                         int64_t* hits = nullptr) const;

  // Searches `count` bytes of `buffer` for `needle` (already prepared: cut and, without case
  // sense, upper-cased) under the word rule, judging the buffer's edges by `context`. Without
  // case sense the buffer is compared as if upper-cased; it need not be converted.
  bool FindAccepted(const unsigned char* buffer, size_t count, const std::string& needle,
                    const TBufferContext& context) const;

  // The accepted occurrences of `needle` in `buffer` that end after its first `skip` bytes (the
  // carry, searched with the block before).
  int64_t CountAccepted(const unsigned char* buffer, size_t count, const std::string& needle,
                        const TBufferContext& context, size_t skip) const;

  // Whether the occurrence at `at` (length `m`) of the `count` bytes of `buffer` satisfies the
  // word rule, its edges judged by `context` (without case sense the neighbours are upper-cased).
  bool AcceptedAt(const unsigned char* buffer, size_t count, size_t at, size_t m,
                  const TBufferContext& context) const;

  // Whether the occurrence at `pos` (length `len`) satisfies the word rule, with the buffer's
  // own start and end taken as word edges.
  bool CheckWordBounds(const unsigned char* buffer, size_t count, size_t len, size_t pos) const;

  // A string with characters sought in several forms, and how the edges of a searched buffer
  // are judged for the word rule (defined where the modes are searched).
  struct TPattern;
  struct TWhere;

 private:
  void PrepareModes();
  // The test of a file by its bytes as read, all strings or (`first_only`) the first alone,
  // found or not.
  int32_t SearchPlain(FileReader& reader, const std::string& path, TMatchBuffer& buffer,
                      const std::atomic<bool>* cancel, const TBeforeBufferScanEvent* before,
                      const TAfterBufferScanEvent* after, int64_t* hits, bool first_only) const;
  // The test of a file with AnyEncoding or VisibleTextOnly.
  int32_t SearchModes(int fd, const std::string& path, TMatchBuffer& buffer,
                      const std::atomic<bool>* cancel, const TBeforeBufferScanEvent* before,
                      const TAfterBufferScanEvent* after, int64_t known_size) const;
  bool FindInModes(const unsigned char* buffer, size_t count, size_t string_index, bool visible,
                   const TWhere& where) const;
  bool WordOk(const unsigned char* buffer, size_t count, size_t start, size_t end,
              const TWhere& where) const;
  bool FindPattern(const unsigned char* buffer, size_t count, const TPattern& pattern,
                   const TWhere& where) const;

  TMatchSettings settings_;
  std::vector<std::string> cut_;      // the working strings as the events show them
  std::vector<std::string> needles_;  // the same, case-folded when case does not matter
  // With AnyEncoding or VisibleTextOnly: per string, the forms sought in the bytes as read and
  // in visible text (null when the needle alone is sought), the needle in visible text, and
  // the longest occurrence of each.
  bool modes_ = false;
  std::vector<std::shared_ptr<const TPattern>> raw_patterns_;
  std::vector<std::shared_ptr<const TPattern>> visible_patterns_;
  std::vector<std::string> visible_needles_;
  std::vector<size_t> raw_longest_;
  std::vector<size_t> visible_longest_;
  TCharSet visible_before_;  // the delimiter sets with the word edges of visible text
  TCharSet visible_after_;
};

// A search string as it is sought: cut at its first zero byte and at 255 bytes (moved back to
// the start of a UTF-8 character), upper-cased when case does not matter.
std::string PrepareSearchString(const std::string& text, bool case_sense);

// A search string as it is sought in visible text: prepared, with each run of blanks as one
// blank.
std::string PrepareVisibleSearchString(const std::string& text, bool case_sense);

// ASCII a-z to A-Z in place.
void UpperCaseAscii(unsigned char* data, size_t count);

// Position of the first occurrence of `needle` in `hay`, or `count` when none (also for an
// empty needle). Candidates are filtered on the needle's two rarest bytes.
// With `fold`, the needle is upper-case and the text is compared as if upper-cased (a-z only).
size_t FindBytes(const unsigned char* hay, size_t count, const unsigned char* needle,
                 size_t needle_len, bool fold = false);
// The same with the two filter offsets given (ra <= rb < needle_len; any two work).
size_t FindBytesAt(const unsigned char* hay, size_t count, const unsigned char* needle,
                   size_t needle_len, size_t ra, size_t rb, bool fold = false);
// The filter offsets that FindBytes picks for a needle.
void RareByteOffsets(const std::string& needle, size_t& ra, size_t& rb);

}  // namespace tevra
