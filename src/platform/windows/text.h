// UTF-8, UTF-16 and code page 437 as this host's API meets them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vortalix {

// nullopt when the bytes are no UTF-8, such as a name cut inside a
// character: such a name has no spelling the file system could look up.
[[nodiscard]] std::optional<std::wstring> utf16_of_utf8(std::string_view utf8);

// Unpaired surrogates, which Windows names may hold, become U+FFFD.
[[nodiscard]] std::string utf8_of_utf16(std::wstring_view utf16);

// Code page 437 bytes as UTF-16, one code unit each, into a buffer of the
// caller's: no allocation, so that the console can write under a memory
// limit. Returns how many bytes were taken, at most out.size().
std::size_t cp437_to_utf16(std::string_view cp437, std::span<wchar_t> out);

}  // namespace vortalix
