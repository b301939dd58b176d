/*
 * Makes a chosen file opening or folder listing fail with a chosen errno. One fault is held at a
 * time, and it strikes every matching call until it is replaced or disarmed.
 */
#include "core/read_fault.h"

#include <fcntl.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string_view>

namespace tevra {

namespace {

std::mutex fault_mutex;
std::optional<TReadFault> armed_fault;
// Lets calls skip the mutex while nothing is armed. It is only a hint: FaultFor checks armed_fault
// again under the lock, since a disarm may come in between.
std::atomic<bool> any_fault{false};

std::string_view LastComponent(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The errno of the fault that strikes this opening of `path` (or reading its entries, with
// `listing`), or 0.
int FaultFor(std::string_view path, bool listing) {
  if (!any_fault.load(std::memory_order_relaxed)) return 0;
  const std::lock_guard<std::mutex> lock(fault_mutex);
  if (!armed_fault || armed_fault->listing != listing ||
      LastComponent(path) != armed_fault->file_name)
    return 0;
  // Callers take 0 as no fault, so a fault armed without an errno becomes EIO.
  return armed_fault->error != 0 ? armed_fault->error : EIO;
}

}  // namespace

void ArmReadFault(TReadFault fault) {
  const std::lock_guard<std::mutex> lock(fault_mutex);
  armed_fault = std::move(fault);
  any_fault = true;
}

void DisarmReadFault() {
  const std::lock_guard<std::mutex> lock(fault_mutex);
  armed_fault.reset();
  any_fault = false;
}

int OpenForReading(const std::string& path, int flags) {
  if (const int error = FaultFor(path, false); error != 0) {
    errno = error;
    return -1;
  }
  return ::open(path.c_str(), flags);
}

int ListingReadFault(const std::string& path) {
  // Trailing slashes would leave an empty last component: "/a/logs/" must become "/a/logs" to
  // match "logs".
  std::string_view folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return FaultFor(folder, true);
}

}  // namespace tevra
