// Code page 437, the character set of the tool's texts, shown on a UTF-8
// terminal.
#pragma once

#include <string>
#include <string_view>

namespace vortalix {

// Bytes below 0x80 are ASCII and stay as they are.
std::string cp437_to_utf8(std::string_view cp437);

// The character of one byte; every one of them is in the Basic Multilingual
// Plane, so that it is one UTF-16 code unit.
char16_t cp437_character(unsigned char byte);

}  // namespace vortalix
