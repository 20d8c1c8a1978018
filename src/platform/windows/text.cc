/*
 * Converts text between encodings for the Win32 calls. The UTF-8 and UTF-16 conversions call the
 * API twice, first to measure and then to fill a string of that length; the code page 437 one maps
 * byte by byte.
 */
#include "platform/windows/text.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/windows/api.h"

namespace vortalix {

std::optional<std::wstring> utf16_of_utf8(std::string_view utf8) {
  // The API reports failure for a length of 0, so without this an empty text would come back as
  // nullopt.
  if (utf8.empty()) return std::wstring{};
  const int size = static_cast<int>(utf8.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, text.data(),
                            length) != length)
    return std::nullopt;
  return text;
}

std::string utf8_of_utf16(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  // A failed conversion gives the same empty string as empty input.
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  // The first call measured this very text: the second fills exactly that.
  static_cast<void>(
      ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr));
  return text;
}

std::size_t cp437_to_utf16(std::string_view cp437, std::span<wchar_t> out) {
  const std::size_t count = std::min(cp437.size(), out.size());
  // The cast to unsigned char keeps bytes from 0x80 up positive where char is signed: 0x82 is
  // looked up as 130, not -126.
  for (std::size_t i = 0; i < count; ++i)
    out[i] = static_cast<wchar_t>(cp437_character(static_cast<unsigned char>(cp437[i])));
  return count;
}

}  // namespace vortalix
