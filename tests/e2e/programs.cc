/*
 * Looks programs up in a table compiled in from found_programs.inc; find_program rechecks at run
 * time that the file is executable, while path_with_found_programs takes the table as it stands.
 */
#include "e2e/programs.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace vortalix::e2e {

namespace {

struct FoundProgram {
  std::string_view name;
  std::string_view path;
};

// Written by tests/CMakeLists.txt: one {"name", "path"} for each program found.
constexpr FoundProgram FOUND_PROGRAMS[] = {
#include "found_programs.inc"
    {"", ""},
};

}  // namespace

std::optional<std::string> find_program(const std::string& name) {
  for (const FoundProgram& program : FOUND_PROGRAMS) {
    // The closing empty entry keeps the array valid when nothing was found, and must not match an
    // empty name.
    if (program.name != name || program.name.empty()) continue;
    const std::string path(program.path);
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return std::nullopt;
}

std::string program_path(const std::string& name) { return find_program(name).value_or(name); }

std::string path_with_found_programs() {
  std::string path;
  for (const FoundProgram& program : FOUND_PROGRAMS) {
    const std::size_t slash = program.path.rfind('/');
    if (slash == std::string_view::npos) continue;
    // "/usr/bin/mdir" adds "/usr/bin:"; a directory shared by two programs is repeated, which is
    // harmless.
    path.append(program.path.substr(0, slash)).append(":");
  }
  const char* inherited = std::getenv("PATH");
  // getenv gives null for an unset PATH, which must not reach the string append.
  return path + (inherited != nullptr ? inherited : "/usr/bin:/bin");
}

}  // namespace vortalix::e2e
