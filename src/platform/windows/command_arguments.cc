#include "platform/windows/command_arguments.h"

#include "platform/windows/api.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/windows/text.h"

namespace vortalix {

CommandArguments::CommandArguments() {
  int count = 0;
  LPWSTR* split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (split != nullptr) {
    for (int i = 1; i < count; ++i) texts_.push_back(utf8_of_utf16(split[i]));
    // Gives back the split arguments, which were copied; nothing is left to
    // do should it fail.
    static_cast<void>(::LocalFree(split));
  }
  // Pointers into the strings once they no longer move.
  for (const std::string& text : texts_) pointers_.push_back(text.c_str());
}

}  // namespace vortalix
