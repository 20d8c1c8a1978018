/*
 * Finds a program by testing candidate paths in order; the first one that access(2) reports
 * executable wins.
 */
#include "e2e/programs.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace vortalix::e2e {

std::optional<std::string> find_program(const std::string& name) {
  std::vector<std::string> directories;
  if (const char* path = std::getenv("PATH")) {
    std::string list = path;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t colon = list.find(':', start);
      if (colon == std::string::npos) colon = list.size();
      // Drops empty entries, which a shell would take as the current directory: "/a::/b" yields
      // "/a" and "/b", then start is 7, past the size of 6.
      if (colon > start) directories.push_back(list.substr(start, colon - start));
      start = colon + 1;
    }
  }
  for (const char* fixed : {"/usr/local/sbin", "/usr/sbin", "/sbin", "/usr/bin", "/bin"})
    directories.emplace_back(fixed);
  for (const std::string& directory : directories) {
    std::string candidate = directory + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace vortalix::e2e
