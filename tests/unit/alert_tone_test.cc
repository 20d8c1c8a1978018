#include "failure/alert_tone.h"

#include <gtest/gtest.h>

namespace vortalix {
namespace {

// By hand: C of the top octave is 4186 Hz; 4186 >> 5 = 130, plus the last
// bit shifted out (1) gives 131 Hz, divisor 1193180 / 131 = 9108. A
// thirty-second note at 120 a minute is 96000 / (120 * 32) = 25 units:
// 21 sounding (31 ticks), 3 silent (4 ticks).
TEST(AlertTone, IsOneLowCFollowedBySilence) {
  const std::array<ToneStep, 2> expected{{{131, 9108, 31}, {0, 0, 4}}};
  EXPECT_EQ(alert_tone_steps(), expected);
}

}  // namespace
}  // namespace vortalix
