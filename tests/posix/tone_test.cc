#include "platform/posix/tone.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "failure/alert_tone.h"

namespace vortalix {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough for any run to end on a loaded machine.
constexpr auto PATIENCE = 10s;

struct Call {
  bool sound = false;  // else quiet
  unsigned hz = 0;
  unsigned divisor = 0;
  Clock::time_point at;
};

// What the speaker was told, kept beyond the life of the speaker and of the
// generator that drives it.
class SpeakerLog {
 public:
  void record(Call call) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
    }
    changed_.notify_all();
  }

  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  // The calls once there are at least count of them, or all there are when
  // PATIENCE has run out.
  std::vector<Call> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, PATIENCE, [&] { return calls_.size() >= count; });
    return calls_;
  }

  // While held, sound() waits (up to PATIENCE) before it records anything.
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }
  void wait_while_held() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, PATIENCE, [&] { return !held_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  bool held_ = false;
};

class FakeSpeaker final : public Speaker {
 public:
  explicit FakeSpeaker(SpeakerLog& log) : log_(log) {}
  void sound(const ToneStep& step) override {
    log_.wait_while_held();
    log_.record({true, step.frequency_hz, step.divisor, Clock::now()});
  }
  void quiet() override { log_.record({false, 0, 0, Clock::now()}); }

 private:
  SpeakerLog& log_;
};

const std::array<ToneStep, 2> ALERT = alert_tone_steps();
// Far longer than any test waits.
const std::vector<ToneStep> LONG_NOTE = {{131, 9108, 5000}, {0, 0, 4}};

// The tone has started when play() returns, even if the end of the run
// silences it right after.
TEST(PosixToneGenerator, FirstStepSoundsBeforePlayReturns) {
  SpeakerLog log;
  FakeSpeaker speaker(log);
  PosixToneGenerator tone(speaker);
  tone.play(ALERT);
  const auto calls = log.calls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_TRUE(calls[0].sound);
  EXPECT_EQ(calls[0].hz, 131U);
  tone.silence();
  EXPECT_FALSE(log.calls().back().sound);
}

TEST(PosixToneGenerator, AlertNoteSoundsThenFallsQuietByItself) {
  SpeakerLog log;
  FakeSpeaker speaker(log);
  PosixToneGenerator tone(speaker);
  tone.play(ALERT);
  const auto calls = log.wait_for(2);
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_TRUE(calls[0].sound);
  EXPECT_EQ(calls[0].hz, 131U);
  EXPECT_EQ(calls[0].divisor, 9108U);
  EXPECT_FALSE(calls[1].sound);
  // 31 ticks are 53.2 ms.
  EXPECT_GE(calls[1].at - calls[0].at, 40ms);
  // Past the silent ticks nothing more is sent.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(log.calls().size(), 2U);
}

TEST(PosixToneGenerator, WalksEveryStepAndQuietsAfterTheLast) {
  SpeakerLog log;
  FakeSpeaker speaker(log);
  PosixToneGenerator tone(speaker);
  const std::vector<ToneStep> steps = {
      {131, 9108, 20}, {0, 0, 20}, {262, 4554, 20}, {523, 2281, 20}};
  tone.play(steps);
  const auto calls = log.wait_for(4);
  ASSERT_EQ(calls.size(), 4U);
  EXPECT_TRUE(calls[0].sound && calls[0].hz == 131);
  EXPECT_FALSE(calls[1].sound);
  EXPECT_TRUE(calls[2].sound && calls[2].hz == 262);
  EXPECT_TRUE(calls[3].sound && calls[3].hz == 523);
  const auto calls_at_end = log.wait_for(5);
  ASSERT_EQ(calls_at_end.size(), 5U);
  EXPECT_FALSE(calls_at_end[4].sound);
  // Each step lasts its 20 ticks, 34.3 ms. The deadlines count from the
  // note's start, so a step that came late under load is followed by one on
  // time: measured from the start, none is ever early.
  for (std::size_t i = 1; i < calls_at_end.size(); ++i) {
    EXPECT_GE(calls_at_end[i].at - calls_at_end[0].at, static_cast<int>(i) * 34ms) << i;
  }
}

TEST(PosixToneGenerator, SilenceCutsTheNoteAtOnce) {
  SpeakerLog log;
  FakeSpeaker speaker(log);
  PosixToneGenerator tone(speaker);
  tone.play(LONG_NOTE);
  tone.silence();
  const auto calls = log.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_FALSE(calls.back().sound);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(log.calls().size(), calls.size());
}

TEST(PosixToneGenerator, SilenceWhileSoundingStopsTheSound) {
  SpeakerLog log;
  FakeSpeaker speaker(log);
  PosixToneGenerator tone(speaker);
  tone.play(LONG_NOTE);
  ASSERT_EQ(log.wait_for(1).size(), 1U);
  const auto asked = Clock::now();
  tone.silence();
  const auto calls = log.calls();
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_TRUE(calls[0].sound);
  EXPECT_FALSE(calls[1].sound);
  // Cut off, not left to run its 5000 ticks.
  EXPECT_LT(calls[1].at - asked, 1s);
}

TEST(PosixToneGenerator, SilenceWithNothingPlayedSendsNothing) {
  SpeakerLog log;
  FakeSpeaker speaker(log);
  PosixToneGenerator tone(speaker);
  tone.silence();
  tone.play({});
  tone.silence();
  EXPECT_TRUE(log.calls().empty());
}

TEST(PosixToneGenerator, PlayWhilePlayingCutsTheFirstTone) {
  SpeakerLog log;
  FakeSpeaker speaker(log);
  PosixToneGenerator tone(speaker);
  tone.play(LONG_NOTE);
  ASSERT_EQ(log.wait_for(1).size(), 1U);
  const std::vector<ToneStep> second = {{262, 4554, 5}};
  tone.play(second);
  const auto calls = log.wait_for(4);
  ASSERT_EQ(calls.size(), 4U);
  EXPECT_TRUE(calls[0].sound && calls[0].hz == 131);
  EXPECT_FALSE(calls[1].sound);
  EXPECT_TRUE(calls[2].sound && calls[2].hz == 262);
  EXPECT_FALSE(calls[3].sound);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(log.calls().size(), 4U);
}

// Under an address-space limit that leaves no room for a thread's default
// stack of megabytes, the timer thread still starts and the note ends by
// itself.
TEST(PosixToneGenerator, TimerThreadStartsUnderATightAddressSpaceLimit) {
  if (const char* why = std::getenv("VORTALIX_SKIP_MEMORY_LIMIT")) GTEST_SKIP() << why;
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t room =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + 2 * 1024 * 1024;
    const rlimit limit{room, room};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    SpeakerLog log;
    FakeSpeaker speaker(log);
    PosixToneGenerator tone(speaker);
    tone.play(ALERT);
    const auto calls = log.wait_for(2);
    ::_exit(calls.size() == 2 && calls[0].sound && !calls[1].sound ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the note did not end by itself; 2: no limit set";
}

TEST(PosixToneGenerator, DestroyedWhilePlayingLeavesTheSpeakerQuiet) {
  SpeakerLog log;
  {
    FakeSpeaker speaker(log);
    PosixToneGenerator tone(speaker);
    tone.play(LONG_NOTE);
    log.wait_for(1);
  }
  const auto calls = log.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_FALSE(calls.back().sound);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(log.calls().size(), calls.size());
}

}  // namespace
}  // namespace vortalix
