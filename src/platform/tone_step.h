// The tone's timing, as the PC's timer chip keeps it: a 1,193,180 Hz clock,
// whose divisor sets a square wave's pitch and whose 2048 periods make one
// tick of the tone timer (about 582.6 Hz).
#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>

namespace vortalix {

inline constexpr unsigned TONE_CLOCK_HZ = 1193180;
inline constexpr unsigned TONE_CLOCK_PERIODS_PER_TICK = 2048;

using ToneTicks =
    std::chrono::duration<std::int64_t, std::ratio<TONE_CLOCK_PERIODS_PER_TICK, TONE_CLOCK_HZ>>;

// One step of a tone: a square wave of divisor (of the clock) and
// frequency_hz, or silence when frequency_hz is 0, for ticks of the tone
// timer.
struct ToneStep {
  unsigned frequency_hz = 0;
  unsigned divisor = 0;
  unsigned ticks = 0;
  friend bool operator==(const ToneStep&, const ToneStep&) = default;
};

}  // namespace vortalix
