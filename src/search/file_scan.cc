#include "search/file_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "core/thread_group.h"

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

// One scan: the traversal, the look-ahead of file tests and the examination in order.
class TFileScan::Run {
 public:
  explicit Run(TFileScan& scan);
  ~Run();
  void Execute();

 private:
  enum JobState : int { kQueued, kRunning, kDone };
  // A directory kept open while tests of its files are pending, so they are opened by name.
  struct DirHandle {
    int fd;
    std::atomic<int>& open;
    DirHandle(int f, std::atomic<int>& count) : fd(f), open(count) { ++open; }
    ~DirHandle() {
      ::close(fd);
      --open;
    }
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
  };
  // Everything about one listed file that can be learnt away from the calling thread: its
  // metadata, the size and age tests and the content test.
  struct Job {
    std::shared_ptr<const std::string> dir_path;
    std::shared_ptr<const DirHandle> dir;  // may be null: then the full path is used
    std::string name;
    unsigned char type = DT_UNKNOWN;
    double end_of_day = 0;
    std::atomic<int> state{kQueued};
    bool present = false;  // still a regular file when examined
    TSearchRec rec;
    bool size_age_pass = false;
    int32_t content = kNoMatch;
    std::shared_ptr<const TListedDirectory> listed_dir;  // set when found files are prepared
    TPreparedFile prepared;
    std::exception_ptr failure;  // what the test threw, thrown again where it is examined
  };
  struct Item {
    std::shared_ptr<Job> job;  // a file; null for a directory
    std::shared_ptr<const std::string> dir_path;
    TSearchRec dir_rec;
  };
  struct Frame {
    std::shared_ptr<const std::string> dir_path;
    std::shared_ptr<const DirHandle> dir;
    TDirectoryListing listing;
    std::shared_ptr<const TListedDirectory> listed;  // set when found files are prepared
    double end_of_day = 0;
    size_t pattern = 0;
    size_t next_entry = 0;
    bool files_done = false;
    std::vector<TSearchRec> subdirs;
    size_t next_subdir = 0;
  };

  void PushFrame(const std::string& path);
  bool NextItem(Item& item);
  void Fill();
  void Examine(Job& job);
  void Await(Job& job);
  std::string ResultLine(const std::string& dir_path, const TSearchRec& rec) const;
  void Stop();
  void Shutdown();
  void WorkerLoop(const std::stop_token& token);
  void RunJob(Job& job, TMatchBuffer& buffer);
  void TestFile(Job& job, TMatchBuffer& buffer) const;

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
  bool enter_pseudo_ = false;  // the scan starts on a pseudo file system
  std::string thousands_sep_;

  // Folder handles open at once: few, and a small share of the descriptors the process may
  // have, so neither a deep tree nor a low limit leaves files that cannot be opened.
  int max_dir_handles_ = 0;
  std::atomic<int> open_dir_handles_{0};
  std::vector<Frame> stack_;
  std::unordered_set<DirKey, DirKeyHash> visited_;
  std::deque<Item> items_;
  bool traversal_done_ = false;
  bool stopped_ = false;

  // Worker threads; none when the tests run on the calling thread.
  size_t max_items_ = 1;
  size_t workers_ = 0;
  std::mutex mutex_;
  std::condition_variable_any work_cv_;
  std::deque<std::shared_ptr<Job>> queue_;
  bool shutdown_ = false;
  std::atomic<bool> cancel_{false};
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
  if (scan_.ShowSize) thousands_sep_ = LocaleThousandsSeparator();

