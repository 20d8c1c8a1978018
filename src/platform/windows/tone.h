// The alert tone through the wave-out API: the note's steps rendered as a
// square wave and handed to the sound device before play() returns, so that
// the note is under way at once, and cut off at once by silence().
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace vortalix {

inline constexpr unsigned TONE_SAMPLE_RATE = 8000;  // 8-bit mono samples

// Samples of the steps from the first, each step as long as its ticks of
// the tone timer (ToneTicks); a step of frequency 0 is silence.
// Fills at most samples.size() and returns how many it filled.
std::size_t render_tone(std::span<const ToneStep> steps, std::span<std::uint8_t> samples);

class WindowsToneGenerator final : public ToneGenerator {
 public:
  WindowsToneGenerator() = default;
  ~WindowsToneGenerator() override;
  WindowsToneGenerator(const WindowsToneGenerator&) = delete;
  WindowsToneGenerator& operator=(const WindowsToneGenerator&) = delete;

  void play(std::span<const ToneStep> steps) override;
  void silence() override;

 private:
  bool open_device();

  void* device_ = nullptr;  // HWAVEOUT
  bool device_tried_ = false;
  bool queued_ = false;
};

}  // namespace vortalix
