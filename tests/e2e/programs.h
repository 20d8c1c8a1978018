// Other programs that end-to-end runs need.
#pragma once

#include <optional>
#include <string>

#include "e2e/tool_runner.h"

namespace vortalix::e2e {

// The path at which CMake found the program when the tests were configured
// (tests/CMakeLists.txt, VORTALIX_TEST_PROGRAMS), where it is still there;
// nothing for a program it did not find.
std::optional<std::string> find_program(const std::string& name);

// The path found, or the bare name where none was (a test that needs the
// program has been skipped by then).
std::string program_path(const std::string& name);

// The directories of every program found, then PATH's: the PATH of a shell
// that runs those programs by name, so that it finds them where CMake did.
std::string path_with_found_programs();

}  // namespace vortalix::e2e

// Skips the test where the program is missing, fails it where every test
// must run (VORTALIX_REQUIRE_ALL_TESTS=1).
#define VORTALIX_REQUIRE_PROGRAM(name)                                                      \
  do {                                                                                      \
    if (!::vortalix::e2e::find_program(name))                                               \
      SKIP_FOR_A_MISSING_TOOL(std::string(name) +                                           \
                              " was not found when the tests were configured: install it, " \
                              "then configure again");                                      \
  } while (false)
