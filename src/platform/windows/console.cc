/*
 * Carries text to the console or to whatever standard output and standard error are redirected to,
 * and waits for a key. The constructor looks up the three standard handles once and settles
 * whether output is a screen buffer, which chooses the path in write() and width(). Text that
 * cannot be delivered is dropped without a report. wait_for_key() polls the stop request it was
 * given, so a stop can end the wait.
 */
#include "platform/windows/console.h"

#include <algorithm>
#include <array>

#include "platform/windows/api.h"
#include "platform/windows/session.h"
#include "platform/windows/text.h"

namespace vortalix {

namespace {

constexpr int REDIRECTED_WIDTH = 80;
// How often the key wait looks whether the run is to stop.
constexpr DWORD STOP_CHECK_MS = 100;

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetConsoleMode(handle, &mode) != 0;
}

// A console's input handle passes is_console() too; only a screen buffer has this information.
bool is_screen_buffer(HANDLE handle) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  return is_console(handle) && ::GetConsoleScreenBufferInfo(handle, &info) != 0;
}

}  // namespace

bool counts_as_key(bool key_down, unsigned short virtual_key) {
  if (!key_down) return false;
  switch (virtual_key) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL: return false;
    default: return true;
  }
}

// console_output_ is declared after output_, so it is initialized from a handle already set.
WindowsConsole::WindowsConsole(const StopRequest& stop)
    : stop_(stop),
      output_(::GetStdHandle(STD_OUTPUT_HANDLE)),
      input_(::GetStdHandle(STD_INPUT_HANDLE)),
      error_(::GetStdHandle(STD_ERROR_HANDLE)),
      console_output_(is_screen_buffer(output_)) {}

int WindowsConsole::width() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!console_output_ || ::GetConsoleScreenBufferInfo(output_, &info) == 0)
    return REDIRECTED_WIDTH;
  // Both edges are inclusive: Left 0 and Right 119 make 120 columns.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : REDIRECTED_WIDTH;
}

void WindowsConsole::write(std::string_view cp437) {
  if (output_ == nullptr || output_ == INVALID_HANDLE_VALUE) return;
  if (!console_output_) {
    while (!cp437.empty()) {
      DWORD written = 0;
      if (::WriteFile(output_, cp437.data(), static_cast<DWORD>(cp437.size()), &written, nullptr) ==
              0 ||
          written == 0)
        return;
      cp437.remove_prefix(written);
    }
    return;
  }
  std::array<wchar_t, 256> text;
  while (!cp437.empty()) {
    // taken counts both the bytes used up and the UTF-16 units to write, as each byte becomes one
    // unit.
    const std::size_t taken = cp437_to_utf16(cp437, text);
    cp437.remove_prefix(taken);
    const wchar_t* rest = text.data();
    DWORD left = static_cast<DWORD>(taken);
    while (left > 0) {
      DWORD written = 0;
      if (::WriteConsoleW(output_, rest, left, &written, nullptr) == 0 || written == 0) return;
      rest += written;
      left -= written;
    }
  }
}

void WindowsConsole::write_error_line(std::string_view line) {
  if (error_ == nullptr || error_ == INVALID_HANDLE_VALUE) return;
  std::array<char, 4096> bytes;
  // Two bytes are kept for CR LF, so a line of 5000 bytes is cut to 4094.
  const std::size_t size = std::min(line.size(), bytes.size() - 2);
  std::copy_n(line.data(), size, bytes.data());
  bytes[size] = '\r';
  bytes[size + 1] = '\n';
  const DWORD total = static_cast<DWORD>(size + 2);
  if (is_console(error_)) {
    // Into room of its own: no memory from the heap.
    std::array<wchar_t, 4096> text;
    // UTF-8 yields at most one UTF-16 unit per byte, so 4096 bytes fit the array.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(total),
                                             text.data(), static_cast<int>(text.size()));
    DWORD written = 0;
    if (length > 0)
      ::WriteConsoleW(error_, text.data(), static_cast<DWORD>(length), &written, nullptr);
    return;
  }
  DWORD written = 0;
  ::WriteFile(error_, bytes.data(), total, &written, nullptr);
}

bool WindowsConsole::may_ask_for_key() { return console_output_ && is_console(input_); }

Fault WindowsConsole::wait_for_key() {
  if (!is_console(input_)) return Fault::none;
  // Keys typed ahead that cannot be thrown away are taken as the key.
  static_cast<void>(::FlushConsoleInputBuffer(input_));
  while (stop_.signal() == 0) {
    const DWORD ready = ::WaitForSingleObject(input_, STOP_CHECK_MS);
    // No event within 100 ms: back to the stop check.
    if (ready == WAIT_TIMEOUT) continue;
    if (ready != WAIT_OBJECT_0) return Fault::none;
    INPUT_RECORD record;
    DWORD count = 0;
    // Takes the event off the queue, so a mouse event or a key release is used up and the wait
    // goes on.
    if (::ReadConsoleInputW(input_, &record, 1, &count) == 0) return Fault::none;
    if (count == 1 && record.EventType == KEY_EVENT &&
        counts_as_key(record.Event.KeyEvent.bKeyDown != 0, record.Event.KeyEvent.wVirtualKeyCode))
      return Fault::none;
  }
  // Closing the console ended the wait.
  return Fault::stop_requested;
}

bool WindowsConsole::closes_with_the_tool() {
  // Two places are enough to tell one process from several; a failed call gives 0 and so false.
  std::array<DWORD, 2> processes{};
  return ::GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1;
}

}  // namespace vortalix
