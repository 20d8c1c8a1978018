// The DSK images the runs convert, and the raw images they must give.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace vortalix::e2e {

constexpr std::size_t DSK_IMAGE_SIZE = 737281;
constexpr std::size_t DISK_SIZE = 737280;

// Byte offset of a DSK image whose disk byte i is (i * 7 + 3) mod 251,
// behind a leading 0x56: no run of it repeats within a record, so a piece
// written twice or out of place shows.
constexpr char patterned_byte(std::size_t offset) {
  return offset == 0 ? '\x56' : static_cast<char>(((offset - 1) * 7 + 3) % 251);
}

inline std::string patterned_dsk_image(std::size_t size = DSK_IMAGE_SIZE) {
  std::string image(size, '\0');
  for (std::size_t i = 0; i < size; ++i) image[i] = patterned_byte(i);
  return image;
}

// The disk of a DSK image: bytes 1 to 737,280, zero-filled when short.
inline std::string disk_of(const std::string& dsk_image) {
  std::string disk(DISK_SIZE, '\0');
  if (dsk_image.size() > 1)
    disk.replace(0, std::min(dsk_image.size() - 1, DISK_SIZE), dsk_image, 1, DISK_SIZE);
  return disk;
}

}  // namespace vortalix::e2e
