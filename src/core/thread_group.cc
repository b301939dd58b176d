/*
 * Runs work on threads that share one stop source and hands their first exception to whoever
 * joins. Start wraps the work so that whatever escapes it reaches Fail, which keeps the first
 * exception and asks the whole group to stop. Join waits, then rethrows it. RunInParallel adds a
 * shared counter from which helpers and the calling thread draw indexes.
 */
#include "core/thread_group.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

namespace tevra {
namespace {

std::atomic<bool> g_refusing{false};
std::atomic<long> g_starts_until_refused{0};

bool SeamRefusesStart() {
  if (!g_refusing.load(std::memory_order_relaxed)) return false;
  // fetch_sub returns the count before the decrement: armed with 3, two starts see 3 and 2 and
  // pass, the third sees 1 and is refused.
  return g_starts_until_refused.fetch_sub(1, std::memory_order_relaxed) <= 1;
}

}  // namespace

// Processors this process may run on: those of its affinity mask (taskset, a container's
// share), else all of the machine's.
int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  // This may be 0 when the count is unknown; WorkThreads raises it to 1.
  return static_cast<int>(std::thread::hardware_concurrency());
}

int WorkThreads(int requested, int most) {
  int n = requested;
  if (n <= 0) n = UsableProcessors();
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. Requested 50 with most 8 gives 8.
  return std::clamp(n, 1, std::max(1, std::min(most, kMaxWorkThreads)));
}

TThreadGroup::~TThreadGroup() {
  // The work holds tokens of stop_, not of the jthreads' own stop sources, so joining without this
  // request could wait for the work's natural end.
  stop_.request_stop();
  threads_.clear();  // each jthread joins
}

void TThreadGroup::Fail(std::exception_ptr failure) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = std::move(failure);
  }
  stop_.request_stop();
}

bool TThreadGroup::Start(std::function<void(std::stop_token)> work) {
  try {
    threads_.reserve(threads_.size() + 1);
    if (SeamRefusesStart()) throw std::system_error(EAGAIN, std::generic_category());
    threads_.emplace_back([this, work = std::move(work)] {
      try {
        work(stop_.get_token());
      } catch (...) {
        Fail(std::current_exception());
      }
    });
    return true;
  } catch (...) {
    // No thread (std::system_error) or no memory for one (std::bad_alloc): the group goes on
    // with the threads it has.
    return false;
  }
}

size_t TThreadGroup::Start(size_t count, const std::function<void(std::stop_token, size_t)>& work) {
  size_t started = 0;
  while (started < count) {
    const size_t k = started;
    if (!Start([work, k](std::stop_token token) { work(std::move(token), k); })) break;
    ++started;
  }
  return started;
}

void TThreadGroup::Join() {
  for (std::jthread& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taking the failure out keeps a second Join from throwing it again.
    failure = std::exchange(failure_, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void RunInParallel(size_t count, int threads, const std::function<void(size_t)>& work) {
  if (count == 0) return;
  std::atomic<size_t> next{0};
  TThreadGroup group;
  const auto claim = [&](const std::stop_token& token) {
    for (size_t i = next.fetch_add(1); i < count && !token.stop_requested();
         i = next.fetch_add(1)) {
      work(i);
    }
  };
  // The calling thread counts as one: 3 indexes and 8 threads give 2 helpers.
  const size_t helpers = std::min(count, static_cast<size_t>(std::max(threads, 1))) - 1;
  group.Start(helpers, [&](std::stop_token token, size_t) { claim(token); });
  try {
    claim(group.Token());
  } catch (...) {
    group.RequestStop();
    try {
      // Helpers use next, claim and work by reference, so they must end before the exception
      // leaves this frame.
      group.Join();
    } catch (...) {
      // the caller's own exception is the one thrown
    }
    throw;
  }
  group.Join();
}

void RefuseThreadStartsFrom(int n) {
  g_starts_until_refused.store(n, std::memory_order_relaxed);
  g_refusing.store(n > 0, std::memory_order_relaxed);
}

}  // namespace tevra
