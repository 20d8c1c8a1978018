// The sizes that the conversion and the progress line compute with. They are
// single-precision values, as the percentages are worked out in floating
// point; every one of them is exact in that format.
#pragma once

namespace vortalix {

inline constexpr float RECORD_LENGTH = 25000;
inline constexpr float RAW_IMAGE_SIZE = 737280;
inline constexpr float DSK_IMAGE_SIZE = 737281;
// What the two sizes differ by, not a number of its own.
inline constexpr float HEADER_LENGTH = DSK_IMAGE_SIZE - RAW_IMAGE_SIZE;

}  // namespace vortalix
