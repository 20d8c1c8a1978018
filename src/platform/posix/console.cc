#include "platform/posix/console.h"

#if !VORTALIX_OWN_CHARSET_TABLE
#include <langinfo.h>
#endif
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/posix/session.h"

namespace vortalix {

namespace {

// Bytes that follow the first byte of a key within this time belong to the
// same key (the rest of an escape sequence); a key held down is still one
// key after this many reads.
constexpr int REST_OF_KEY_MS = 50;
constexpr int MOST_READS_OF_A_KEY = 4;

// A descriptor that cannot take more for now (a full pipe, a terminal held
// by Ctrl-S) is waited for, but only until a stop signal comes: from then on
// a write gives the output only what it takes at once, so that a console
// that is still blocked does not hold the end of the run. Otherwise text is
// lost only where the output refuses it. Each write is at most PIPE_BUF
// bytes, which a pipe that polls writable takes without blocking.
std::size_t write_all(int fd, const char* bytes, std::size_t size) {
  std::size_t total = 0;
  while (size > 0) {
    const bool stopped = received_stop_signal() != 0;
    std::array<pollfd, 2> ready{{{fd, POLLOUT, 0}, {stop_signal_descriptor(), POLLIN, 0}}};
    const int polled = ::poll(ready.data(), stopped ? 1 : 2, stopped ? 0 : -1);
    if (polled < 0 && errno == EINTR) continue;  // the loop looks at the stop
    if (polled == 0) return total;               // stopped, and the output takes nothing now
    // The stop came during the wait: the next round asks the output once more.
    if (polled > 0 && !stopped && ready[0].revents == 0) continue;
    // A poll that failed otherwise could not wait: the write is tried once.
    const bool waited = polled > 0;
    const ssize_t written = ::write(fd, bytes, std::min<std::size_t>(size, PIPE_BUF));
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
      total += static_cast<std::size_t>(written);
      if (fd == STDOUT_FILENO) note_output_line_open(bytes[-1] != '\n');
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && waited && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return total;
  }
  return total;
}

// Standard error is the file, pipe or terminal of standard output (2>&1).
bool error_shares_output() {
  struct stat output {};
  struct stat error {};
  return ::fstat(STDOUT_FILENO, &output) == 0 && ::fstat(STDERR_FILENO, &error) == 0 &&
         output.st_dev == error.st_dev && output.st_ino == error.st_ino;
}

#if !VORTALIX_OWN_CHARSET_TABLE
std::string_view codeset_of_environment_locale() {
  // Asked of the C library, then given back: the tool itself runs in the
  // "C" locale.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return {};
  static std::array<char, 64> codeset{};
  std::strncpy(codeset.data(), nl_langinfo(CODESET), codeset.size() - 1);
  // "C" is always there: the call cannot fail.
  static_cast<void>(std::setlocale(LC_CTYPE, "C"));
  return codeset.data();
}
#endif

bool in_foreground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

// What standard input has while the key is waited for: something to read
// (or a hang-up, which the read tells), nothing within the time, or a stop
// signal came, whichever thread it reached.
enum class Arrived { input, nothing, stop };

Arrived wait_for_input(int timeout_ms) {
  for (;;) {
    if (received_stop_signal() != 0) return Arrived::stop;
    std::array<pollfd, 2> ready{{{STDIN_FILENO, POLLIN, 0}, {stop_signal_descriptor(), POLLIN, 0}}};
    const int polled = ::poll(ready.data(), ready.size(), timeout_ms);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return Arrived::nothing;
    if (ready[1].revents != 0) return Arrived::stop;
    return Arrived::input;
  }
}

// One read; false at the end of input, a hang-up or an error.
bool read_some() {
  std::array<char, 32> bytes;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, bytes.data(), bytes.size());
    if (got > 0) return true;
    if (got < 0 && errno == EINTR) {
      if (received_stop_signal() != 0) return false;
      continue;
    }
    return false;
  }
}

}  // namespace

TerminalCharset charset_of_environment_locale() {
  const std::string_view name =
      deciding_locale_name(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  if (locale_name_says_utf8(name)) return TerminalCharset::utf8();
#if VORTALIX_OWN_CHARSET_TABLE
  // The name alone decides: the C library's locales and conversions are
  // the machine's, which a static binary must not load.
  return TerminalCharset::own_table(codeset_of_locale_name(name));
#else
  const std::string_view codeset = codeset_of_environment_locale();
  if (locale_name_says_utf8(codeset)) return TerminalCharset::utf8();
  // Not installed, or the C and POSIX locales: ASCII.
  return TerminalCharset::converted_to(codeset.empty() ? "ANSI_X3.4-1968" : codeset.data());
#endif
}

PosixConsole::PosixConsole()
    : output_terminal_(::isatty(STDOUT_FILENO) == 1), error_shares_output_(error_shares_output()) {
  if (output_terminal_) charset_ = charset_of_environment_locale();
}

int PosixConsole::width() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void PosixConsole::write(std::string_view cp437) {
  take_terminal_if_in_front();
  std::array<char, 512> chunk;
  std::size_t used = 0;
  for (char byte : cp437) {
    const std::string_view shown = charset_.shown_as(static_cast<std::uint8_t>(byte));
    if (used + shown.size() > chunk.size()) {
      write_all(STDOUT_FILENO, chunk.data(), used);
      used = 0;
    }
    std::memcpy(chunk.data() + used, shown.data(), shown.size());
    used += shown.size();
  }
  write_all(STDOUT_FILENO, chunk.data(), used);
}

void PosixConsole::write_error_line(std::string_view line) {
  std::array<char, PIPE_BUF> whole;
  std::size_t length = 0;
  // After text of standard output that ended mid-line, in the same file, a
  // line end as that output writes them first.
  if (error_shares_output_ && output_line_open()) {
    whole[length++] = '\r';
    whole[length++] = '\n';
  }
  const std::size_t size = std::min(line.size(), whole.size() - 1 - length);
  std::memcpy(whole.data() + length, line.data(), size);
  length += size;
  whole[length++] = '\n';
  if (write_all(STDERR_FILENO, whole.data(), length) == length && error_shares_output_)
    note_output_line_open(false);
}

bool PosixConsole::may_ask_for_key() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1 && in_foreground(STDIN_FILENO);
}

Fault PosixConsole::wait_for_key() {
  // Its own settings for the wait, kept through a stop and continue of the
  // run; the keys typed ahead are thrown away.
  if (hold_terminal_for_key()) {
    if (wait_for_input(-1) == Arrived::input && read_some()) {
      for (int reads = 1; reads < MOST_READS_OF_A_KEY; ++reads)
        if (wait_for_input(REST_OF_KEY_MS) != Arrived::input || !read_some()) break;
    }
    release_terminal_from_key();
  }
  return received_stop_signal() != 0 ? Fault::stop_requested : Fault::none;
}

}  // namespace vortalix
