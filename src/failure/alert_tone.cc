#include "failure/alert_tone.h"

namespace vortalix {
namespace {

constexpr unsigned TEMPO = 120;  // quarter notes a minute
// A whole note at one quarter note a minute, in time units.
constexpr unsigned WHOLE_NOTE_UNITS = 96000;

constexpr unsigned NOTE_LENGTH = 32;
constexpr unsigned NOTE_OCTAVE = 1;
constexpr unsigned TOP_OCTAVE = 6;
constexpr unsigned TOP_OCTAVE_C_HZ = 4186;

// Each octave down halves the frequency; the last bit shifted out rounds.
constexpr unsigned pitch(unsigned top_hz, unsigned octave) {
  const unsigned shift = TOP_OCTAVE - octave;
  return (top_hz >> shift) + ((top_hz >> (shift - 1)) & 1U);
}

// A part of a note, in time units, as ticks of the tone timer.
constexpr unsigned ticks(unsigned units) { return units + units / 2; }

constexpr std::array<ToneStep, 2> schedule() {
  const unsigned hz = pitch(TOP_OCTAVE_C_HZ, NOTE_OCTAVE);
  const unsigned units = WHOLE_NOTE_UNITS / (TEMPO * NOTE_LENGTH);
  return {{{hz, TONE_CLOCK_HZ / hz, ticks(units * 7 / 8)}, {0, 0, ticks(units / 8)}}};
}

// Static, since the generator plays from the steps for as long as it likes.
constexpr std::array<ToneStep, 2> ALERT_STEPS = schedule();

}  // namespace

std::array<ToneStep, 2> alert_tone_steps() { return ALERT_STEPS; }

void sound_alert_tone(ToneGenerator& tone) { tone.play(ALERT_STEPS); }

}  // namespace vortalix
