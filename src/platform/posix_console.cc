/*
 * Writes code page 437 text to standard output, as UTF-8 when that is a terminal in a UTF-8 locale
 * and byte for byte otherwise, and waits for a key on standard input. The constructor settles both
 * facts once, so a later change of locale or redirection goes unnoticed.
 */
#include "platform/posix_console.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "platform/cp437.h"

namespace vortalix {

namespace {
bool locale_is_utf8() {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  // Copied at once, since the next setlocale() may overwrite the string it returned.
  std::string saved = previous ? previous : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr)
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

// Text to a redirected output that cannot take it is lost without a word.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    // A short write leaves the rest: with 4 of 10 bytes taken, 6 go round again.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}
}  // namespace

PosixConsole::PosixConsole()
    : output_terminal_(::isatty(STDOUT_FILENO) == 1),
      utf8_terminal_(output_terminal_ && locale_is_utf8()) {}

int PosixConsole::width() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return size.ws_col;
  return 80;
}

void PosixConsole::write(std::string_view cp437) {
  if (utf8_terminal_)
    write_all(STDOUT_FILENO, cp437_to_utf8(cp437));
  else
    write_all(STDOUT_FILENO, cp437);
}

bool PosixConsole::may_ask_for_key() {
  return output_terminal_ && ::isatty(STDIN_FILENO) == 1;
}

void PosixConsole::wait_for_key() {
  termios saved{};
  // Input that is no terminal fails here, and there is no wait.
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // read() blocks until one byte is there, with no timeout.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  char key;
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace vortalix
