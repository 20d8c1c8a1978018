/*
 * Builds names from text alone, without asking the file system: output_name extends what base_name
 * returns, while output_name_of_entry takes a bare entry name and sets no length limit.
 */
#include "convert/output_name.h"

namespace vortalix {

std::string base_name(std::string_view tail) {
  // Everything up to the last separator or drive colon is the directory.
  const std::size_t separator = tail.find_last_of("\\/:");
  const std::size_t file_start = separator == std::string_view::npos ? 0 : separator + 1;
  std::string_view directory = tail.substr(0, file_start);
  std::string_view file = tail.substr(file_start);

  // Searched in the file part only, so a dot in a directory cuts nothing: "A.B\DISK" stays whole,
  // and "A.B\LONGNAME1.DSK" gives "A.B\LONGNAME".
  if (const std::size_t last_dot = file.rfind('.'); last_dot != std::string_view::npos)
    file = file.substr(0, last_dot);
  if (file.size() > BASE_NAME_LIMIT) file = file.substr(0, BASE_NAME_LIMIT);

  std::string base(directory);
  base += file;
  return base;
}

std::string output_name(std::string_view tail) {
  return base_name(tail) + std::string(OUTPUT_EXTENSION);
}

std::string output_name_of_entry(std::string_view entry) {
  const std::size_t last_dot = entry.rfind('.');
  std::string name(last_dot == std::string_view::npos || last_dot == 0 ? entry
                                                                       : entry.substr(0, last_dot));
  name += OUTPUT_EXTENSION;
  return name;
}

}  // namespace vortalix
