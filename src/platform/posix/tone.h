// The tone generator of a POSIX host: the first step is sounded by the
// caller, the rest are timed by a thread of their own, and the sound itself
// goes to the speaker that the host hands it (linux_speaker.h on Linux).
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>

#include "platform/platform.h"

namespace vortalix {

// Where the sound goes. Both calls must not block for long. The generator
// calls them from one thread at a time.
class Speaker {
 public:
  virtual ~Speaker() = default;
  // A square wave of step.frequency_hz (step.divisor of the tone clock)
  // until the next call.
  virtual void sound(const ToneStep& step) = 0;
  virtual void quiet() = 0;
};

class PosixToneGenerator final : public ToneGenerator {
 public:
  // The speaker must outlive the generator.
  explicit PosixToneGenerator(Speaker& speaker);
  ~PosixToneGenerator() override;

  PosixToneGenerator(const PosixToneGenerator&) = delete;
  PosixToneGenerator& operator=(const PosixToneGenerator&) = delete;

  // A tone still sounding is cut off first. Where no thread can be had, the
  // first step is cut off at once and the run goes on without the tone.
  void play(std::span<const ToneStep> steps) override;
  // The speaker is quiet when this returns.
  void silence() override;

  // The timer thread's stack: it only waits and talks to the speaker.
  static constexpr std::size_t TIMER_STACK_SIZE = 64 * 1024;

 private:
  static void* timer_thread(void* generator);
  void time_steps();

  Speaker& speaker_;
  std::span<const ToneStep> steps_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;  // guarded by mutex_
  bool running_ = false;
  pthread_t thread_{};
};

}  // namespace vortalix
