// Upper case as the properties expect it: only a to z change, every other
// byte stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace vortalix::fuzzing {

inline bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
inline char upper(char c) { return is_lower(c) ? static_cast<char>(c - 0x20) : c; }

inline std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

}  // namespace vortalix::fuzzing
