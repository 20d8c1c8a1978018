#include "platform/windows_host.h"

#include <new>

#include "platform/windows_api.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/windows_text.h"

namespace vortalix {

Block WindowsMemory::allocate(std::size_t size) {
  return allocate_block(size);
}

namespace {

// An entry of a directory. Devices are none and keep the spelling they were
// given: FindFirstFileW finds a device too, and GetShortPathNameW would drop
// the colon of "COM1:".
bool names_a_directory_entry(const std::wstring& name) {
  if (name.empty() || name.find_first_of(L"*?") != std::wstring::npos) return false;
  if (RtlIsDosDeviceName_U(name.c_str()) != 0) return false;
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileW(name.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  return true;
}

}  // namespace

std::wstring short_form(const std::wstring& name) {
  if (!names_a_directory_entry(name)) return name;
  std::wstring shortened(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetShortPathNameW(name.c_str(), shortened.data(),
                                             static_cast<DWORD>(shortened.size()));
    if (length == 0) return name;
    if (length < shortened.size()) {
      shortened.resize(length);
      return shortened;
    }
    shortened.resize(length);
  }
}

CommandArguments::CommandArguments() {
  int count = 0;
  LPWSTR* split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (split != nullptr) {
    for (int i = 1; i < count; ++i) texts_.push_back(utf8_of_utf16(short_form(split[i])));
    ::LocalFree(split);
  }
  // Pointers into the strings once they no longer move.
  for (const std::string& text : texts_) pointers_.push_back(text.c_str());
}

}  // namespace vortalix
