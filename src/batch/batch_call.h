// The batch command's call: the options, anywhere before "--", and the
// files and folders to convert.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vortalix {

struct BatchCall {
  std::vector<std::string> names;
  // -o DIR, -oDIR, --output-directory DIR, --output-directory=DIR.
  std::optional<std::string> output_directory;
  bool help = false;
  // Why the call is wrong; empty when it is not.
  std::string wrong;
};

BatchCall read_batch_call(std::span<const std::string> arguments);

}  // namespace vortalix
