/*
 * Exercises the platform layer against the real system: gathered writes to a file and into a pipe
 * under a stream of signals, the count of usable CPUs, and threads started with a given stack
 * size. The write tests share MakePieces, whose joined text is what must arrive. Tests that change
 * process or thread state, such as a signal handler or an affinity mask, put it back before they
 * end.
 */
#include "textio/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "support/system.h"
#include "support/temp_dir.h"

#if !defined(_WIN32)
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace tavo {
namespace {

using testing::ReadBytes;
using testing::ScopedTempDir;

// Pieces of every size from empty to 70 KiB, more of them than one system call takes, and
// the bytes they add up to.
struct Pieces {
  std::vector<std::string> texts;
  std::vector<std::span<const unsigned char>> spans;
  std::string joined;
};

Pieces MakePieces() {
  Pieces pieces;
  for (int i = 0; i < 40; ++i) {
    // Every seventh piece is empty, the first included. The others grow with the square of i, from
    // 45 bytes at i = 1 to 68,445 at i = 39.
    const std::size_t size = i % 7 == 0 ? 0 : static_cast<std::size_t>(i) * i * 45;
    pieces.texts.emplace_back(size, static_cast<char>('a' + i % 26));
  }
  // The spans point into texts, so they are made only once texts has stopped growing. A copy of a
  // Pieces would still have spans into the original's strings.
  for (const std::string& text : pieces.texts) {
    pieces.spans.emplace_back(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    pieces.joined += text;
  }
  return pieces;
}

TEST(WriteGatheredTest, WritesEveryPieceInOrder) {
  ScopedTempDir dir;
  const Pieces pieces = MakePieces();
  platform::File file;
  ASSERT_TRUE(platform::CreateWrite(dir.Path("out"), file));
  EXPECT_TRUE(platform::WriteGathered(file, pieces.spans));
  EXPECT_TRUE(platform::Close(file));
  // Compared inside EXPECT_TRUE so that a mismatch does not print some 800 KB of text.
  EXPECT_TRUE(ReadBytes(dir.Path("out")) == pieces.joined);
}

#if !defined(_WIN32)
void Ignore(int) {}
#endif

TEST(WriteGatheredTest, CarriesOnAfterInterruptedAndShortWrites) {
  if (testing::kOnWindows) GTEST_SKIP() << "the pipe and the signals are POSIX ones";
#if !defined(_WIN32)
  // Into a pipe that a slow reader drains, a write blocks; a signal then cuts it short, after
  // some bytes or before any (EINTR). The handler does nothing and restarts nothing.
  struct sigaction action {};
  // Without a handler SIGUSR1 would end the process, so this is in place before the interrupter
  // starts and is removed only after it has been joined.
  action.sa_handler = Ignore;
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Pieces pieces = MakePieces();
  std::string received;
  std::thread reader([&] {
    char block[1024];
    for (ssize_t got; (got = read(ends[0], block, sizeof block)) > 0;) {
      received.append(block, static_cast<std::size_t>(got));
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  const pthread_t writing = pthread_self();
  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    while (!done) {
      // The signal goes to the writing thread alone, so the reader's read is not interrupted.
      pthread_kill(writing, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const platform::File file{ends[1], false};
  // The result is kept and checked after the joins: a fatal assertion here would return while both
  // threads are joinable, and destroying them would end the process.
  const bool written = static_cast<bool>(platform::WriteGathered(file, pieces.spans));
  done = true;
  interrupter.join();
  // The reader stops when read returns 0, which needs the write end closed. Joining it before this
  // would wait forever.
  close(ends[1]);
  reader.join();
  close(ends[0]);
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_TRUE(written);
  EXPECT_EQ(received.size(), pieces.joined.size());
  EXPECT_TRUE(received == pieces.joined);
#endif
}

TEST(UsableCpusTest, FollowsTheAffinityMask) {
  if (testing::kOnWindows) GTEST_SKIP() << "the affinity of one thread is set the POSIX way";
#if !defined(_WIN32)
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  const int allowed = platform::UsableCpus();
  EXPECT_GE(allowed, 1);
  EXPECT_LE(allowed, CPU_COUNT(&all));
  cpu_set_t one;
  CPU_ZERO(&one);
  // Picks the lowest CPU the thread may already use, since a mask without any permitted CPU would
  // be refused.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // Not a fatal check, so the full mask is restored below even when it fails.
  EXPECT_EQ(platform::UsableCpus(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
#endif
}

TEST(StartThreadTest, RunsOnASmallStackAndIsJoined) {
  struct Work {
    // Atomic because the three threads may add to it at the same time.
    std::atomic<int> runs{0};
    static void Run(void* work) { static_cast<Work*>(work)->runs += 1; }
  } work;
  platform::Thread threads[3];
  for (platform::Thread& thread : threads) {
    ASSERT_TRUE(platform::StartThread(thread, Work::Run, &work, 64 * 1024));
  }
  // work lives on this stack, so every thread is joined before the count is read and the test
  // returns.
  for (platform::Thread& thread : threads) platform::JoinThread(thread);
  EXPECT_EQ(work.runs, 3);
  EXPECT_FALSE(threads[0].running);
}

}  // namespace
}  // namespace tavo
