// Other programs that end-to-end runs need.
#pragma once

#include <optional>
#include <string>

#include "e2e/tool_runner.h"

namespace vortalix::e2e {

// The program's full path: the directories of PATH first, then the system
// directories that a non-root PATH often lacks (fsck.fat lives in sbin).
std::optional<std::string> find_program(const std::string& name);

}  // namespace vortalix::e2e

// Skips the test where the program is missing, fails it in CI.
#define VORTALIX_REQUIRE_PROGRAM(name)                                       \
  do {                                                                       \
    if (!::vortalix::e2e::find_program(name)) {                              \
      if (::vortalix::e2e::in_ci()) FAIL() << (name) << " is missing in CI"; \
      GTEST_SKIP() << (name) << " is not installed";                         \
    }                                                                        \
  } while (false)
