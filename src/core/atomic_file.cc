/*
 * Replaces a file by filling a temporary beside it and renaming that over the target. A write
 * resolves links first, then OpenTemporary sweeps the folder for leftovers, notes the folder in
 * the journal and creates the temporary; the caller's function fills it, and mode, times and flush
 * are applied before the rename. One suffix, made of the process id and a mixed counter, names the
 * temporary, the set-aside file and the note, so one name can be derived from another. The journal
 * folder is shared state under a mutex, and writes are noted only after UseWriteJournal has
 * succeeded.
 */
#include "core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

#include "core/write_fault.h"

namespace tevra {

namespace {

// Both tags must keep the same length (11 characters): IsLeftoverName skips the length of kTempTag
// whichever of the two it found.
constexpr const char* kTempTag = ".tevra-tmp.";
constexpr const char* kAsideTag = ".tevra-old.";
// The part of the target's name kept in a temporary's name, so that it stays within the 255
// bytes a name may have.
constexpr size_t kKeptNameBytes = 200;

std::atomic<unsigned> temp_counter{0};

// Guards journal_dir. It is held while a single note is made or removed, not for the length of a
// whole write.
std::mutex journal_mutex;
std::string journal_dir;  // empty: writes are not noted

bool Fail(std::string* error, int code) {
  if (error != nullptr) *error = std::strerror(code);
  return false;
}

bool Refuse(std::string* error, const char* why) {
  if (error != nullptr) *error = why;
  return false;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "<pid>.<8 hex digits>", different for every write of every process.
std::string UniqueSuffix() {
  // Seeded once per process. A forked child inherits seed and counter, but its names still differ
  // by the process id.
  static const unsigned seed = std::random_device{}();
  const unsigned n = temp_counter.fetch_add(1);
  std::minstd_rand mix(seed ^ (n * 2654435761u));
  char text[32];
  std::snprintf(text, sizeof text, "%ld.%08x", static_cast<long>(::getpid()),
                static_cast<unsigned>(mix()) ^ (n << 20));
  return text;
}

// Signal 0 delivers nothing and only tests for the process. Only ESRCH counts as ended: EPERM
// means it runs under another user. Zero and negative ids are ruled out first because kill would
// take them as process groups. If an id has been reused, the leftover simply stays for a later
// sweep.
bool ProcessEnded(long pid) {
  if (pid <= 0 || pid == static_cast<long>(::getpid())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Whether `dir` belongs to this user and no other user can write to it.
bool OwnFolder(const struct stat& dir) {
  if (dir.st_uid != ::geteuid()) return false;
  if (dir.st_mode & S_IWOTH) return false;
  return !(dir.st_mode & S_IWGRP) || dir.st_gid == ::getegid();
}

// The file a write of `path` replaces, by the link rules of TLinkPolicy.
bool ResolveTarget(const std::string& path, TLinkPolicy policy, std::string* target,
                   std::string* error) {
  std::string current = path;
  // The limit ends a chain of links that loops; after 40 hops the write fails with ELOOP.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    // A name that does not exist ends the walk too, so a link to a missing file resolves to that
    // missing name, which the write then creates.
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = current;
      return true;
    }
    const std::string dir = DirectoryOf(current);
    struct stat dir_st {};
    if (::stat(dir.c_str(), &dir_st) != 0) return Fail(error, errno);
    if ((dir_st.st_mode & S_IWOTH) && (dir_st.st_mode & S_ISVTX))
      return Refuse(error, "it is a symbolic link in a folder every user can write to");
    if (policy == TLinkPolicy::Replace) {
      *target = current;
      return true;
    }
    if (!OwnFolder(dir_st) || (st.st_uid != ::geteuid() && st.st_uid != 0))
      return Refuse(error, "it is a symbolic link in a folder other users can change");
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), buffer, sizeof buffer - 1);
    if (length < 0) return Fail(error, errno);
    std::string next(buffer, static_cast<size_t>(length));
    if (next.empty()) return Fail(error, ENOENT);
    // A relative link counts from the link's own folder, not the working directory:
    // "/home/u/a.ini" naming "../b.ini" becomes "/home/u/../b.ini".
    current = next[0] == '/' ? next : dir + "/" + next;
  }
  return Fail(error, ELOOP);
}

// A note in the journal that a write into `folder` is in progress; empty when none is kept.
std::string NoteWrite(const std::string& folder, const std::string& suffix) {
  // Notes are best effort: when one cannot be made the result is empty and the write goes ahead
  // without it. The note's name is the suffix, its content the folder to sweep.
  std::lock_guard<std::mutex> lock(journal_mutex);
  if (journal_dir.empty()) return {};
  const std::string note = journal_dir + "/" + suffix;
  const int fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {};
  const bool written = WriteFully(fd, folder);
  ::close(fd);
  // A partly written note would name a wrong folder, so it is removed.
  if (!written) {
    ::unlink(note.c_str());
    return {};
  }
  return note;
}

void DropNote(const std::string& note) {
  if (!note.empty()) ::unlink(note.c_str());
}

// An absolute form of `folder`, for the journal: the next run may start elsewhere.
std::string AbsoluteFolder(const std::string& folder) {
  if (!folder.empty() && folder[0] == '/') return folder;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return folder;
  return std::string(cwd) + "/" + folder;
}

// Creates each level in turn: "/a/b" makes "/a", then "/a/b". EEXIST is accepted whatever has that
// name, so the caller checks what the final path is.
bool MakeFolders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// A new temporary file beside `target`, named by this unit's pattern (`temp`, whose unique part
// is `suffix`) and noted in the journal (`note`), after the leftovers of ended runs in its folder
// were removed. Returns its descriptor, open for writing, or -1 with errno set.
int OpenTemporary(const std::string& target, std::string* temp, std::string* suffix,
                  std::string* note) {
  const std::string folder = DirectoryOf(target);
  RemoveLeftovers(folder);
  std::string kept = NameOf(target);
  // With the longest accepted process id the name stays within the limit: 200 + 11 for the tag +
  // 10 digits + 1 dot + 8 hex digits = 230 bytes.
  if (kept.size() > kKeptNameBytes) kept.resize(kKeptNameBytes);
  // The note is made before the file, so a run killed between the two leaves a note without a
  // file, not a file nobody knows of. Only a name already taken leads to another attempt, with a
  // fresh suffix and note.
  for (int attempt = 0; attempt < 100; ++attempt) {
    *suffix = UniqueSuffix();
    *temp =
        (folder == "." && target.find('/') == std::string::npos ? std::string() : folder + "/") +
        kept + kTempTag + *suffix;
    *note = NoteWrite(AbsoluteFolder(folder), *suffix);
    // Mode 0666 lets the umask decide for a new file, as any other file the program creates.
    const int fd =
        ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) return fd;
    // Saved because the unlink in DropNote may overwrite errno, which the caller reads.
    const int code = errno;
    DropNote(*note);
    if (code != EEXIST) {
      errno = code;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

// Reads the name from its last tag on: "notes.txt.tevra-tmp.4321.0a1b2c3d" gives 4321. Exactly
// eight lower-case hex digits must end the name, as UniqueSuffix writes them; these checks decide
// what RemoveLeftovers may delete, so both must change together.
bool IsLeftoverName(const std::string& name, long* pid) {
  size_t tag = name.rfind(kTempTag);
  const size_t aside = name.rfind(kAsideTag);
  if (tag == std::string::npos || (aside != std::string::npos && aside > tag)) tag = aside;
  if (tag == std::string::npos) return false;
  size_t at = tag + std::strlen(kTempTag);
  const size_t digits = at;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
  if (at == digits || at - digits > 10 || at >= name.size() || name[at] != '.') return false;
  const std::string hex = name.substr(at + 1);
  if (hex.size() != 8) return false;
  for (const char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  if (pid != nullptr) *pid = std::strtol(name.c_str() + digits, nullptr, 10);
  return true;
}

int RemoveLeftovers(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    long pid = 0;
    if (!IsLeftoverName(entry->d_name, &pid) || !ProcessEnded(pid)) continue;
    struct stat st {};
    // Checking and unlinking go through the open directory's descriptor, so both act on the folder
    // that was listed even if its path is renamed meanwhile.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

bool UseWriteJournal(const std::string& journal) {
  {
    // Notes are off from here until the end, so a failure below leaves them off, and a write on
    // another thread during the sweep goes unnoted. The lock is released for the sweep.
    std::lock_guard<std::mutex> lock(journal_mutex);
    journal_dir.clear();
  }
  if (journal.empty()) return true;
  if (!MakeFolders(journal)) return false;
  struct stat st {};
  // lstat makes a symbolic link fail the directory test, and any group or other permission bit is
  // refused.
  if (::lstat(journal.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return false;
  // The notes of runs that ended name the folders where their writes may have left files.
  if (DIR* dir = ::opendir(journal.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      long pid = 0;
      const std::string name = entry->d_name;
      // A note is named by the bare suffix, such as "4321.0a1b2c3d"; putting a tag before it lets
      // IsLeftoverName check it and extract the process id. It also rejects "." and "..".
      if (!IsLeftoverName("x" + std::string(kTempTag) + name, &pid) || !ProcessEnded(pid)) continue;
      const std::string note = journal + "/" + name;
      // O_NONBLOCK keeps the open from waiting if the entry is a FIFO; the regular-file test
      // follows on the descriptor.
      const int fd =
          ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
      if (fd >= 0) {
        struct stat note_st {};
        std::string folder;
        if (::fstat(fd, &note_st) == 0 && S_ISREG(note_st.st_mode) && note_st.st_size < PATH_MAX) {
          folder.resize(static_cast<size_t>(note_st.st_size));
          if (::read(fd, folder.data(), folder.size()) != static_cast<ssize_t>(folder.size()))
            folder.clear();
        }
        ::close(fd);
        if (!folder.empty()) RemoveLeftovers(folder);
      }
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
  }
  std::lock_guard<std::mutex> lock(journal_mutex);
  journal_dir = journal;
  return true;
}

// A relative value is passed over as if unset. The empty result, given to UseWriteJournal, turns
// the notes off.
std::string DefaultWriteJournal() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/tevra/writes";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/tevra/writes";
  return {};
}

// Links are not resolved here: the file goes beside `path` itself. The note stays after return,
// until ForgetTemporary derives its name from the returned one.
std::string CreateTemporaryBeside(const std::string& path, std::string* error) {
  std::string temp, suffix, note;
  const int fd = OpenTemporary(path, &temp, &suffix, &note);
  if (fd < 0) {
    Fail(error, errno);
    return {};
  }
  ::close(fd);
  return temp;
}

void ForgetTemporary(const std::string& temp) {
  const size_t tag = temp.rfind(kTempTag);
  if (tag == std::string::npos) return;
  std::lock_guard<std::mutex> lock(journal_mutex);
  if (!journal_dir.empty())
    ::unlink((journal_dir + "/" + temp.substr(tag + std::strlen(kTempTag))).c_str());
}

// The file goes before its note, so a run killed in between leaves a note that leads the next
// sweep to the folder.
void RemoveSetAside(const std::string& set_aside) {
  if (set_aside.empty()) return;
  ::unlink(set_aside.c_str());
  const size_t tag = set_aside.rfind(kAsideTag);
  if (tag == std::string::npos) return;
  std::lock_guard<std::mutex> lock(journal_mutex);
  if (!journal_dir.empty())
    ::unlink((journal_dir + "/" + set_aside.substr(tag + std::strlen(kAsideTag))).c_str());
}

bool WriteFileAtomically(const std::string& path, const std::function<bool(int fd)>& write,
                         std::string* error, const TWriteOptions& options) {
  if (options.set_aside != nullptr) options.set_aside->clear();
  const bool synced = options.durability == TDurability::Synced;
  std::string target;
  if (!ResolveTarget(path, options.links, &target, error)) return false;
  struct stat old_stat {};
  const bool had_file = ::lstat(target.c_str(), &old_stat) == 0;
  if (had_file && S_ISDIR(old_stat.st_mode)) return Fail(error, EISDIR);

  const std::string folder = DirectoryOf(target);
  std::string temp, suffix, note;
  const int fd = OpenTemporary(target, &temp, &suffix, &note);
  if (fd < 0) return Fail(error, errno);

  int code = 0;
  // Cleared so that a writer returning false without setting errno is reported as EIO, not with a
  // stale code.
  errno = 0;
  if (!write(fd)) code = errno != 0 ? errno : EIO;
  // An explicit mode wins; otherwise an old regular file with 0640 yields 0640. With -1 the mode
  // from creation stays, as when the target is new or a link being replaced.
  const int mode = options.mode >= 0 ? options.mode
                   : had_file && S_ISREG(old_stat.st_mode)
                       ? static_cast<int>(old_stat.st_mode & 07777)
                       : -1;
  if (code == 0 && mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) code = errno;
  // Times are set after the contents, since writing would change the modification time, and before
  // the flush, so that it covers them.
  if (code == 0 && options.times != nullptr && ::futimens(fd, options.times) != 0) code = errno;
  if (code == 0 && synced && ::fsync(fd) != 0) code = errno;
  // Closing can report a delayed write error, which must stop the rename; an earlier error keeps
  // precedence.
  if (::close(fd) != 0 && code == 0) code = errno;
  // Replacing a file frees its space inside the rename; a caller that sets the old file aside
  // keeps a second name on it and removes that when the wait costs nobody. The target's name
  // itself never goes missing.
  std::string aside;
  if (code == 0 && had_file && options.set_aside != nullptr && S_ISREG(old_stat.st_mode)) {
    // Swaps only the tag: "a.html.tevra-tmp.4321.0a1b2c3d" becomes
    // "a.html.tevra-old.4321.0a1b2c3d". With the suffix shared, one note covers both files.
    const std::string name =
        (temp.substr(0, temp.size() - suffix.size() - std::strlen(kTempTag))) + kAsideTag + suffix;
    // If no hard link can be made, `aside` stays empty and the rename frees the old file as usual.
    if (::link(target.c_str(), name.c_str()) == 0) aside = name;
  }
  if (code == 0 && ::rename(temp.c_str(), target.c_str()) != 0) {
    code = errno;
    if (!aside.empty()) ::unlink(aside.c_str());
    aside.clear();
  }
  if (options.set_aside != nullptr) *options.set_aside = aside;
  if (code != 0) {
    ::unlink(temp.c_str());
    DropNote(note);
    return Fail(error, code);
  }
  if (synced) {
    // The new file is already in place, so trouble with the directory flush does not turn the
    // result into false, which would mean the old file was kept.
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
      ::fsync(dir_fd);
      ::close(dir_fd);
    }
  }
  if (aside.empty()) DropNote(note);  // else RemoveSetAside drops it
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::function<bool(int fd)>& write,
                         std::string* error, TDurability durability, std::string* set_aside) {
  TWriteOptions options;
  options.durability = durability;
  options.set_aside = set_aside;
  return WriteFileAtomically(path, write, error, options);
}

bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error,
                         const TWriteOptions& options) {
  // The view is captured without copying the text; that suffices because the writer runs before
  // this call returns.
  return WriteFileAtomically(
      path, [contents](int fd) { return WriteFully(fd, contents); }, error, options);
}

bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error,
                         TDurability durability) {
  return WriteFileAtomically(
      path, [contents](int fd) { return WriteFully(fd, contents); }, error, durability);
}

}  // namespace tevra
