// Names of parameterised cases, made from the text that describes them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vortalix::testing {

// The letters and digits of what, each word started with a capital: "the raw
// image's directory, 100,000 bytes" gives "TheRawImagesDirectory100000Bytes".
// An apostrophe or a comma does not start a new word.
inline std::string identifier(std::string_view what) {
  std::string name;
  bool capital = true;
  for (char c : what) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      name += capital && c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
      capital = false;
    } else {
      capital = c != '\'' && c != ',';
    }
  }
  return name;
}

// Names each case of a parameterised test by the identifier of its what.
struct ByWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return identifier(info.param.what);
  }
};

}  // namespace vortalix::testing
