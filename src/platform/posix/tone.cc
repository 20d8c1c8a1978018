#include "platform/posix/tone.h"

#include <chrono>

namespace vortalix {

PosixToneGenerator::PosixToneGenerator(Speaker& speaker) : speaker_(speaker) {}

PosixToneGenerator::~PosixToneGenerator() { silence(); }

void PosixToneGenerator::play(std::span<const ToneStep> steps) {
  silence();
  if (steps.empty()) return;
  // The first step sounds before the caller goes on, however soon the tone
  // is silenced again.
  if (steps.front().frequency_hz != 0) speaker_.sound(steps.front());
  steps_ = steps;
  stop_ = false;  // no thread runs now

  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return speaker_.quiet();
  // Refused only for a size below the system's minimum: the thread then
  // gets the default stack, which serves as well where there is room for it.
  static_cast<void>(::pthread_attr_setstacksize(&attributes, TIMER_STACK_SIZE));
  running_ = ::pthread_create(&thread_, &attributes, &timer_thread, this) == 0;
  // Destroying an initialised attribute object cannot fail.
  static_cast<void>(::pthread_attr_destroy(&attributes));
  if (!running_) speaker_.quiet();
}

void PosixToneGenerator::silence() {
  if (!running_) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // The thread is this generator's own and joinable: the join cannot fail.
  static_cast<void>(::pthread_join(thread_, nullptr));
  running_ = false;
  speaker_.quiet();
}

void* PosixToneGenerator::timer_thread(void* generator) {
  static_cast<PosixToneGenerator*>(generator)->time_steps();
  return nullptr;
}

void PosixToneGenerator::time_steps() {
  Speaker& out = speaker_;
  std::unique_lock lock(mutex_);
  // Deadlines are counted from the start, so that steps do not drift.
  const auto start = std::chrono::steady_clock::now();
  ToneTicks elapsed{0};
  bool sounding = steps_.front().frequency_hz != 0;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const ToneStep& step = steps_[i];
    if (i > 0) {
      if (step.frequency_hz != 0) {
        out.sound(step);
        sounding = true;
      } else if (sounding) {
        out.quiet();
        sounding = false;
      }
    }
    elapsed += ToneTicks(step.ticks);
    const auto deadline = start + std::chrono::ceil<std::chrono::steady_clock::duration>(elapsed);
    if (wake_.wait_until(lock, deadline, [this] { return stop_; })) return;
  }
  if (sounding) out.quiet();
}

}  // namespace vortalix
