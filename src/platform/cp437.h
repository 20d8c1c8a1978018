// Code page 437, the character set of the tool's texts, shown on a UTF-8
// terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vortalix {

// Bytes below 0x80 are ASCII and stay as they are.
std::string cp437_to_utf8(std::string_view cp437);

// The same into a buffer of at least three bytes for each byte given;
// returns the length written.
std::size_t cp437_to_utf8(std::string_view cp437, char* utf8);

}  // namespace vortalix
