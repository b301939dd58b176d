#include "search/file_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_set>
#include <utility>

#include "core/thread_group.h"
#include "search/file_reader.h"

namespace tevra {
namespace {

// Dates are day numbers counted from 1899-12-30, the time of day as the fraction.
constexpr int64_t kUnixEpochDayNumber = 25569;

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int32_t DaysInMonth(int32_t year, int32_t month) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  if (month == 2 && TFileScan::IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

bool EncodeDate(int32_t year, int32_t month, int32_t day, double& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return false;
  }
  out = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDayNumber);
  return true;
}

double LocalDayNumber(std::time_t t) {
  struct tm local {};
  localtime_r(&t, &local);
  const int64_t days = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  return static_cast<double>(days + kUnixEpochDayNumber) + seconds / 86400.0;
}

double EndOfToday() {
  const std::time_t now = std::time(nullptr);
  return std::floor(LocalDayNumber(now)) + 0.99999;
}

bool Compare(int64_t value, TFileCompType comp, int64_t limit) {
  switch (comp) {
    case fctEqual:
      return value == limit;
    case fctGreaterThan:
      return value > limit;
    case fctLessThan:
      return value < limit;
    case fctGreaterThanOrEqual:
      return value >= limit;
    case fctLessThanOrEqual:
      return value <= limit;
    case fctNone:
      break;
  }
  return true;
}

size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string PadLeft(const std::string& s, size_t width) {
  const size_t len = Utf8Length(s);
  return len >= width ? s : std::string(width - len, ' ') + s;
}

std::string LocaleThousandsSeparator() {
  std::string sep;
  if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
    if (const char* s = nl_langinfo_l(THOUSEP, loc)) sep = s;
    freelocale(loc);
  }
  return sep.empty() ? "," : sep;
}

std::string FormatThousandsWith(int64_t value, const std::string& sep) {
  const bool negative = value < 0;
  std::string digits = std::to_string(value);
  if (negative) digits.erase(0, 1);
  std::string out;
  const size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, lead);
  for (size_t i = lead; i < digits.size(); i += 3) {
    out += sep;
    out.append(digits, i, 3);
  }
  return negative ? "-" + out : out;
}

struct DirKey {
  dev_t dev;
  ino_t ino;
  bool operator==(const DirKey&) const = default;
};
struct DirKeyHash {
  size_t operator()(const DirKey& k) const {
    return std::hash<uint64_t>()(static_cast<uint64_t>(k.ino) * 1000003u ^
                                 static_cast<uint64_t>(k.dev));
  }
};

}  // namespace

std::string FormatThousands(int64_t value) {
  return FormatThousandsWith(value, LocaleThousandsSeparator());
}

std::string CoverageText(const TScanCoverage& coverage) {
  const std::string sep = LocaleThousandsSeparator();
  const auto n = [&sep](int64_t value) { return FormatThousandsWith(value, sep); };
  return n(coverage.examined) + (coverage.examined == 1 ? " file" : " files") + " examined; " +
         n(coverage.over_size) + " over the size limit; " + n(coverage.outside_age) +
         " older/newer than the age limit; " + n(coverage.unreadable) + " unreadable" +
         (coverage.unreadable_folders == 0
              ? std::string()
              : "; " + n(coverage.unreadable_folders) +
                    (coverage.unreadable_folders == 1 ? " unreadable folder"
                                                      : " unreadable folders"));
}

namespace {

// Whether a failure to open or look at an entry means it is simply not there (removed since
// it was listed, or a link to nothing), which a scan passes over without a word.
bool Absent(int error) {
  return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

// Whether the folder open as `dir_fd` lies on a local file system, where a read of a regular
// file returns less than it asked for only at the file's end.
bool ReadsWholeFiles(int dir_fd) {
  static constexpr unsigned long kLocalTypes[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // xfs
      0x9123683E,  // btrfs
      0x01021994,  // tmpfs
      0xF2F52010,  // f2fs
      0x794C7630,  // overlay
  };
  struct statfs fs {};
  if (dir_fd < 0 || ::fstatfs(dir_fd, &fs) != 0) return false;
  const auto type = static_cast<unsigned long>(fs.f_type) & 0xffffffffUL;
  for (const unsigned long local : kLocalTypes) {
    if (type == local) return true;
  }
  return false;
}

void NoteUnreadable(TScanCoverage& coverage, const std::string& path, int error) {
  if (coverage.unreadable_paths.size() < TScanCoverage::kMaxUnreadablePaths)
    coverage.unreadable_paths.push_back(TUnreadablePath{path, error});
}

}  // namespace

// One scan: the traversal, the look-ahead of folder listings and file tests, and the
// examination in order. The calling thread walks the tree and examines every file in traversal
// order; workers list the folders it will enter next and test the files it will examine next.
// Files to test wait in a ring of slots that workers claim by number, without a lock.
class TFileScan::Run {
 public:
  explicit Run(TFileScan& scan);
  ~Run();
  void Execute();

 private:
  enum State : uint64_t { kQueued, kRunning, kDone };
  static constexpr uint64_t kNoTicket = ~uint64_t{0};

