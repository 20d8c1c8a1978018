// The alert tone that the failure handler sounds: one short low note, kept as
// note text and turned into timed tone steps here.
#pragma once

#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vortalix {

// A thirty-second note C in octave 1.
inline constexpr std::string_view ALERT_NOTE = "l32o1c";

// The tone steps of note text made of L<length> (1 to 64), O<octave> (0 to 6)
// and the note letters A to G, in either case, played at 120 quarter notes a
// minute with seven eighths of each note sounding. Each note gives a sounding
// step and a silent one. Text with anything else in it gives no steps.
std::vector<ToneStep> note_schedule(std::string_view text);

// Starts the alert note on the generator and returns without waiting for it.
void sound_alert_tone(ToneGenerator& tone);

}  // namespace vortalix
