// Where in the tool's code a call came from, filled in by the compiler at the
// call. One spelling for every compiler: clang 14 with libstdc++ 12 has no
// std::source_location, while GCC, clang and MSVC all have these builtins.
#pragma once

namespace vortalix {

struct CallerPlace {
  const char* file = "";
  unsigned line = 0;

  static constexpr CallerPlace here(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

}  // namespace vortalix
