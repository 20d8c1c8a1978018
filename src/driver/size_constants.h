// The sizes that the conversion and the progress line compute with. They are
// single-precision values, as the percentages are worked out in floating
// point; every one of them is exact in that format.
#pragma once

namespace vortalix {

struct SizeConstants {
  float RECORD_LENGTH = 0;
  float RAW_IMAGE_SIZE = 0;
  float DSK_IMAGE_SIZE = 0;
  float HEADER_LENGTH = 0;
};

// Set once at the start of a run; the header is what the two sizes differ by.
constexpr SizeConstants make_size_constants() {
  SizeConstants sizes;
  sizes.RECORD_LENGTH = 25000;
  sizes.RAW_IMAGE_SIZE = 737280;
  sizes.DSK_IMAGE_SIZE = 737281;
  sizes.HEADER_LENGTH = sizes.DSK_IMAGE_SIZE - sizes.RAW_IMAGE_SIZE;
  return sizes;
}

}  // namespace vortalix
