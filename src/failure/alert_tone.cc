#include "failure/alert_tone.h"

#include <array>
#include <optional>

namespace vortalix {
namespace {

constexpr unsigned CLOCK_HZ = 1193180;
constexpr unsigned TEMPO = 120;          // quarter notes a minute
// A whole note at one quarter note a minute, in units of 1/400 s.
constexpr unsigned WHOLE_NOTE_UNITS = 96000;
constexpr unsigned TOP_OCTAVE = 6;
constexpr unsigned DEFAULT_OCTAVE = 4;
constexpr unsigned DEFAULT_LENGTH = 4;
constexpr unsigned MAX_LENGTH = 64;

// The notes A to G in the top octave, in Hz.
constexpr std::array<unsigned, 7> TOP_OCTAVE_HZ = {7040, 7902, 4186, 4699,
                                                   5274, 5588, 6272};

constexpr char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower octaves halve the top octave's frequency once per octave, rounding
// by the last bit shifted out.
unsigned pitch(unsigned top_hz, unsigned octave) {
  const unsigned shift = TOP_OCTAVE - octave;
  if (shift == 0) return top_hz;
  return (top_hz >> shift) + ((top_hz >> (shift - 1)) & 1U);
}

// A part of a note, in time units, as ticks of the tone timer.
unsigned ticks(unsigned units) { return units + units / 2; }

// The decimal number at text[at...], moving at past it; none when there is
// no digit there or it is beyond limit.
std::optional<unsigned> number(std::string_view text, std::size_t& at,
                               unsigned limit) {
  const std::size_t first = at;
  unsigned value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[at] - '0');
    if (value > limit) return std::nullopt;
    ++at;
  }
  if (at == first) return std::nullopt;
  return value;
}

}  // namespace

std::vector<ToneStep> note_schedule(std::string_view text) {
  std::vector<ToneStep> steps;
  unsigned octave = DEFAULT_OCTAVE;
  unsigned length = DEFAULT_LENGTH;
  std::size_t at = 0;
  while (at < text.size()) {
    const char command = lower(text[at++]);
    if (command == ' ') continue;
    if (command == 'l') {
      const auto value = number(text, at, MAX_LENGTH);
      if (!value || *value == 0) return {};
      length = *value;
    } else if (command == 'o') {
      const auto value = number(text, at, TOP_OCTAVE);
      if (!value) return {};
      octave = *value;
    } else if (command >= 'a' && command <= 'g') {
      const unsigned hz =
          pitch(TOP_OCTAVE_HZ[static_cast<std::size_t>(command - 'a')], octave);
      const unsigned units = WHOLE_NOTE_UNITS / (TEMPO * length);
      const unsigned sounding = units * 7 / 8;
      const unsigned silent = units / 8;
      steps.push_back({hz, CLOCK_HZ / hz, ticks(sounding)});
      steps.push_back({0, 0, ticks(silent)});
    } else {
      return {};
    }
  }
  return steps;
}

void sound_alert_tone(ToneGenerator& tone) {
  // Kept for the life of the program, so that the generator may play from it
  // however long it likes.
  static const std::vector<ToneStep> alert = note_schedule(ALERT_NOTE);
  tone.play(alert);
}

}  // namespace vortalix
