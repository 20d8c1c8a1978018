/*
 * Turns the arguments into a BatchCall in one pass from left to right that ends at the first error
 * or at "--". A missing name is an error only if that pass found no other one and help was not
 * asked for.
 */
#include "batch/batch_call.h"

#include <string_view>

namespace vortalix {

namespace {

constexpr std::string_view LONG_OPTION = "--output-directory";

}  // namespace

BatchCall read_batch_call(std::span<const std::string> arguments) {
  BatchCall call;
  // Serves all the spellings of the option, so "-o A --output-directory=B" is caught as a second
  // directory too.
  auto take_directory = [&call](std::string directory) {
    if (call.output_directory) {
      call.wrong = "the output directory is given twice";
      return;
    }
    if (directory.empty()) call.wrong = "the output directory is an empty name";
    call.output_directory = std::move(directory);
  };
  for (std::size_t at = 0; at < arguments.size() && call.wrong.empty(); ++at) {
    const std::string& argument = arguments[at];
    if (argument == "--") {
      call.names.insert(call.names.end(), arguments.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                        arguments.end());
      break;
    }
    if (argument == "-o" || argument == LONG_OPTION) {
      if (at + 1 == arguments.size()) {
        call.wrong = argument + " needs a directory";
        break;
      }
      take_directory(arguments[++at]);
    } else if (argument.starts_with(std::string(LONG_OPTION) + "=")) {
      take_directory(argument.substr(LONG_OPTION.size() + 1));
    } else if (argument.starts_with("-o")) {
      // The bare "-o" is taken above, so at least one character follows here.
      take_directory(argument.substr(2));
    } else if (argument == "-h" || argument == "--help") {
      call.help = true;
    } else if (argument.size() > 1 && argument.starts_with('-')) {
      // A lone "-" is no option and becomes a name.
      call.wrong = "unknown option " + argument;
    } else {
      call.names.push_back(argument);
    }
  }
  if (call.wrong.empty() && !call.help && call.names.empty())
    call.wrong = "no file or folder given";
  return call;
}

}  // namespace vortalix
