// The page that runs the tool: what this host hands it and asks of it. Each
// call reaches a function of the page's own (Module.vortalix*), which the
// page sets before the run starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vortalix::page {

// The console's code page 437 bytes, as the tool writes them.
void write_console(std::string_view cp437);
// One line of standard error, UTF-8, without its line end.
void write_error_line(std::string_view line);

// The image that the user chose: its size, and its bytes from offset on;
// the count copied, fewer than asked only at its end.
[[nodiscard]] std::uint64_t image_size();
[[nodiscard]] std::size_t read_image(std::uint64_t offset, std::byte* into, std::size_t size);

// A square wave of frequency_hz (0: silence) for so many seconds, one call
// a step, then tone_scheduled once the whole tone is there; tone_silence
// cuts it off.
void tone_step(unsigned frequency_hz, double seconds);
void tone_scheduled();
void tone_silence();

// A file that the run made in its folder, handed over at the end of the
// run before its exit.
void hand_over_file(std::string_view name, const std::byte* bytes, std::size_t size);

}  // namespace vortalix::page
