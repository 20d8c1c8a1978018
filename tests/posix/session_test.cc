// The session's signals as a read of the DSK image meets them: a read that
// waits (a serial line, a pipe) and is interrupted ends for a stop signal,
// and goes on for any other signal.
#include "platform/posix/session.h"

#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/posix/file_system.h"

namespace vortalix {
namespace {

// Waits for the condition; false past a guard that a test that behaves
// never comes near.
template <typename Condition>
bool eventually(Condition reached) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!reached()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::atomic<bool> other_signal_came{false};
void on_other_signal(int) { other_signal_came = true; }

class ReadThatWaits : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(ends_), 0); }
  void TearDown() override {
    ::close(ends_[0]);
    ::close(ends_[1]);
    // The stop signal noted is the session's until the next run's start.
    session_.take_over();
    session_.put_back();
  }

  // A read of the pipe, nothing in it yet, with the signal sent to the
  // reading thread again and again while the read waits (a probe of the
  // thread's state would not hold under an emulator, which shows its own
  // calls); then what the thread after it does.
  Transferred read_interrupted_by(int signal, void (*after)(int write_end)) {
    const pthread_t reader = ::pthread_self();
    std::atomic<bool> read_ended{false};
    const int write_end = ends_[1];
    int sent = 0;
    std::thread sender([&] {
      for (; sent < 50 && !read_ended; ++sent) {
        ::pthread_kill(reader, signal);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      after(write_end);
      // A read that goes on waiting is given bytes to end it: the test
      // fails rather than hangs.
      if (!eventually([&] { return read_ended.load(); })) {
        EXPECT_EQ(::write(write_end, "late", 4), 4) << "the read went on waiting";
      }
    });
    std::array<std::byte, 4> into{};
    const Transferred got = files_.read(ends_[0], into);
    read_ended = true;
    sender.join();
    EXPECT_GT(sent, 0);
    return got;
  }

  int ends_[2] = {-1, -1};
  PosixSession session_;
  PosixFileSystem files_;
};

TEST_F(ReadThatWaits, AStopSignalEndsIt) {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::sigabbrev_np(signal));
    session_.take_over();
    const Transferred got = read_interrupted_by(signal, [](int) {});
    EXPECT_EQ(received_stop_signal(), signal);
    session_.put_back();
    EXPECT_EQ(got.fault, Fault::stop_requested);
    EXPECT_EQ(got.count, 0u);
  }
}

// Any other signal that a handler catches without SA_RESTART (as the
// session's own SIGTSTP handler is, once the run goes on after fg) leaves
// the read waiting for its bytes.
TEST_F(ReadThatWaits, AnotherSignalDoesNotEndIt) {
  session_.take_over();
  struct sigaction other {};
  other.sa_handler = on_other_signal;
  ASSERT_EQ(::sigemptyset(&other.sa_mask), 0);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGUSR1, &other, &before), 0);
  other_signal_came = false;
  const Transferred got = read_interrupted_by(SIGUSR1, [](int write_end) {
    // The bytes come only once the handler has run: the read was
    // interrupted before they could end it.
    EXPECT_TRUE(eventually([] { return other_signal_came.load(); }));
    EXPECT_EQ(::write(write_end, "DSK!", 4), 4);
  });
  ::sigaction(SIGUSR1, &before, nullptr);
  session_.put_back();
  EXPECT_TRUE(other_signal_came);
  EXPECT_EQ(received_stop_signal(), 0);
  EXPECT_EQ(got.fault, Fault::none);
  EXPECT_EQ(got.count, 4u);
}

}  // namespace
}  // namespace vortalix
