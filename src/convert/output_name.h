// The raw image's name: the file-name part of the tail cut before its last
// "." and to eight characters, then ".720". The directory part is kept, so
// the raw image lands beside the DSK image.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vortalix {

inline constexpr std::string_view OUTPUT_EXTENSION = ".720";
inline constexpr std::size_t BASE_NAME_LIMIT = 8;

std::string base_name(std::string_view tail);
std::string output_name(std::string_view tail);

// The raw image's file name made from its image's own entry name, for an
// image that was read through an alias: the whole name cut before its last
// "." (none cut where the only "." starts the name), then ".720".
std::string output_name_of_entry(std::string_view entry);

}  // namespace vortalix
