#include "platform/windows/command_arguments.h"

#include <new>

#include "platform/windows/api.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/windows/text.h"

namespace vortalix {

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
  // The search only answered whether the entry is there; its close adds
  // nothing to that.
  static_cast<void>(::FindClose(search));
  return true;
}

bool same_ignoring_case(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring_view> components_of(std::wstring_view name) {
  std::vector<std::wstring_view> components;
  for (;;) {
    const std::size_t separator = name.find_first_of(L"\\/");
    components.push_back(name.substr(0, separator));
    if (separator == std::wstring_view::npos) return components;
    name.remove_prefix(separator + 1);
  }
}

}  // namespace

std::wstring with_typed_spelling(const std::wstring& typed, const std::wstring& shortened) {
  const std::vector<std::wstring_view> typed_parts = components_of(typed);
  const std::vector<std::wstring_view> short_parts = components_of(shortened);
  if (typed_parts.size() != short_parts.size()) return shortened;
  std::wstring name;
  for (std::size_t i = 0; i < typed_parts.size(); ++i) {
    if (i > 0) name += typed[static_cast<std::size_t>(typed_parts[i].data() - typed.data()) - 1];
    name += same_ignoring_case(typed_parts[i], short_parts[i]) ? typed_parts[i] : short_parts[i];
  }
  return name;
}

std::wstring short_form(const std::wstring& name) {
  if (!names_a_directory_entry(name)) return name;
  std::wstring shortened(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetShortPathNameW(name.c_str(), shortened.data(), static_cast<DWORD>(shortened.size()));
    if (length == 0) return name;
    if (length < shortened.size()) {
      shortened.resize(length);
      return with_typed_spelling(name, shortened);
    }
    shortened.resize(length);
  }
}

CommandArguments::CommandArguments() {
  int count = 0;
  LPWSTR* split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (split != nullptr) {
    for (int i = 1; i < count; ++i) texts_.push_back(utf8_of_utf16(short_form(split[i])));
    // Gives back the split arguments, which were copied; nothing is left to
    // do should it fail.
    static_cast<void>(::LocalFree(split));
  }
  // Pointers into the strings once they no longer move.
  for (const std::string& text : texts_) pointers_.push_back(text.c_str());
}

}  // namespace vortalix