  const int jobs = WorkThreads(scan_.Jobs);
  if (!buffer_events_ && jobs > 1) {
    // Bounded look-ahead: enough files that a worker or this thread losing its processor for a
    // while does not leave the others idle.
    max_items_ = std::min<size_t>(256 * static_cast<size_t>(jobs), 8192);
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
      const rlim_t share = limit.rlim_cur / 4;
      max_dir_handles_ =
          share > static_cast<rlim_t>(64 + jobs) ? 64 : std::max(0, static_cast<int>(share) - jobs);
    }
    // This thread runs tests too while it waits, so it counts as one of the jobs. Threads the
    // system refuses are not missed: this thread takes on every test no worker has begun.
    workers_ = group_.Start(static_cast<size_t>(jobs - 1),
                            [this](const std::stop_token& token, size_t) { WorkerLoop(token); });
    if (workers_ == 0) {
      max_items_ = 1;
      max_dir_handles_ = 0;
    }
  }
}

TFileScan::Run::~Run() {
  Shutdown();
}

void TFileScan::Run::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shutdown_ = true;
    cancel_ = true;
    queue_.clear();
  }
  group_.RequestStop();
  work_cv_.notify_all();
}

void TFileScan::Run::WorkerLoop(const std::stop_token& token) {
  TMatchBuffer buffer;
  while (true) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_cv_.wait(lock, token, [this] { return shutdown_ || !queue_.empty(); });
      if (shutdown_ || token.stop_requested()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    RunJob(*job, buffer);
  }
}

void TFileScan::Run::RunJob(Job& job, TMatchBuffer& buffer) {
  int expected = kQueued;
  if (!job.state.compare_exchange_strong(expected, kRunning)) return;  // taken already
  if (!cancel_.load(std::memory_order_relaxed)) {
    try {
      TestFile(job, buffer);
    } catch (...) {
      job.failure = std::current_exception();
    }
  }
  job.state.store(kDone, std::memory_order_release);
  job.state.notify_all();
}

void TFileScan::Run::TestFile(Job& job, TMatchBuffer& buffer) const {
  // The full path only where it is used: opening without a folder handle, the events, and a
  // matcher that tells documents by their names.
  const std::string path = job.dir && !buffer_events_ && !matcher_.NeedsPath()
                               ? std::string()
                               : *job.dir_path + job.name;
  const int dir_fd = job.dir ? job.dir->fd : AT_FDCWD;
  const char* name = job.dir ? job.name.c_str() : path.c_str();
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
  if (job.type == DT_REG && !hinted) fd = ::openat(dir_fd, name, kOpenFlags);
  if (fd >= 0 ? fstat(fd, &st) != 0 : ::fstatat(dir_fd, name, &st, 0) != 0) return;
  if (!S_ISREG(st.st_mode) || !FillSearchRec(job.name, st, job.rec)) return;
  job.present = true;
  job.size_age_pass = true;
  if (size_comp_ != fctNone && !Compare(job.rec.Size, size_comp_, size_limit_)) {
    job.size_age_pass = false;
  } else if (age_comp_ != fctNone) {
    const int64_t age =
        static_cast<int64_t>(std::trunc(job.end_of_day - LocalDayNumber(job.rec.MTime)));
    if (!Compare(age, age_comp_, age_limit_)) job.size_age_pass = false;
  }
  if (job.size_age_pass && content_ && hinted && fd < 0 &&
      scan_.ContentKnownAbsent(*job.dir_path + job.name, st)) {
    job.content = kNoMatch;
  } else if (job.size_age_pass && content_) {
    // Opened only now (a link, or a type the listing did not tell): still a regular file?
    bool regular = fd >= 0;
    if (fd < 0) {
      fd = ::openat(dir_fd, name, kOpenFlags);
      regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    }
    if (!regular) {
      job.content = kReadFailure;
    } else if (buffer_events_) {
      job.content = matcher_.SearchOpenFile(fd, path, buffer, nullptr, &scan_.OnBeforeBufferScan,
                                            &scan_.OnAfterBufferScan, st.st_size);
    } else {
      job.content =
          matcher_.SearchOpenFile(fd, path, buffer, &cancel_, nullptr, nullptr, st.st_size);
    }
  }
  // What the caller shows of a file about to be accepted is prepared while the file is open
  // here: the scan's threads read it with the data still at hand, instead of the caller opening
  // every result again after the scan.
  if (prepare_found_ && job.size_age_pass && (!content_ || job.content == kMatch)) {
    job.prepared = scan_.PrepareFoundFile(*job.dir_path + job.name, fd);
  }
}