  // What the thread that listed a folder found of one of its files, when an index may spare
  // reading it: looked at, tested for size and age and asked about. `kLooked` files still have
  // their contents read by a worker; `kDecided` ones are not read at all.
  enum Verdict : uint8_t { kUndecided, kLooked, kDecided };
  struct Looked {
    Verdict verdict = kUndecided;
    bool size_age_pass = false;
    bool over_size = false;
    bool outside_age = false;
    TSearchRec rec;
  };
  struct DirTask;
  // One listed folder: its entries and, while tests of its files are pending, its descriptor
  // for opening them by name. Shared by its frame and by the slots of its files.
  struct Listed {
    std::string path;  // ends with "/"
    TDirectoryListing listing;
    bool opened = false;
    int error = 0;         // why it could not be listed, when it counts as unreadable
    bool by_name = false;  // the listing's descriptor is kept for opening the files
    // On a local file system a short read of a regular file meets its end: the files' metadata
    // need not be looked at for their sizes.
    bool short_reads_end = false;
    std::atomic<int>* handles = nullptr;
    std::shared_ptr<const TListedDirectory> listed;  // set when found files are prepared
    double end_of_day = 0;
    std::vector<TSearchRec> subdirs;  // the folders to enter, in listing order
    std::vector<Looked> looked;       // by entry, when the listing thread looked at its files
    // The listings of its subdirs begun by the worker that listed it (by subdir, or null).
    std::vector<std::shared_ptr<DirTask>> ahead;
    ~Listed() {
      if (by_name) handles->fetch_sub(1);
    }
  };
  // A folder's listing made ahead of the traversal, by whichever thread comes to it first.
  // Once a worker has begun it, counted in the scan's ahead_ until it is taken or dropped.
  struct DirTask {
    explicit DirTask(Run& r) : run(r) {}
    ~DirTask() {
      if (counted.load()) run.ReleaseAhead();
    }
    DirTask(const DirTask&) = delete;
    DirTask& operator=(const DirTask&) = delete;
    Run& run;
    std::vector<uint32_t> key;  // the folder's place in the traversal: subdir numbers from the top
    std::atomic<bool> counted{false};
    std::string path;
    std::atomic<uint64_t> state{kQueued};
    std::shared_ptr<Listed> listed;
    std::exception_ptr failure;
  };
  // One place of the look-ahead: a file to test, or a folder about to be entered. Its ticket
  // is the item's number times four plus its state, so a worker holding a stale number never
  // takes the item that replaced it.
  struct Slot {
    std::atomic<uint64_t> ticket{kNoTicket};
    bool is_dir = false;
    std::shared_ptr<Listed> dir;                      // the file's folder
    const TDirectoryListing::Entry* entry = nullptr;  // the file's entry there
    const Looked* looked = nullptr;  // what the listing thread found of it, when it looked
    // Or a run of files decided when their folder was listed: those of the folder's entries
    // [run_begin, run_end) that the pattern numbered `pattern` lists.
    bool is_run = false;
    size_t run_begin = 0, run_end = 0, pattern = 0;
    std::string event_path;  // the entered folder's parent
    TSearchRec rec;          // the file's metadata, or the entered folder's record
    bool present = false;    // still a regular file when tested
    int error = 0;           // why the file, or the entered folder, could not be read
    bool size_age_pass = false;
    bool has_rec = false;  // rec holds the file's metadata (it was looked at)
    int32_t content = kNoMatch;
    bool over_size = false;    // left out by the size test
    bool outside_age = false;  // left out by the age test
    int64_t hits = 0;
    TPreparedFile prepared;
    std::exception_ptr failure;  // what the test threw, thrown again where it is examined
  };
  struct Frame {
    std::string path;
    std::vector<uint32_t> key;
    std::shared_ptr<Listed> dir;  // dropped once its files are in slots
    std::vector<TSearchRec> subdirs;
    std::vector<std::shared_ptr<DirTask>> ahead;  // listings of subdirs begun ahead, or null
    size_t pattern = 0;
    size_t next_entry = 0;
    bool files_done = false;
    size_t next_subdir = 0;
  };

  std::shared_ptr<Listed> ListDir(const std::string& path, bool look_at_files = false);
  bool LookAtFiles(Listed& dir) const;
  bool SizeAgePass(const Listed& dir, const TSearchRec& rec, bool& over_size,
                   bool& outside_age) const;
  void RunDirTask(DirTask& task, bool on_worker);
  bool MayListAhead() const { return dir_queued_.load() > 0 && ahead_.load() < max_ahead_; }
  static bool LaterInTraversal(const std::shared_ptr<DirTask>& a,
                               const std::shared_ptr<DirTask>& b) {
    return a->key > b->key;
  }
  size_t QueueAhead(const std::string& parent, const std::vector<uint32_t>& key,
                    const std::vector<TSearchRec>& subdirs,
                    std::vector<std::shared_ptr<DirTask>>& ahead);
  std::shared_ptr<Listed> TakeDir(DirTask& task);
  void PushFrame(std::shared_ptr<Listed> dir, std::vector<uint32_t> key);
  void ReleaseAhead();
  bool NextItem(Slot& slot);
  void Fill();
  static constexpr size_t kAllWorkers = ~size_t{0};
  void Wake(size_t work);
  // Files that follow each other, mostly of one folder, are taken by a worker a few at a time
  // while there is plenty to do: threads opening files of one folder at once contend for its
  // handle. The calling thread, which examines them in order, takes one at a time.
  static constexpr uint64_t kMostAtOnce = 8;
  bool ClaimSlot(TMatchBuffer& buffer, uint64_t most = kMostAtOnce);
  void RunSlot(uint64_t index, TMatchBuffer& buffer);
  void Await(uint64_t index);
  void Examine(uint64_t index, Slot& slot);
  void ExamineRun(const Slot& slot);
  void ShowExamined(const std::string& dir_path, const std::string& name);
  void AfterExamined();
  bool Listable(const TDirectoryListing::Entry& e, const std::string& pattern) const;
  static constexpr size_t kMostInRun = 256;
  std::string ResultLine(const std::string& dir_path, const TSearchRec& rec) const;
  void Stop();
  void NoteUnreadableFolder(const std::string& path, int error);
  void Shutdown();
  void WorkerLoop(const std::stop_token& token);
  void TestFile(Slot& slot, TMatchBuffer& buffer) const;

  TFileScan& scan_;
  // Settings taken when the scan starts.
  std::vector<std::string> patterns_;
  int32_t mask_ = 0;
  bool inc_subdir_ = true;
  bool content_ = false;
  TFileCompType size_comp_ = fctNone;
  int64_t size_limit_ = 0;
  TFileCompType age_comp_ = fctNone;
  int64_t age_limit_ = 0;
  TFileMatcher matcher_;
  bool buffer_events_ = false;
  bool prepare_found_ = false;
  bool count_hits_ = false;
  size_t keep_head_ = 0;  // bytes of each file kept for PrepareFoundFile
  // Whether every file's metadata is needed (size, age or date tests, an index), or that of
  // found files (shown, or given to the event); without either, a file listed as a regular
  // file is read without looking at its metadata.
  bool meta_for_all_ = false;
  bool meta_for_found_ = false;
  bool enter_pseudo_ = false;  // the scan starts on a pseudo file system
  // With an index at hand, the worker that lists a folder ahead also looks at its files and
  // asks the index about them, so that only the files the index cannot rule out are handed
  // to workers one by one.
  bool look_ahead_files_ = false;
  std::string thousands_sep_;
  std::string label_;  // the progress caption, its room reused

  // Folder handles open at once: few, and a small share of the descriptors the process may
  // have, so neither a deep tree nor a low limit leaves files that cannot be opened. Folders
  // are listed ahead only with room for their handles.
  int max_dir_handles_ = 0;
  std::atomic<int> open_dir_handles_{0};
  std::atomic<uint64_t> whole_reads_dev_{0};  // a device on which short reads end files, + 1
  size_t max_ahead_ = 0;
  std::atomic<size_t> ahead_{0};  // listings begun ahead and not yet taken or dropped
  std::atomic<size_t> dir_queued_{0};
  // Workers sleep on the epoch, which every new piece of work moves on. (Declared before
  // everything that holds listings begun ahead: dropping one may wake the workers.)
  std::atomic<uint32_t> epoch_{0};
  std::atomic<int> sleepers_{0};
  std::vector<Frame> stack_;
  std::unordered_set<DirKey, DirKeyHash> visited_;
  bool traversal_done_ = false;
  bool stopped_ = false;

