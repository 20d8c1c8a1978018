// The tone generator of a Linux host: the first step is sounded by the
// caller, the rest are timed by a thread of their own, and the sound itself
// goes to a speaker.
#pragma once

#include <pthread.h>

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

#include "platform/platform.h"

namespace vortalix {

// Where the sound goes. Both calls must not block for long.
class Speaker {
 public:
  virtual ~Speaker() = default;
  // A square wave of step.frequency_hz (step.divisor of the 1,193,180 Hz
  // clock) until the next call.
  virtual void sound(const ToneStep& step) = 0;
  virtual void quiet() = 0;
};

// Where the host's speaker is looked for, in this order: the console tone
// of a virtual console, then the PC speaker's input device, by its own name
// or among the input devices.
inline constexpr std::array<std::string_view, 3> CONSOLE_SPEAKER_PATHS{"/dev/tty", "/dev/tty0",
                                                                       "/dev/console"};
inline constexpr std::string_view PC_SPEAKER_EVENT_PATH =
    "/dev/input/by-path/platform-pcspkr-event-spkr";
inline constexpr std::string_view INPUT_DEVICE_DIRECTORY = "/dev/input";

// The host's speaker, or one that makes no sound. Never fails, never prints,
// takes nothing from the heap.
class HostSpeaker final : public Speaker {
 public:
  HostSpeaker();
  ~HostSpeaker() override;
  HostSpeaker(const HostSpeaker&) = delete;
  HostSpeaker& operator=(const HostSpeaker&) = delete;

  void sound(const ToneStep& step) override;
  void quiet() override;

 private:
  enum class Kind { silent, console, event };
  Kind kind_ = Kind::silent;
  int fd_ = -1;
};

class PosixToneGenerator final : public ToneGenerator {
 public:
  // Sounds on the host's speaker, which is looked for at the first play().
  PosixToneGenerator();
  explicit PosixToneGenerator(std::unique_ptr<Speaker> speaker);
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
  Speaker& speaker();

  std::unique_ptr<Speaker> injected_;
  std::optional<HostSpeaker> host_;  // looked for at the first play()
  std::span<const ToneStep> steps_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;  // guarded by mutex_
  bool running_ = false;
  pthread_t thread_{};
};

}  // namespace vortalix
