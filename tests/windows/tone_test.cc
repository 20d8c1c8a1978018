// The alert tone's samples: the note's schedule as a square wave.
#include "platform/windows/tone.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vortalix {
namespace {

constexpr std::uint8_t HIGH = 176;
constexpr std::uint8_t LOW = 80;
constexpr std::uint8_t SILENT = 128;

// The note the failure handler plays: 131 Hz for 31 ticks, 4 ticks silent.
constexpr std::array<ToneStep, 2> NOTE{{{131, 9108, 31}, {0, 0, 4}}};

TEST(WindowsTone, TheNoteLastsItsTicksAtTheSampleRate) {
  std::array<std::uint8_t, 2 * TONE_SAMPLE_RATE> samples{};
  // 35 ticks of 2048 / 1,193,180 s at 8,000 samples a second: 480.6.
  ASSERT_EQ(render_tone(NOTE, samples), 480u);
  // 31 ticks end at sample 425.7: samples 0 to 424 sound, 425 on are silent.
  for (std::size_t i = 425; i < 480; ++i) EXPECT_EQ(samples[i], SILENT) << i;
  EXPECT_NE(samples[424], SILENT);
}

TEST(WindowsTone, TheSoundIsASquareWaveOfTheStepsFrequency) {
  std::array<std::uint8_t, 2 * TONE_SAMPLE_RATE> samples{};
  ASSERT_EQ(render_tone(NOTE, samples), 480u);
  // Half a period of 131 Hz is 30.5 samples: the level changes at samples
  // 31, 62, 92, 123.
  struct Span {
    std::size_t first, last;
    std::uint8_t level;
  } const spans[] = {
      {0, 30, HIGH}, {31, 61, LOW}, {62, 91, HIGH}, {92, 122, LOW}, {123, 152, HIGH}};
  for (const Span& span : spans)
    for (std::size_t i = span.first; i <= span.last; ++i)
      EXPECT_EQ(samples[i], span.level) << "sample " << i;
}

TEST(WindowsTone, AShortBufferHoldsTheStartOfTheNote) {
  std::array<std::uint8_t, 40> samples{};
  ASSERT_EQ(render_tone(NOTE, samples), 40u);
  EXPECT_EQ(samples[30], HIGH);
  EXPECT_EQ(samples[31], LOW);
}

TEST(WindowsTone, NoStepsNoSamples) {
  std::array<std::uint8_t, 16> samples{};
  EXPECT_EQ(render_tone({}, samples), 0u);
}

// The calls reach wave-out whether or not a sound device is there (Wine has
// none): play and silence in any order leave nothing sounding or queued.
TEST(WindowsTone, PlayAndSilenceInAnyOrder) {
  WindowsToneGenerator tone;
  tone.silence();
  tone.play(NOTE);
  tone.play(NOTE);
  tone.silence();
  tone.silence();
}

}  // namespace
}  // namespace vortalix
