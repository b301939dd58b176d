#include "core/thread_group.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tevra {
namespace {

// Ends the refusing of thread starts when a test ends, however it ends.
struct TRefusal {
  explicit TRefusal(int from) { RefuseThreadStartsFrom(from); }
  ~TRefusal() { RefuseThreadStartsFrom(0); }
};

TEST(WorkThreads, OnePolicyWithACap) {
  cpu_set_t set;
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  const int processors = CPU_COUNT(&set);
  EXPECT_EQ(WorkThreads(), std::min(processors, kMaxWorkThreads));
  EXPECT_EQ(WorkThreads(-3), WorkThreads());
  EXPECT_EQ(WorkThreads(3), 3);
  EXPECT_EQ(WorkThreads(1000), kMaxWorkThreads);
  EXPECT_EQ(WorkThreads(0, 2), std::min(processors, 2));
  EXPECT_EQ(WorkThreads(8, 0), 1);
}

// From the refused start on, no thread starts, and the work given to parallel runs is still
// done once per index, by the calling thread when need be.
TEST(ThreadGroup, RefusedStartsLeaveTheWorkToTheThreadsThatStarted) {
  for (int from : {1, 2, 4}) {
    SCOPED_TRACE(from);
    std::atomic<int> ran{0};
    {
      TRefusal refusal(from);
      TThreadGroup group;
      EXPECT_EQ(group.Start(6, [&](const std::stop_token&, size_t) { ++ran; }),
                static_cast<size_t>(from - 1));
      EXPECT_FALSE(group.Start([&](const std::stop_token&) { ++ran; }));
      group.Join();
    }
    EXPECT_EQ(ran.load(), from - 1);
    TRefusal refusal(from);
    std::vector<std::atomic<int>> done(500);
    RunInParallel(done.size(), 8, [&](size_t i) { ++done[i]; });
    for (size_t i = 0; i < done.size(); ++i) ASSERT_EQ(done[i].load(), 1) << i;
  }
}

// What a thread lets out, out of memory included, is thrown where the group is joined, and
// a parallel run stops handing out work once a call has thrown.
TEST(ThreadGroup, ExceptionsOfThreadsReachTheCaller) {
  TThreadGroup group;
  ASSERT_TRUE(group.Start([](const std::stop_token&) { throw std::bad_alloc(); }));
  EXPECT_THROW(group.Join(), std::bad_alloc);
  EXPECT_TRUE(group.StopRequested());
  EXPECT_NO_THROW(group.Join());  // thrown once

  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    std::atomic<size_t> calls{0};
    EXPECT_THROW(RunInParallel(100000, threads,
                               [&](size_t i) {
                                 ++calls;
                                 if (i == 10) throw std::runtime_error("bad entry");
                               }),
                 std::runtime_error);
    EXPECT_LT(calls.load(), 100000u);
  }
}

// A group going out of scope stops and joins threads that wait for work, also when the
// caller leaves by an exception.
TEST(ThreadGroup, DestructionStopsAndJoinsWaitingThreads) {
  std::mutex mutex;
  std::condition_variable_any cv;
  std::atomic<int> ended{0};
  try {
    TThreadGroup group;
    group.Start(3, [&](const std::stop_token& token, size_t) {
      std::unique_lock<std::mutex> lock(mutex);
      cv.wait(lock, token, [] { return false; });
      ++ended;
    });
    throw std::runtime_error("caller fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ended.load(), 3);
}

}  // namespace
}  // namespace tevra
