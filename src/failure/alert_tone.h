// The alert tone that the failure handler sounds: one short low note.
#pragma once

#include <array>

#include "platform/platform.h"

namespace vortalix {

// The note "l32o1c": length 32 (a thirty-second note), octave 1, note C. It
// is the only note ever played, so only its meaning is built: its tone
// steps, 131 Hz (C of the top octave, 4186 Hz, five octaves down with the
// last bit shifted out added), at 120 quarter notes a minute with seven
// eighths of the note sounding.
std::array<ToneStep, 2> alert_tone_steps();

// Starts the alert note on the generator and returns without waiting for it.
void sound_alert_tone(ToneGenerator& tone);

}  // namespace vortalix
