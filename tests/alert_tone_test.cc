#include "failure/alert_tone.h"

#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <vector>

namespace vortalix {
namespace {

using Steps = std::vector<ToneStep>;

TEST(NoteSchedule, AlertNoteIsOneLowCFollowedBySilence) {
  EXPECT_EQ(note_schedule(ALERT_NOTE),
            (Steps{{131, 9108, 31}, {0, 0, 4}}));
}

struct NoteCase {
  std::string_view text;
  Steps steps;
};

// Figures worked out by hand: pitch = top-octave Hz >> (6 - octave) plus the
// last bit shifted out; divisor = 1193180 / pitch; units = 96000 / (120 *
// length), sounding 7/8 and silent 1/8 of them, n units = n + n/2 ticks.
const NoteCase NOTE_CASES[] = {
    {"L32O1C", {{131, 9108, 31}, {0, 0, 4}}},
    {"l32O1c", {{131, 9108, 31}, {0, 0, 4}}},
    // Defaults before any command: octave 4, quarter notes.
    {"c", {{1047, 1139, 262}, {0, 0, 37}}},
    {"o6c", {{4186, 285, 262}, {0, 0, 37}}},
    {"o4a", {{1760, 677, 262}, {0, 0, 37}}},
    {"l16o2e", {{330, 3615, 64}, {0, 0, 9}}},
    // Length and octave hold for the notes that follow.
    {"l8o3gb", {{784, 1521, 130}, {0, 0, 18}, {988, 1207, 130}, {0, 0, 18}}},
    {"l32o1cd", {{131, 9108, 31}, {0, 0, 4}, {147, 8116, 31}, {0, 0, 4}}},
    // The extremes of length and octave.
    {"l64o0c", {{65, 18356, 15}, {0, 0, 1}}},
    {"L1O5F", {{2794, 427, 1050}, {0, 0, 150}}},
    {"l32 o1 c", {{131, 9108, 31}, {0, 0, 4}}},
    // Commands alone sound nothing.
    {"l32o1", {}},
    {"", {}},
};

TEST(NoteSchedule, FiguresOfNoteTexts) {
  for (const auto& c : NOTE_CASES) {
    EXPECT_EQ(note_schedule(c.text), c.steps) << '"' << c.text << '"';
  }
}

TEST(NoteSchedule, TextItDoesNotUnderstandGivesNoSteps) {
  const std::string_view bad[] = {
      "x",      "l32o1h",  "l32o1c#", "l32o1c8", "t120c", "mlc",
      "l",      "lc",      "l0c",     "l65c",    "l999999999999c",
      "o",      "oc",      "o7c",     "o-1c",    "l32o1c.",
  };
  for (const auto text : bad) {
    EXPECT_TRUE(note_schedule(text).empty()) << '"' << text << '"';
  }
}

class RecordingTone final : public ToneGenerator {
 public:
  void play(std::span<const ToneStep> steps) override {
    played.emplace_back(steps.begin(), steps.end());
  }
  void silence() override { ++silenced; }

  std::vector<Steps> played;
  int silenced = 0;
};

TEST(SoundAlertTone, HandsTheAlertNoteToTheGeneratorOnce) {
  RecordingTone tone;
  sound_alert_tone(tone);
  ASSERT_EQ(tone.played.size(), 1U);
  EXPECT_EQ(tone.played[0], (Steps{{131, 9108, 31}, {0, 0, 4}}));
  EXPECT_EQ(tone.silenced, 0);
}

TEST(SoundAlertTone, StepsOutliveTheCall) {
  // A generator may go on reading the steps after play() has returned.
  class KeepingTone final : public ToneGenerator {
   public:
    void play(std::span<const ToneStep> steps) override { kept = steps; }
    void silence() override {}
    std::span<const ToneStep> kept;
  } tone;
  sound_alert_tone(tone);
  EXPECT_EQ(Steps(tone.kept.begin(), tone.kept.end()),
            (Steps{{131, 9108, 31}, {0, 0, 4}}));
}

}  // namespace
}  // namespace vortalix