void TFileScan::Run::PushFrame(const std::string& path) {
  Frame frame;
  frame.dir_path =
      std::make_shared<const std::string>(!path.empty() && path.back() == '/' ? path : path + "/");
  frame.end_of_day = EndOfToday();
  const bool opened = frame.listing.Open(*frame.dir_path);
  if (opened && prepare_found_) {
    frame.listed = std::make_shared<const TListedDirectory>(*frame.dir_path, frame.listing);
  }
  if (opened && workers_ > 0 && open_dir_handles_.load() < max_dir_handles_) {
    const int fd = ::fcntl(frame.listing.Fd(), F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) frame.dir = std::make_shared<const DirHandle>(fd, open_dir_handles_);
  }
  stack_.push_back(std::move(frame));
}

bool TFileScan::Run::NextItem(Item& item) {
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    if (!f.files_done) {
      const auto& entries = f.listing.Entries();
      while (f.pattern < patterns_.size()) {
        const std::string& pattern = patterns_[f.pattern];
        while (f.next_entry < entries.size()) {
          const TDirectoryListing::Entry& e = entries[f.next_entry++];
          if (!MatchesFilePattern(e.name, pattern)) continue;
          if (e.name[0] == '.' && (mask_ & faHidden) == 0) continue;
          // Directories are never listed among the files; links and unknown types are
          // looked at by the file test.
          if (e.type != DT_REG && e.type != DT_LNK && e.type != DT_UNKNOWN) continue;
          auto job = std::make_shared<Job>();
          job->dir_path = f.dir_path;
          job->dir = f.dir;
          // A link's target lives elsewhere: its own directory says nothing of the target.
          if (e.type == DT_REG) job->listed_dir = f.listed;
          job->name = e.name;
          job->type = e.type;
          job->end_of_day = f.end_of_day;
          item = Item{};
          item.job = std::move(job);
          return true;
        }
        ++f.pattern;
        f.next_entry = 0;
      }
      f.files_done = true;
      if (inc_subdir_) {
        for (const TDirectoryListing::Entry& e : entries) {
          // Hidden folders are never entered ("." and ".." are not listed).
          if (e.name[0] == '.') continue;
          if (e.type != DT_DIR && e.type != DT_LNK && e.type != DT_UNKNOWN) continue;
          TSearchRec rec;
          if (!StatEntry(f.listing.Fd(), e.name, rec) || (rec.Attr & faDirectory) == 0) continue;
          // Only a folder on another device can be a pseudo file system's mount point.
          if (rec.Dev != f.listing.Dev() && !enter_pseudo_ &&
              IsPseudoFileSystem(*f.dir_path + e.name, rec.Dev)) {
            continue;
          }
          f.subdirs.push_back(std::move(rec));
        }
      }
      // The directory's descriptor is not needed any more: deep trees hold none open.
      f.listing.Close();
      f.dir.reset();
    }
    while (f.next_subdir < f.subdirs.size()) {
      TSearchRec& rec = f.subdirs[f.next_subdir++];
      if (!visited_.insert(DirKey{rec.Dev, rec.Ino}).second) continue;
      item = Item{};
      item.dir_path = f.dir_path;
      item.dir_rec = rec;
      const std::string child = *f.dir_path + rec.Name;
      PushFrame(child);  // invalidates f
      return true;
    }
    stack_.pop_back();
  }
  return false;
}