  // The look-ahead ring: items numbered from 0 in traversal order; produced_ and consumed_
  // belong to the calling thread, published_ and claim_ are shared with the workers. Its slots
  // are made a block at a time as the traversal first reaches them, so a search of a few files
  // makes a few slots; a block once made stays until the scan ends.
  static constexpr size_t kSlotBlock = 256;
  size_t capacity_ = 1;
  size_t block_size_ = 1;  // capacity_ is a multiple of it
  std::unique_ptr<std::atomic<Slot*>[]> blocks_;
  std::vector<std::unique_ptr<Slot[]>> owned_blocks_;  // the calling thread's
  Slot& SlotOf(uint64_t index) const {
    const size_t at = index % capacity_;
    return blocks_[at / block_size_].load(std::memory_order_acquire)[at % block_size_];
  }
  Slot& MakeSlot(uint64_t index);
  void MakeRing(size_t capacity);
  uint64_t produced_ = 0;
  uint64_t consumed_ = 0;
  // Items that need a worker (files to test), by number in order: work_[n % capacity_] holds
  // the item of the n-th; published_ counts them and claim_ is the next one to take.
  std::unique_ptr<std::atomic<uint64_t>[]> work_;
  uint64_t queued_ = 0;
  std::atomic<uint64_t> published_{0};
  std::atomic<uint64_t> claim_{0};
  std::atomic<uint64_t> awaited_{kNoTicket};  // the item the calling thread waits for

