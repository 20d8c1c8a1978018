// The tone generator of a Linux host: the steps are walked by a thread of
// their own, and the sound itself goes to a speaker.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "platform/platform.h"

namespace vortalix {

// Where the sound goes. Both calls are made from the generator's thread and
// must not block for long.
class Speaker {
 public:
  virtual ~Speaker() = default;
  // A square wave of step.frequency_hz (step.divisor of the 1,193,180 Hz
  // clock) until the next call.
  virtual void sound(const ToneStep& step) = 0;
  virtual void quiet() = 0;
};

// The host's speaker: the console tone of a virtual console, else the PC
// speaker's input device, else one that makes no sound. Never fails, never
// prints.
std::unique_ptr<Speaker> open_host_speaker();

class PosixToneGenerator final : public ToneGenerator {
 public:
  // Sounds on the host's speaker, which is looked for at the first play().
  PosixToneGenerator();
  explicit PosixToneGenerator(std::unique_ptr<Speaker> speaker);
  ~PosixToneGenerator() override;

  PosixToneGenerator(const PosixToneGenerator&) = delete;
  PosixToneGenerator& operator=(const PosixToneGenerator&) = delete;

  // Copies the steps, so they need not outlive the call. A tone still
  // sounding is cut off first.
  void play(std::span<const ToneStep> steps) override;
  // The speaker is quiet when this returns.
  void silence() override;

 private:
  void run(std::vector<ToneStep> steps);

  // Touched only by the thread while it runs, and by the caller otherwise.
  std::unique_ptr<Speaker> speaker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;  // guarded by mutex_
  std::thread worker_;
};

}  // namespace vortalix
