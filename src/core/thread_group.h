// Threads that work together for one task. The group owns them: it asks them to stop and joins
// them on every path, its destruction included, so no thread outlives the data it works on. A
// start the system refuses (no room for another thread) is not an error: the work goes on with
// the threads that did start, and every user of the group lets the calling thread do what no
// thread was started for. The first exception a thread lets out is kept and thrown to whoever
// joins the group.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace tevra {

// Most threads one task starts, whatever it is asked for.
constexpr int kMaxWorkThreads = 32;

// The one thread-count policy of the program: threads for work spread over the processors,
// the calling thread included. `requested` > 0 asks for that many, 0 for one per processor the
// process may run on; the answer is at least 1 and at most `most` and kMaxWorkThreads.
int WorkThreads(int requested = 0, int most = kMaxWorkThreads);

class TThreadGroup {
 public:
  TThreadGroup() = default;
  // Asks the threads to stop and joins them; an exception they let out is dropped here.
  ~TThreadGroup();
  TThreadGroup(const TThreadGroup&) = delete;
  TThreadGroup& operator=(const TThreadGroup&) = delete;

  // Starts one thread running `work` with the group's stop token; false when the system (or
  // the test seam below) refused the start, and `work` is not run.
  bool Start(std::function<void(std::stop_token)> work);
  // Starts up to `count` threads running `work(token, k)`, k counting from 0; stops at the
  // first refused start. Returns how many started.
  size_t Start(size_t count, const std::function<void(std::stop_token, size_t)>& work);

  void RequestStop() { stop_.request_stop(); }
  std::stop_token Token() const { return stop_.get_token(); }
  bool StopRequested() const { return stop_.stop_requested(); }
  size_t Size() const { return threads_.size(); }

  // Waits for every thread, then throws the first exception one of them let out.
  void Join();

 private:
  void Fail(std::exception_ptr failure);

  std::stop_source stop_;
  std::mutex mutex_;
  std::exception_ptr failure_;
  std::vector<std::jthread> threads_;  // last: joined before the rest is destroyed
};

// Runs `work(i)` for every i from 0 to `count` - 1 on up to `threads` threads, the calling
// thread one of them, and returns when all are done. When a call throws, the indexes not yet
// begun are skipped and the first exception is thrown here.
void RunInParallel(size_t count, int threads, const std::function<void(size_t)>& work);

// For tests: every thread start from the `n`-th on (1: the next one) is refused as when the
// system has no room for another thread; 0 ends the refusing.
void RefuseThreadStartsFrom(int n);

}  // namespace tevra
