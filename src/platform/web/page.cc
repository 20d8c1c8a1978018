/*
 * Joins the C++ side to the page through Emscripten: each EM_JS body is JavaScript run on the
 * Module object, and the page:: functions below only convert types for it. A pointer arrives there
 * as an index into HEAPU8, and text as an address with its length in bytes. Image sizes and
 * offsets cross as double, which holds whole numbers exactly up to 2^53.
 */
#include "platform/web/page.h"

#include <emscripten.h>

// The page's side of each call. Bytes are copied out of the module's memory
// before the call returns: the page keeps nothing that points into it.
// clang-format off
EM_JS(void, vortalix_page_write_console, (const char* bytes, std::size_t size), {
  Module.vortalixConsole(HEAPU8.slice(bytes, bytes + size));
});
// UTF8ToString stops at size bytes or at an earlier zero byte.
EM_JS(void, vortalix_page_write_error_line, (const char* text, std::size_t size), {
  Module.vortalixErrorLine(UTF8ToString(text, size));
});
EM_JS(double, vortalix_page_image_size, (), {
  return Module.vortalixImage.length;
});
// Both ends are held to the image: of 1000 bytes, 512 asked at 900 copy 100, and an offset of 1000
// or more copies 0.
EM_JS(double, vortalix_page_read_image, (double offset, std::byte* into, std::size_t size), {
  const image = Module.vortalixImage;
  const from = Math.min(offset, image.length);
  const bytes = image.subarray(from, Math.min(from + size, image.length));
  HEAPU8.set(bytes, into);
  return bytes.length;
});
// Steps, the end of scheduling and silence share one page function, told apart by the property
// that is set.
EM_JS(void, vortalix_page_tone_step, (unsigned frequency_hz, double seconds), {
  Module.vortalixTone({step: {frequency: frequency_hz, seconds: seconds}});
});
EM_JS(void, vortalix_page_tone_scheduled, (), {
  Module.vortalixTone({scheduled: true});
});
EM_JS(void, vortalix_page_tone_silence, (), {
  Module.vortalixTone({silence: true});
});
// slice() makes a copy, so the page still has the bytes after the module exits.
EM_JS(void, vortalix_page_hand_over_file, (const char* name, std::size_t name_size,
                                           const std::byte* bytes, std::size_t size), {
  Module.vortalixFile(UTF8ToString(name, name_size), HEAPU8.slice(bytes, bytes + size));
});
// clang-format on

namespace vortalix::page {

void write_console(std::string_view cp437) {
  vortalix_page_write_console(cp437.data(), cp437.size());
}

void write_error_line(std::string_view line) {
  vortalix_page_write_error_line(line.data(), line.size());
}

std::uint64_t image_size() { return static_cast<std::uint64_t>(vortalix_page_image_size()); }

// The count never exceeds size, so it fits when converted back.
std::size_t read_image(std::uint64_t offset, std::byte* into, std::size_t size) {
  return static_cast<std::size_t>(
      vortalix_page_read_image(static_cast<double>(offset), into, size));
}

void tone_step(unsigned frequency_hz, double seconds) {
  vortalix_page_tone_step(frequency_hz, seconds);
}

void tone_scheduled() { vortalix_page_tone_scheduled(); }

void tone_silence() { vortalix_page_tone_silence(); }

void hand_over_file(std::string_view name, const std::byte* bytes, std::size_t size) {
  vortalix_page_hand_over_file(name.data(), name.size(), bytes, size);
}

}  // namespace vortalix::page
