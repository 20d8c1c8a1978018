/*
 * Passes an alert's steps to the page one at a time, then remembers that a tone may need cutting
 * off.
 */
#include "platform/web/tone.h"

#include <chrono>

#include "platform/web/page.h"

namespace vortalix {

void WebToneGenerator::play(std::span<const ToneStep> steps) {
  silence();
  if (steps.empty()) return;
  for (const ToneStep& step : steps) {
    const std::chrono::duration<double> length = ToneTicks(step.ticks);
    page::tone_step(step.frequency_hz, length.count());
  }
  page::tone_scheduled();
  sounding_ = true;
}

void WebToneGenerator::silence() {
  // Without a tone handed over since the last cut, the page isn't called.
  if (!sounding_) return;
  page::tone_silence();
  sounding_ = false;
}

}  // namespace vortalix
