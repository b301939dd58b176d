/*
 * Writes bytes to a descriptor, failing on purpose when a matching fault is armed. WriteAllBytes
 * asks FaultFor about the path, then hands all or a first part of the data to WriteFully. The
 * armed fault and its write count are shared by all threads under fault_mutex; any_fault lets
 * unarmed writes skip the lock.
 */
#include "core/write_fault.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>

namespace tevra {

namespace {

std::mutex fault_mutex;
std::optional<TWriteFault> armed_fault;
size_t writes_seen = 0;  // writes of the armed file since it was armed
std::atomic<bool> any_fault{false};

std::string_view LastComponent(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The fault that strikes this write of `path`, if any.
std::optional<TWriteFault> FaultFor(const std::string& path) {
  if (!any_fault.load(std::memory_order_relaxed)) return std::nullopt;
  const std::lock_guard<std::mutex> lock(fault_mutex);
  if (!armed_fault || LastComponent(path) != armed_fault->file_name) return std::nullopt;
  // With writes_before 1, the first matching write sees 0 and passes; the second sees 1 and fails,
  // as do later ones until disarming.
  if (writes_seen++ < armed_fault->writes_before) return std::nullopt;
  return armed_fault;
}

}  // namespace

bool WriteFully(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = ::write(fd, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the data, so the loop goes on with the rest.
    data.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

void ArmWriteFault(TWriteFault fault) {
  const std::lock_guard<std::mutex> lock(fault_mutex);
  armed_fault = std::move(fault);
  writes_seen = 0;
  any_fault = true;
}

void DisarmWriteFault() {
  const std::lock_guard<std::mutex> lock(fault_mutex);
  armed_fault.reset();
  any_fault = false;
}

bool WriteAllBytes(int fd, std::string_view data, const std::string& path) {
  if (const std::optional<TWriteFault> fault = FaultFor(path)) {
    if (!WriteFully(fd, data.substr(0, fault->after_bytes))) return false;
    // Set last, since the partial write before it may change errno.
    errno = fault->error != 0 ? fault->error : EIO;
    return false;
  }
  return WriteFully(fd, data);
}

}  // namespace tevra
