// Code page 437, the character set of the tool's texts.
#pragma once

#include <cstdint>

namespace vortalix {

// The Unicode character of a byte; bytes below 0x80 are ASCII. Every one of
// them is in the Basic Multilingual Plane: one UTF-16 code unit.
char16_t cp437_character(std::uint8_t byte);

// The letter without its accent for the letters of bytes 0x80 to 0xFF
// ("ó" -> 'o'), or 0 for a byte that is no such letter.
char cp437_base_letter(std::uint8_t byte);

}  // namespace vortalix