void TFileScan::Run::Fill() {
  std::vector<std::shared_ptr<Job>> batch;
  while (!traversal_done_ && items_.size() < max_items_) {
    Item item;
    if (!NextItem(item)) {
      traversal_done_ = true;
      break;
    }
    if (item.job && workers_ > 0) batch.push_back(item.job);
    items_.push_back(std::move(item));
  }
  if (!batch.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& job : batch) queue_.push_back(std::move(job));
    }
    if (batch.size() == 1) {
      work_cv_.notify_one();
    } else {
      work_cv_.notify_all();
    }
  }
}

void TFileScan::Run::Await(Job& job) {
  // A test that no worker has begun yet is run here rather than waited for; while a worker
  // finishes it, this thread takes on the next queued tests.
  RunJob(job, own_buffer_);
  int state = job.state.load(std::memory_order_acquire);
  while (state != kDone && workers_ > 0) {
    std::shared_ptr<Job> next;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) break;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    RunJob(*next, own_buffer_);
    state = job.state.load(std::memory_order_acquire);
  }
  while (state != kDone) {
    job.state.wait(state, std::memory_order_acquire);
    state = job.state.load(std::memory_order_acquire);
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

void TFileScan::Run::Examine(Job& job) {
  Await(job);
  if (job.failure) std::rethrow_exception(job.failure);
  // Gone, or not a regular file: the listing would not have shown it.
  if (!job.present) return;
  const std::string& dir_path = *job.dir_path;
  TSearchRec& rec = job.rec;
  if (scan_.CurrInfoLabel) scan_.CurrInfoLabel(dir_path + rec.Name + std::string(78, ' '));
  bool accepted = job.size_age_pass;
  if (scan_.EndYear() != 0 && scan_.StartYear() == 0) {
    scan_.start_year_ = 1900;
    scan_.start_month_ = 1;
    scan_.start_day_ = 1;
  }
  if (scan_.StartYear() != 0 && scan_.EndYear() != 0) {
    double start = 0, end = 0;
    if (EncodeDate(scan_.StartYear(), scan_.StartMonth(), scan_.StartDay(), start) &&
        EncodeDate(scan_.EndYear(), scan_.EndMonth(), scan_.EndDay(), end)) {
      const double t = LocalDayNumber(rec.MTime);
      if (!(start < t && t < end)) accepted = false;
    }
  }
  if (job.size_age_pass && content_ && job.content <= 0) accepted = false;
  if (accepted) {
    rec.Time = PackedLocalTime(rec.MTime);
    if (scan_.OnFoundFile) scan_.OnFoundFile(dir_path, rec);
    scan_.FoundFiles.push_back(ResultLine(dir_path, rec));
    if (prepare_found_) {
      scan_.FoundPrepared.resize(scan_.FoundFiles.size() - 1);
      job.prepared.directory = std::move(job.listed_dir);
      scan_.FoundPrepared.push_back(std::move(job.prepared));
    }
  }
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

void TFileScan::Run::Stop() {
  stopped_ = true;
  cancel_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
  }
  items_.clear();
}

void TFileScan::Run::Execute() {
  std::string root = scan_.Directory;
  if (scan_.SearchAllDrives) root = "/";  // one root on this system
  PushFrame(root);
  if (stack_.back().listing.IsOpen()) {
    const TDirectoryListing& listing = stack_.back().listing;
    visited_.insert(DirKey{listing.Dev(), listing.Ino()});
    enter_pseudo_ = IsPseudoFileSystem(*stack_.back().dir_path, listing.Dev());
  }
  while (!stopped_) {
    if (items_.size() <= max_items_ * 3 / 4) Fill();
    if (items_.empty()) break;
    Item item = std::move(items_.front());
    items_.pop_front();
    // A stop requested from an event handler ends the loops without a line.
    if (scan_.Aborted) break;
    if (group_.StopRequested()) break;  // a worker failed: thrown below
    if (item.job) {
      Examine(*item.job);
    } else if (scan_.OnFoundDirectory) {
      scan_.OnFoundDirectory(*item.dir_path, item.dir_rec);
    }
  }
  // A worker that failed outside a file's test (no memory for its buffer) fails the scan too.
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