  // Workers; none when everything runs on the calling thread.
  size_t workers_ = 0;
  std::atomic<bool> shutdown_{false};
  std::atomic<bool> cancel_{false};
  std::mutex dir_mutex_;
  // Listings to make, a heap: the first in traversal order on top.
  std::vector<std::shared_ptr<DirTask>> dir_queue_;
  TMatchBuffer own_buffer_;
  TThreadGroup group_;  // last: its threads are joined before the rest goes
};

TFileScan::Run::Run(TFileScan& scan) : scan_(scan), matcher_(scan.CurrentMatchSettings()) {
  const std::string& specs = scan_.FileSpecs;
  size_t start = 0;
  while (true) {
    const size_t semi = specs.find(';', start);
    patterns_.push_back(specs.substr(start, semi == std::string::npos ? semi : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  const TFileType ft = scan_.FileType;
  if (ft.Has(ftReadOnly)) mask_ |= faReadOnly;
  if (ft.Has(ftHidden)) mask_ |= faHidden;
  if (ft.Has(ftSystem)) mask_ |= faSysFile;
  if (ft.Has(ftVolumeID)) mask_ |= faVolumeID;
  if (ft.Has(ftArchive)) mask_ |= faArchive;
  inc_subdir_ = scan_.IncSubDir;
  content_ = !scan_.SearchStrings.empty();
  size_comp_ = scan_.FileSizeComp;
  size_limit_ = scan_.FileSize;
  age_comp_ = scan_.FileAgeComp;
  age_limit_ = scan_.FileAge;
  buffer_events_ = scan_.OnBeforeBufferScan || scan_.OnAfterBufferScan;
  prepare_found_ = static_cast<bool>(scan_.PrepareFoundFile);
  count_hits_ = prepare_found_ && scan_.CountHits;
  keep_head_ = prepare_found_ && content_ ? scan_.FoundFileHead : 0;
  if (keep_head_ > 0) own_buffer_.KeepFirstBytes(keep_head_);
  if (scan_.ShowSize) thousands_sep_ = LocaleThousandsSeparator();
  meta_for_all_ = size_comp_ != fctNone || age_comp_ != fctNone || scan_.StartYear() != 0 ||
                  scan_.EndYear() != 0 || static_cast<bool>(scan_.ContentKnownAbsent);
  meta_for_found_ =
      scan_.ShowSize || scan_.ShowDate || scan_.ShowAttr || static_cast<bool>(scan_.OnFoundFile);

  const int jobs = WorkThreads(scan_.Jobs);
  if (!buffer_events_ && jobs > 1) {
    // Bounded look-ahead: enough files that a worker or this thread losing its processor for a
    // while does not leave the others idle.
    capacity_ = std::min<size_t>(1024 * static_cast<size_t>(jobs), 16384);
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
      const rlim_t share = limit.rlim_cur / 4;
      max_dir_handles_ =
          share > static_cast<rlim_t>(64 + jobs) ? 64 : std::max(0, static_cast<int>(share) - jobs);
    }
    // Each folder listed ahead holds its handle until its files are tested; listing one takes
    // two descriptors for a moment.
    max_ahead_ = max_dir_handles_ >= 16 ? static_cast<size_t>(max_dir_handles_) : 0;
    // This thread runs tests too while it waits, so it counts as one of the jobs. Threads the
    // system refuses are not missed: this thread takes on every test no worker has begun.
    try {
      MakeRing(capacity_);
      work_ = std::make_unique<std::atomic<uint64_t>[]>(capacity_);
    } catch (const std::bad_alloc&) {
      capacity_ = 0;  // no room for the look-ahead: everything on this thread
    }
    if (capacity_ > 0)
      workers_ = group_.Start(static_cast<size_t>(jobs - 1),
                              [this](const std::stop_token& token, size_t) { WorkerLoop(token); });
    look_ahead_files_ = workers_ > 0 && content_ && static_cast<bool>(scan_.ContentKnownAbsent);
  }
  if (workers_ == 0) {
    MakeRing(1);
    // The folder being examined keeps its handle for opening its files by name.
    struct rlimit limit {};
    max_dir_handles_ = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= 16 ? 1 : 0;
    max_ahead_ = 0;
  }
}

TFileScan::Run::~Run() {
  Shutdown();
}

void TFileScan::Run::MakeRing(size_t capacity) {
  capacity_ = capacity;
  block_size_ = std::min(capacity, kSlotBlock);
  owned_blocks_.clear();
  blocks_ = std::make_unique<std::atomic<Slot*>[]>(capacity / block_size_);
  MakeSlot(0);
}

TFileScan::Run::Slot& TFileScan::Run::MakeSlot(uint64_t index) {
  const size_t at = index % capacity_;
  std::atomic<Slot*>& block = blocks_[at / block_size_];
  Slot* slots = block.load(std::memory_order_relaxed);
  if (!slots) {
    // Published before any worker may be handed an item of it (release, and the ring's own
    // publication after it).
    owned_blocks_.push_back(std::make_unique<Slot[]>(block_size_));
    slots = owned_blocks_.back().get();
    block.store(slots, std::memory_order_release);
  }
  return slots[at % block_size_];
}

void TFileScan::Run::Wake(size_t work) {
  epoch_.fetch_add(1);
  const int sleepers = sleepers_.load();
  if (sleepers <= 0) return;
  // As many sleepers as there are pieces of new work, all at once: a few folders to list do
  // not wake every worker, and a batch of files wakes them together, not one after the other
  // (each waiting for a processor on a busy machine).
  if (work >= static_cast<size_t>(sleepers)) {
    epoch_.notify_all();
  } else {
    for (size_t k = 0; k < work; ++k) epoch_.notify_one();
  }
}

void TFileScan::Run::Shutdown() {
  shutdown_ = true;
  cancel_ = true;
  group_.RequestStop();
  Wake(kAllWorkers);
}

void TFileScan::Run::WorkerLoop(const std::stop_token& token) {
  // A worker without room for its buffer is one worker fewer, as one that could not start.
  std::optional<TMatchBuffer> room;
  try {
    room.emplace();
    if (keep_head_ > 0) room->KeepFirstBytes(keep_head_);
  } catch (const std::bad_alloc&) {
    return;
  }
  TMatchBuffer& buffer = *room;
  while (!shutdown_.load() && !token.stop_requested()) {
    const uint32_t epoch = epoch_.load();
    // Folders first: the traversal waits for them.
    if (MayListAhead()) {
      std::shared_ptr<DirTask> task;
      {
        std::lock_guard<std::mutex> lock(dir_mutex_);
        if (!dir_queue_.empty()) {
          std::pop_heap(dir_queue_.begin(), dir_queue_.end(), LaterInTraversal);
          task = std::move(dir_queue_.back());
          dir_queue_.pop_back();
        }
        dir_queued_.store(dir_queue_.size());
      }
      if (task) {
        // A listing no one waits for any more (its parent was left out) is not made.
        if (task.use_count() > 1) RunDirTask(*task, true);
        continue;
      }
    }
    if (ClaimSlot(buffer)) continue;
    sleepers_.fetch_add(1);
    if (!shutdown_.load() && !MayListAhead() &&
        claim_.load() >= published_.load(std::memory_order_acquire)) {
      epoch_.wait(epoch);
    }
    sleepers_.fetch_sub(1);
  }
}

std::shared_ptr<TFileScan::Run::Listed> TFileScan::Run::ListDir(const std::string& path,
                                                                bool look_at_files) {
  auto dir = std::make_shared<Listed>();
  dir->path = !path.empty() && path.back() == '/' ? path : path + "/";
  if (age_comp_ != fctNone) dir->end_of_day = EndOfToday();  // only the age test asks
  if (!dir->listing.Open(dir->path)) {
    const int error = errno;
    if (!Absent(error)) dir->error = error != 0 ? error : EIO;
    return dir;
  }
  dir->opened = true;
  // A folder whose entries could be read only in part (a failing medium) counts as unreadable;
  // the entries read are searched.
  if (dir->listing.ReadError() != 0) dir->error = dir->listing.ReadError();
  if (prepare_found_)
    dir->listed = std::make_shared<const TListedDirectory>(dir->path, dir->listing);
  if (inc_subdir_) {
    const dev_t dev = dir->listing.Dev();
    for (const TDirectoryListing::Entry& e : dir->listing.Entries()) {
      // Hidden folders are never entered ("." and ".." are not listed).
      if (e.name[0] == '.') continue;
      if (e.type != DT_DIR && e.type != DT_LNK && e.type != DT_UNKNOWN) continue;
      TSearchRec rec;
      if (!StatEntry(dir->listing.Fd(), e.name, rec) || (rec.Attr & faDirectory) == 0) continue;
      // Only a folder on another device can be a pseudo file system's mount point.
      if (rec.Dev != dev && !enter_pseudo_ && IsPseudoFileSystem(dir->path + e.name, rec.Dev)) {
        continue;
      }
      dir->subdirs.push_back(std::move(rec));
    }
  }
  // The files are opened by name relative to the folder while there is room for its handle.
  if (max_dir_handles_ > 0 && open_dir_handles_.fetch_add(1) < max_dir_handles_) {
    dir->by_name = true;
    dir->handles = &open_dir_handles_;
  } else {
    if (max_dir_handles_ > 0) open_dir_handles_.fetch_sub(1);
  }
  if (content_ && !meta_for_all_) {
    // Asked once for each device: most trees lie on one.
    const dev_t dev = dir->listing.Dev();
    if (whole_reads_dev_.load(std::memory_order_relaxed) == static_cast<uint64_t>(dev) + 1) {
      dir->short_reads_end = true;
    } else if (ReadsWholeFiles(dir->listing.Fd())) {
      dir->short_reads_end = true;
      whole_reads_dev_.store(static_cast<uint64_t>(dev) + 1, std::memory_order_relaxed);
    }
  }
  // A folder none of whose files is left to open keeps no handle.
  if (look_at_files && !LookAtFiles(*dir) && dir->by_name) {
    dir->by_name = false;
    open_dir_handles_.fetch_sub(1);
  }
  if (!dir->by_name) dir->listing.Close();
  return dir;
}

bool TFileScan::Run::SizeAgePass(const Listed& dir, const TSearchRec& rec, bool& over_size,
                                 bool& outside_age) const {
  over_size = outside_age = false;
  if (size_comp_ != fctNone && !Compare(rec.Size, size_comp_, size_limit_)) {
    over_size = true;
    return false;
  }
  if (age_comp_ != fctNone) {
    const int64_t age =
        static_cast<int64_t>(std::trunc(dir.end_of_day - LocalDayNumber(rec.MTime)));
    if (!Compare(age, age_comp_, age_limit_)) {
      outside_age = true;
      return false;
    }
  }
  return true;
}

// The files of the folder that the traversal will examine are looked at here, one thread per
// folder and relative to its own handle, and each that passes the size and age tests is asked
// about; what is found is used when the files come to be examined, as if a worker had found it
// then. A file that cannot be looked at, or is not a regular file here, is left to the workers.
// Returns whether any file is left to open.
bool TFileScan::Run::LookAtFiles(Listed& dir) const {
  const auto& entries = dir.listing.Entries();
  try {
    dir.looked.resize(entries.size());
  } catch (const std::bad_alloc&) {
    dir.looked.clear();
    return true;
  }
  bool to_open = false;
  const int fd = dir.listing.Fd();
  for (size_t i = 0; i < entries.size() && !cancel_.load(std::memory_order_relaxed); ++i) {
    const TDirectoryListing::Entry& e = entries[i];
    if (e.name[0] == '.' && (mask_ & faHidden) == 0) continue;
    if (e.type != DT_REG) {
      to_open |= e.type == DT_LNK || e.type == DT_UNKNOWN;
      continue;
    }
    bool named = false;
    for (const std::string& pattern : patterns_) {
      if (MatchesFilePattern(e.name, pattern)) {
        named = true;
        break;
      }
    }
    if (!named) continue;
    struct stat st {};
    Looked& l = dir.looked[i];
    if (::fstatat(fd, e.name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode) ||
        !FillSearchRec(e.name, st, l.rec)) {
      to_open = true;
      continue;
    }
    l.size_age_pass = SizeAgePass(dir, l.rec, l.over_size, l.outside_age);
    bool absent = false;
    if (l.size_age_pass) {
      // What the hint throws is thrown again when the file is tested in turn.
      try {
        absent = scan_.ContentKnownAbsent(dir.path, e.name, st);
      } catch (...) {
        l = Looked();
        return true;
      }
    }
    l.verdict = !l.size_age_pass || absent ? kDecided : kLooked;
    to_open |= l.verdict == kLooked;
  }
  return to_open || cancel_.load(std::memory_order_relaxed);
}

void TFileScan::Run::RunDirTask(DirTask& task, bool on_worker) {
  uint64_t expected = kQueued;
  if (!task.state.compare_exchange_strong(expected, kRunning)) return;  // taken already
  if (on_worker) {
    ahead_.fetch_add(1);
    task.counted.store(true);
  }
  if (!cancel_.load(std::memory_order_relaxed)) {
    try {
      task.listed = ListDir(task.path, on_worker && look_ahead_files_);
      // A worker goes on ahead with the folders this one leads to.
      if (on_worker && !task.listed->subdirs.empty()) {
        const size_t queued =
            QueueAhead(task.listed->path, task.key, task.listed->subdirs, task.listed->ahead);
        if (queued > 0) Wake(queued);
      }
    } catch (...) {
      task.failure = std::current_exception();
    }
  }
  task.state.store(kDone, std::memory_order_release);
  task.state.notify_all();
}

// Queues the listings of `subdirs` of `parent` (at `key` in the traversal) that `ahead` (by
// subdir, or empty) lacks. Workers make them first in traversal order, while fewer than
// max_ahead_ are made and not yet taken. Returns how many were queued.
size_t TFileScan::Run::QueueAhead(const std::string& parent, const std::vector<uint32_t>& key,
                                  const std::vector<TSearchRec>& subdirs,
                                  std::vector<std::shared_ptr<DirTask>>& ahead) {
  if (ahead.empty()) ahead.resize(subdirs.size());
  std::vector<std::shared_ptr<DirTask>> fresh;
  for (size_t k = 0; k < subdirs.size(); ++k) {
    if (ahead[k]) continue;
    ahead[k] = std::make_shared<DirTask>(*this);
    ahead[k]->path = parent + subdirs[k].Name;
    ahead[k]->key.reserve(key.size() + 1);
    ahead[k]->key = key;
    ahead[k]->key.push_back(static_cast<uint32_t>(k));
    fresh.push_back(ahead[k]);
  }
  if (fresh.empty()) return 0;
  std::lock_guard<std::mutex> lock(dir_mutex_);
  for (auto& task : fresh) {
    dir_queue_.push_back(std::move(task));
    std::push_heap(dir_queue_.begin(), dir_queue_.end(), LaterInTraversal);
  }
  dir_queued_.store(dir_queue_.size());
  return fresh.size();
}

// A listing made ahead was taken or dropped: when the workers stopped listing for want of room
// and half the room is free again, they go on.
void TFileScan::Run::ReleaseAhead() {
  if (ahead_.fetch_sub(1) == max_ahead_ / 2 + 1 && dir_queued_.load() > 0) Wake(kAllWorkers);
}

std::shared_ptr<TFileScan::Run::Listed> TFileScan::Run::TakeDir(DirTask& task) {
  RunDirTask(task, false);  // here and now unless a worker has begun it
  uint64_t state = task.state.load(std::memory_order_acquire);
  while (state != kDone) {
    task.state.wait(state, std::memory_order_acquire);
    state = task.state.load(std::memory_order_acquire);
  }
  if (task.counted.exchange(false)) ReleaseAhead();
  // A listing a worker could not make (no memory left to it) or skipped (a cancel) is made
  // here; what fails here fails the scan.
  if (task.failure || !task.listed) return ListDir(task.path);
  return std::move(task.listed);
}

void TFileScan::Run::PushFrame(std::shared_ptr<Listed> dir, std::vector<uint32_t> key) {
  Frame frame;
  frame.path = dir->path;
  frame.key = std::move(key);
  frame.subdirs = std::move(dir->subdirs);
  frame.ahead = std::move(dir->ahead);
  frame.dir = std::move(dir);
  // The folders this one leads to are listed ahead, in the order they will be entered, unless
  // the worker that listed it has begun them.
  size_t queued = 0;
  if (max_ahead_ > 0 && !frame.subdirs.empty())
    queued = QueueAhead(frame.path, frame.key, frame.subdirs, frame.ahead);
  frame.ahead.resize(frame.subdirs.size());
  stack_.push_back(std::move(frame));
  if (queued > 0) Wake(queued);
}

bool TFileScan::Run::NextItem(Slot& slot) {
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    if (!f.files_done) {
      const auto& entries = f.dir->listing.Entries();
      while (f.pattern < patterns_.size()) {
        const std::string& pattern = patterns_[f.pattern];
        while (f.next_entry < entries.size()) {
          const TDirectoryListing::Entry& e = entries[f.next_entry++];
          if (!Listable(e, pattern)) continue;
          slot.is_dir = false;
          slot.is_run = false;
          slot.dir = f.dir;
          slot.entry = &e;
          slot.looked = nullptr;
          slot.present = false;
          slot.error = 0;
          slot.size_age_pass = false;
          slot.has_rec = false;
          slot.over_size = slot.outside_age = false;
          slot.content = kNoMatch;
          slot.prepared = TPreparedFile();
          slot.failure = nullptr;
          if (!f.dir->looked.empty()) {
            const auto& looked = f.dir->looked;
            const Looked& l = looked[f.next_entry - 1];
            if (l.verdict == kDecided) {
              // Decided files that follow each other are examined together, without a slot
              // each: up to the next file listed here that is not decided.
              slot.is_run = true;
              slot.run_begin = f.next_entry - 1;
              slot.pattern = f.pattern;
              const size_t most = std::min(entries.size(), slot.run_begin + kMostInRun);
              while (f.next_entry < most && (looked[f.next_entry].verdict == kDecided ||
                                             !Listable(entries[f.next_entry], pattern))) {
                ++f.next_entry;
              }
              slot.run_end = f.next_entry;
            } else if (l.verdict == kLooked) {
              slot.looked = &l;
              slot.present = slot.has_rec = true;
              slot.size_age_pass = l.size_age_pass;
              slot.over_size = l.over_size;
              slot.outside_age = l.outside_age;
            }
          }
          return true;
        }
        ++f.pattern;
        f.next_entry = 0;
      }
      f.files_done = true;
      // The folder's entries and handle go once its files are tested.
      f.dir.reset();
    }
    while (f.next_subdir < f.subdirs.size()) {
      const size_t k = f.next_subdir++;
      TSearchRec& rec = f.subdirs[k];
      std::shared_ptr<DirTask> task = std::move(f.ahead[k]);
      if (!visited_.insert(DirKey{rec.Dev, rec.Ino}).second) continue;
      std::shared_ptr<Listed> child = task ? TakeDir(*task) : ListDir(f.path + rec.Name);
      std::vector<uint32_t> key;
      key.reserve(f.key.size() + 1);
      key = f.key;
      key.push_back(static_cast<uint32_t>(k));
      slot.is_dir = true;
      slot.is_run = false;
      slot.looked = nullptr;
      slot.event_path = f.path;
      slot.rec = rec;
      slot.error = child->error;
      PushFrame(std::move(child), std::move(key));  // invalidates f
      return true;
    }
    stack_.pop_back();
  }
  return false;
}

void TFileScan::Run::Fill() {
  const uint64_t first = queued_;
  while (!traversal_done_ && produced_ - consumed_ < capacity_) {
    Slot& slot = MakeSlot(produced_);
    if (!NextItem(slot)) {
      traversal_done_ = true;
      break;
    }
    // Folders, and files decided when their folder was listed, need no worker.
    const bool done = slot.is_dir || slot.is_run;
    slot.ticket.store(produced_ * 4 + (done ? kDone : kQueued), std::memory_order_release);
    if (!done && workers_ > 0) {
      work_[queued_ % capacity_].store(produced_, std::memory_order_relaxed);
      ++queued_;
    }
    ++produced_;
  }
  if (queued_ != first) {
    published_.store(queued_, std::memory_order_release);
    Wake(queued_ - first);
  }
}

bool TFileScan::Run::ClaimSlot(TMatchBuffer& buffer, uint64_t most) {
  uint64_t next = claim_.load();
  uint64_t take = 0;
  do {
    const uint64_t published = published_.load(std::memory_order_acquire);
    if (next >= published) return false;
    take = std::clamp<uint64_t>((published - next) / (2 * (workers_ + 1)), 1, most);
  } while (!claim_.compare_exchange_weak(next, next + take));
  // An entry may have been taken by a later item once its own was done and left the ring:
  // RunSlot runs an item only while it waits in its slot.
  uint64_t items[kMostAtOnce];
  for (uint64_t k = 0; k < take; ++k)
    items[k] = work_[(next + k) % capacity_].load(std::memory_order_relaxed);
  for (uint64_t k = 0; k < take; ++k) RunSlot(items[k], buffer);
  return true;
}

void TFileScan::Run::RunSlot(uint64_t index, TMatchBuffer& buffer) {
  Slot& slot = SlotOf(index);
  uint64_t expected = index * 4 + kQueued;
  if (!slot.ticket.compare_exchange_strong(expected, index * 4 + kRunning,
                                           std::memory_order_acq_rel)) {
    return;  // taken already, or long done and replaced
  }
  if (!cancel_.load(std::memory_order_relaxed)) {
    try {
      TestFile(slot, buffer);
    } catch (...) {
      slot.failure = std::current_exception();
    }
  }
  // Both sides store, then look (sequentially consistent): either the waiting thread sees the
  // test done, or this one sees it waiting and wakes it.
  slot.ticket.store(index * 4 + kDone);
  if (awaited_.load() == index) slot.ticket.notify_all();
}

void TFileScan::Run::Await(uint64_t index) {
  // A test that no worker has begun yet is run here rather than waited for; while a worker
  // finishes it, this thread takes on the next tests.
  Slot& slot = SlotOf(index);
  const uint64_t done = index * 4 + kDone;
  if (slot.ticket.load(std::memory_order_acquire) == done) return;
  RunSlot(index, own_buffer_);
  while (slot.ticket.load(std::memory_order_acquire) != done && ClaimSlot(own_buffer_, 1)) {
  }
  awaited_.store(index);
  uint64_t ticket = slot.ticket.load();
  while (ticket != done) {
    slot.ticket.wait(ticket, std::memory_order_acquire);
    ticket = slot.ticket.load(std::memory_order_acquire);
  }
  awaited_.store(kNoTicket);
}

void TFileScan::Run::TestFile(Slot& slot, TMatchBuffer& buffer) const {
  const Listed& dir = *slot.dir;
  const std::string& entry_name = slot.entry->name;
  // The full path only where it is used: opening without a folder handle, the events, and a
  // matcher that tells documents by their names.
  const std::string path = dir.by_name && !buffer_events_ && !matcher_.NeedsPath()
                               ? std::string()
                               : dir.path + entry_name;
  const int dir_fd = dir.by_name ? dir.listing.Fd() : AT_FDCWD;
  const char* name = dir.by_name ? entry_name.c_str() : path.c_str();
  constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  // A regular file is opened once for its metadata and contents; anything else is looked at
  // first, so FIFOs and devices are never opened.
  struct TFd {
    int fd = -1;
    ~TFd() {
      if (fd >= 0) ::close(fd);
    }
  } file;
  int& fd = file.fd;
  struct stat st {};
  // With an index at hand most files are never read: their metadata is enough.
  const bool hinted = static_cast<bool>(scan_.ContentKnownAbsent);
  // A file whose contents are not looked at is not opened: its metadata is enough.
  if (slot.entry->type == DT_REG && !hinted && (content_ || prepare_found_)) {
    fd = ::openat(dir_fd, name, kOpenFlags);
  }
  // Listed as a regular file, and no test asks for its metadata: it is read (or, without
  // keywords, taken) as it is, and only a found file whose metadata is shown is looked at.
  if (slot.entry->type == DT_REG && !meta_for_all_ && !buffer_events_ &&
      (content_ ? fd >= 0 && dir.short_reads_end : !prepare_found_)) {
    slot.present = slot.size_age_pass = true;
    slot.over_size = slot.outside_age = false;
    if (content_) {
      slot.content =
          matcher_.SearchOpenFile(fd, path, buffer, &cancel_, nullptr, nullptr, kSizeFromShortRead,
                                  count_hits_ ? &slot.hits : nullptr);
    }
    const bool found = !content_ || slot.content == kMatch;
    // A failed read is looked into: what became something else is passed over as before.
    if ((found && meta_for_found_) || slot.content < 0) {
      const int looked = fd >= 0 ? fstat(fd, &st) : ::fstatat(dir_fd, name, &st, 0);
      if (looked != 0 || !S_ISREG(st.st_mode)) {
        slot.present = false;
        if (looked != 0 && !Absent(errno)) slot.error = errno;
        return;
      }
      slot.has_rec = FillSearchRec(entry_name, st, slot.rec);
    }
    if (prepare_found_ && found) {
      slot.prepared =
          scan_.PrepareFoundFile(dir.path + entry_name, fd, content_ ? buffer.Kept() : "");
      slot.prepared.hits = slot.hits;
    }
    return;
  }
  bool known_absent = false;
  if (slot.looked != nullptr) {
    // Looked at and asked about when its folder was listed (the slot holds the outcome): the
    // index could not rule it out, so it is read.
    slot.rec = slot.looked->rec;
  } else {
    if (fd >= 0 ? fstat(fd, &st) != 0 : ::fstatat(dir_fd, name, &st, 0) != 0) {
      // Gone since the listing, or a broken link: as if never listed. Anything else (no
      // permission to look, a path too long to name) is counted as unreadable.
      if (!Absent(errno)) slot.error = errno;
      return;
    }
    if (!S_ISREG(st.st_mode) || !FillSearchRec(entry_name, st, slot.rec)) return;
    slot.has_rec = true;
    slot.present = true;
    slot.size_age_pass = SizeAgePass(dir, slot.rec, slot.over_size, slot.outside_age);
    known_absent = slot.size_age_pass && content_ && hinted && fd < 0 &&
                   scan_.ContentKnownAbsent(dir.path, entry_name, st);
  }
  if (known_absent) {
    slot.content = kNoMatch;
  } else if (slot.size_age_pass && content_) {
    // Opened only now (a link, or a type the listing did not tell): still a regular file?
    bool regular = fd >= 0;
    if (fd < 0) {
      fd = ::openat(dir_fd, name, kOpenFlags);
      regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
      if (fd < 0) slot.error = errno;
    }
    if (!regular) {
      slot.content = kReadFailure;
    } else if (buffer_events_) {
      slot.content = matcher_.SearchOpenFile(fd, path, buffer, nullptr, &scan_.OnBeforeBufferScan,
                                             &scan_.OnAfterBufferScan, st.st_size);
    } else {
      slot.content = matcher_.SearchOpenFile(fd, path, buffer, &cancel_, nullptr, nullptr,
                                             st.st_size, count_hits_ ? &slot.hits : nullptr);
    }
  }
  // What the caller shows of a file about to be accepted is prepared while the file is open
  // here: the scan's threads read it with the data still at hand, instead of the caller opening
  // every result again after the scan.
  if (prepare_found_ && slot.size_age_pass && (!content_ || slot.content == kMatch)) {
    slot.prepared =
        scan_.PrepareFoundFile(dir.path + entry_name, fd, content_ ? buffer.Kept() : "");
    slot.prepared.hits = slot.hits;
  }
}

std::string TFileScan::Run::ResultLine(const std::string& dir_path, const TSearchRec& rec) const {
  std::string line = scan_.IncDirName ? dir_path + rec.Name : rec.Name;
  if (scan_.ShowSize) line += "  " + PadLeft(FormatThousandsWith(rec.Size, thousands_sep_), 12);
  if (scan_.ShowDate) {
    struct tm local {};
    localtime_r(&rec.MTime, &local);
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%4.2d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    line += "  " + PadLeft(date, 10) + "  " + PadLeft(time, 8);
  }
  if (scan_.ShowAttr) {
    static constexpr struct {
      int32_t bit;
      char letter;
    } kLetters[] = {{faReadOnly, 'R'}, {faHidden, 'H'},    {faSysFile, 'S'},
                    {faVolumeID, 'V'}, {faDirectory, 'D'}, {faArchive, 'A'}};
    line += "  ";
    for (const auto& l : kLetters) line += (rec.Attr & l.bit) ? l.letter : '-';
  }
  return line;
}

void TFileScan::Run::Examine(uint64_t index, Slot& slot) {
  Await(index);
  if (slot.failure) std::rethrow_exception(std::exchange(slot.failure, nullptr));
  TScanCoverage& coverage = scan_.Coverage;
  const std::string& dir_path = slot.dir->path;
  // Gone, or not a regular file: the listing would not have shown it. One that could not even
  // be looked at is counted unreadable.
  if (!slot.present) {
    if (slot.error != 0) {
      ++coverage.unreadable;
      NoteUnreadable(coverage, dir_path + slot.entry->name, slot.error);
    }
    return;
  }
  ++coverage.examined;
  if (slot.over_size) ++coverage.over_size;
  if (slot.outside_age) ++coverage.outside_age;
  if (slot.size_age_pass && content_ && slot.content < 0) {
    ++coverage.unreadable;
    NoteUnreadable(coverage, dir_path + slot.entry->name, slot.error);
  }
  ShowExamined(dir_path, slot.entry->name);
  TSearchRec& rec = slot.rec;
  bool accepted = slot.size_age_pass;
  if (scan_.StartYear() != 0 && scan_.EndYear() != 0) {
    double start = 0, end = 0;
    if (EncodeDate(scan_.StartYear(), scan_.StartMonth(), scan_.StartDay(), start) &&
        EncodeDate(scan_.EndYear(), scan_.EndMonth(), scan_.EndDay(), end)) {
      const double t = LocalDayNumber(rec.MTime);
      if (!(start < t && t < end)) accepted = false;
    }
  }
  if (slot.size_age_pass && content_ && slot.content <= 0) accepted = false;
  if (accepted) {
    // Only the name of a file whose metadata is neither tested nor shown is taken.
    if (!slot.has_rec) rec.Name = slot.entry->name;
    // The packed time is only seen by the event.
    if (scan_.OnFoundFile) {
      rec.Time = PackedLocalTime(rec.MTime);
      scan_.OnFoundFile(dir_path, rec);
    }
    scan_.FoundFiles.push_back(ResultLine(dir_path, rec));
    if (prepare_found_) {
      scan_.FoundPrepared.resize(scan_.FoundFiles.size() - 1);
      // A link's target lives elsewhere: its own folder says nothing of the target.
      if (slot.entry->type == DT_REG) slot.prepared.directory = slot.dir->listed;
      scan_.FoundPrepared.push_back(std::move(slot.prepared));
    }
  }
  slot.prepared = TPreparedFile();
  AfterExamined();
}

// Files decided when their folder was listed: present, looked at, not read (left out by the
// size or age test, or known by the index not to hold the keywords), so none is accepted.
void TFileScan::Run::ExamineRun(const Slot& slot) {
  const Listed& dir = *slot.dir;
  const auto& entries = dir.listing.Entries();
  const std::string& pattern = patterns_[slot.pattern];
  TScanCoverage& coverage = scan_.Coverage;
  for (size_t i = slot.run_begin; i < slot.run_end && !stopped_; ++i) {
    const TDirectoryListing::Entry& e = entries[i];
    if (!Listable(e, pattern)) continue;
    const Looked& l = dir.looked[i];
    ++coverage.examined;
    if (l.over_size) ++coverage.over_size;
    if (l.outside_age) ++coverage.outside_age;
    ShowExamined(dir.path, e.name);
    AfterExamined();
  }
}

// The progress caption of a file about to be examined, and the completion of the date range.
void TFileScan::Run::ShowExamined(const std::string& dir_path, const std::string& name) {
  if (scan_.CurrInfoLabel) {
    label_.assign(dir_path);
    label_ += name;
    label_.append(78, ' ');
    scan_.CurrInfoLabel(label_);
  }
  if (scan_.EndYear() != 0 && scan_.StartYear() == 0) {
    scan_.start_year_ = 1900;
    scan_.start_month_ = 1;
    scan_.start_day_ = 1;
  }
}

// After each examined file: the window's messages, then a stop or the match limit.
void TFileScan::Run::AfterExamined() {
  if (scan_.ProcessMessages) scan_.ProcessMessages();
  if (scan_.Aborted) {
    scan_.FoundFiles.push_back(kAbortedLine);
    Stop();
    return;
  }
  if (scan_.MatchLimit > 0 && scan_.FoundFiles.size() >= static_cast<size_t>(scan_.MatchLimit)) {
    scan_.FoundFiles.push_back(kMatchLimitLine);
    Stop();
  }
}

// Whether the traversal examines entry `e` under `pattern`. Directories are never listed among
// the files; links and unknown types are looked at by the file test.
bool TFileScan::Run::Listable(const TDirectoryListing::Entry& e, const std::string& pattern) const {
  if (!MatchesFilePattern(e.name, pattern)) return false;
  if (e.name[0] == '.' && (mask_ & faHidden) == 0) return false;
  return e.type == DT_REG || e.type == DT_LNK || e.type == DT_UNKNOWN;
}

void TFileScan::Run::NoteUnreadableFolder(const std::string& path, int error) {
  ++scan_.Coverage.unreadable_folders;
  NoteUnreadable(scan_.Coverage, path, error);
}

void TFileScan::Run::Stop() {
  stopped_ = true;
  cancel_ = true;
  std::lock_guard<std::mutex> lock(dir_mutex_);
  dir_queue_.clear();
  dir_queued_.store(0);
}

void TFileScan::Run::Execute() {
  std::string root = scan_.Directory;
  if (scan_.SearchAllDrives) root = "/";  // one root on this system
  struct stat root_stat {};
  if (::stat(root.c_str(), &root_stat) == 0)
    enter_pseudo_ = IsPseudoFileSystem(root, root_stat.st_dev);
  std::shared_ptr<Listed> top = ListDir(root);
  if (top->opened) visited_.insert(DirKey{top->listing.Dev(), top->listing.Ino()});
  if (top->error != 0) NoteUnreadableFolder(top->path, top->error);
  PushFrame(std::move(top), {});
  while (!stopped_) {
    if (produced_ - consumed_ <= capacity_ * 3 / 4) Fill();
    if (consumed_ == produced_) break;
    const uint64_t index = consumed_;
    Slot& slot = SlotOf(index);
    // A stop requested from an event handler ends the loops without a line.
    if (scan_.Aborted) break;
    if (group_.StopRequested()) break;  // a worker failed: thrown below
    if (slot.is_run) {
      ExamineRun(slot);
    } else if (!slot.is_dir) {
      Examine(index, slot);
    } else {
      if (slot.error != 0) NoteUnreadableFolder(slot.event_path + slot.rec.Name + "/", slot.error);
      if (scan_.OnFoundDirectory) scan_.OnFoundDirectory(slot.event_path, slot.rec);
    }
    slot.dir.reset();  // the folder's handle goes with its last file
    ++consumed_;
  }
  // A worker that failed outside a file's test fails the scan too.
  Shutdown();
  group_.Join();
}

TFileScan::TFileScan() : DelimitersBefore(MakeCharSet(" ")), DelimitersAfter(MakeCharSet(" ,.")) {}

TFileScan::~TFileScan() = default;

TMatchSettings TFileScan::CurrentMatchSettings() const {
  TMatchSettings s;
  s.SearchStrings = SearchStrings;
  s.SearchType = SearchType;
  s.SearchStringType = SearchStringType;
  s.CaseSense = CaseSense;
  s.DelimitersBefore = DelimitersBefore;
  s.DelimitersAfter = DelimitersAfter;
  s.AnyEncoding = AnyEncoding;
  s.VisibleTextOnly = VisibleTextOnly;
  return s;
}

void TFileScan::SetStartScan(bool value) {
  if (!value) return;
  Aborted = false;
  Coverage = TScanCoverage();
  if (!AppendItems) FoundFiles.clear();
  if (!AppendItems || !PrepareFoundFile) FoundPrepared.clear();
  if (OnStartSearch) OnStartSearch();
  {
    Run run(*this);
    run.Execute();
  }
  if (OnEndSearch) OnEndSearch();
}

bool TFileScan::IsLeapYear(int32_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

void TFileScan::SetStartYear(int32_t value) {
  if (value == start_year_) return;
  if (value != 0 && value <= 1900)
    throw EInvalidStartEndDate("Invalid Start Year: Year Must be > 1900 - Or Equal 0");
  start_year_ = value;
}

void TFileScan::SetStartMonth(int32_t value) {
  if (value == start_month_) return;
  if (value != 0 && (value <= 0 || value > 12))
    throw EInvalidStartEndDate("Invalid Start Month: Month Must be 0 < Month > 13 - Or Equal to 0");
  start_month_ = value;
}

void TFileScan::SetStartDay(int32_t value) {
  if (value == start_day_) return;
  if (value != 0 && (value <= 0 || value > DaysInMonth(start_year_, start_month_)))
    throw EInvalidStartEndDate("Invalid Start Day: Day Must be 0 > Day < (Max for Month)");
  start_day_ = value;
}

void TFileScan::SetEndYear(int32_t value) {
  if (value == end_year_) return;
  if (value != 0 && value <= 1900)
    throw EInvalidStartEndDate("Invalid End Year: Year Must be > 1900 or Equal 0");
  end_year_ = value;
}

void TFileScan::SetEndMonth(int32_t value) {
  if (value == end_month_) return;
  if (value != 0 && (value <= 0 || value > 12))
    throw EInvalidStartEndDate("Invalid End Month: Month Must be 0 < Month > 13 - Or Equal to 0");
  end_month_ = value;
}

void TFileScan::SetEndDay(int32_t value) {
  if (value == end_day_) return;
  if (value != 0 && (value <= 0 || value > DaysInMonth(end_year_, end_month_)))
    throw EInvalidStartEndDate("Invalid End Day: Day Must be 0 > Day < (Max for Month)");
  end_day_ = value;
}

int32_t TFileScan::SearchFile(const std::string& file_name) {
  TFileMatcher matcher(CurrentMatchSettings());
  TMatchBuffer buffer;
  return matcher.SearchFile(file_name, buffer, nullptr, &OnBeforeBufferScan, &OnAfterBufferScan);
}

int32_t TFileScan::ScanBuffer(char* buffer, const char* search_string, int32_t count) {
  if (buffer == nullptr || search_string == nullptr || count < 0) return -1;
  auto* bytes = reinterpret_cast<unsigned char*>(buffer);
  if (!CaseSense) UpperCaseAscii(bytes, static_cast<size_t>(count));
  TFileMatcher matcher(CurrentMatchSettings());
  const std::string needle = PrepareSearchString(search_string, CaseSense);
  return matcher.FindAccepted(bytes, static_cast<size_t>(count), needle, TBufferContext{}) ? 1 : 0;
}

bool TFileScan::CheckWordBounds(const char* buffer_start, int32_t count, const char* search_string,
                                const char* pos) {
  TFileMatcher matcher(CurrentMatchSettings());
  const size_t len = PrepareSearchString(search_string, true).size();
  return matcher.CheckWordBounds(reinterpret_cast<const unsigned char*>(buffer_start),
                                 static_cast<size_t>(count), len,
                                 static_cast<size_t>(pos - buffer_start));
}

}  // namespace tevra
