#include "platform/posix/session.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace vortalix {

namespace {

struct SavedAction {
  int signal = 0;
  struct sigaction action {};
};

constexpr std::array STOP_SIGNALS{SIGTERM, SIGHUP, SIGQUIT};
// The run reports its stops by these numbers on every host.
static_assert(SIGHUP == stop_signals::hang_up && SIGINT == stop_signals::interrupt &&
              SIGQUIT == stop_signals::quit && SIGTERM == stop_signals::terminate);
constexpr std::array CRASH_SIGNALS{SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
// The break key; the terminal's stops for a background run's reads and
// writes (its settings are never changed from the background).
constexpr std::array IGNORED_SIGNALS{SIGINT, SIGTTOU, SIGTTIN};

// What the handlers share with the run. Everything a handler does is
// async-signal-safe: flags, termios calls, poll, write, sigaction, raise.
// The run itself changes what the handlers read only with their signals
// blocked.
//
// The controlling terminal is the user's. The tool changes its settings
// only while it is the terminal's foreground group, and gives back only
// settings that are still the ones it set: another program that changed
// them meanwhile (a pager) keeps its own.
struct SessionState {
  volatile std::sig_atomic_t stop_signal = 0;  // the first that asked the run to end
  volatile std::sig_atomic_t ending = 0;       // the terminal is given back for good
  int stop_wakeup[2] = {-1, -1};               // readable once a stop signal came

  int terminal = -1;  // /dev/tty, open for the run; -1 without one
  volatile std::sig_atomic_t output_is_the_terminal = 0;  // keys are hidden
  volatile std::sig_atomic_t waiting_for_key = 0;
  volatile std::sig_atomic_t output_line_open = 0;  // standard output's last byte is no line end
  volatile std::sig_atomic_t tools_settings_on = 0;
  termios settings_found{};
  termios settings_put{};  // the tool's, as the terminal took them

  std::array<SavedAction, STOP_SIGNALS.size() + CRASH_SIGNALS.size() + IGNORED_SIGNALS.size() + 2>
      actions_before{};
  std::size_t actions_saved = 0;
};
SessionState session;

// Keys typed during the run show nothing, control keys included. Ctrl-C
// must not flush the text still on its way to the screen.
termios run_settings(termios settings) {
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOCTL);
  settings.c_lflag |= NOFLSH;
  return settings;
}

// Every key is a key, the signal keys and the flow-control keys included,
// and one byte ends a read.
termios key_settings(termios settings) {
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

termios wanted_settings() {
  termios settings = session.settings_found;
  if (session.output_is_the_terminal) settings = run_settings(settings);
  if (session.waiting_for_key) settings = key_settings(settings);
  return settings;
}

bool same_settings(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag || ::cfgetispeed(&a) != ::cfgetispeed(&b) ||
      ::cfgetospeed(&a) != ::cfgetospeed(&b))
    return false;
  for (std::size_t i = 0; i < NCCS; ++i)
    if (a.c_cc[i] != b.c_cc[i]) return false;
  return true;
}

bool in_foreground() { return ::tcgetpgrp(session.terminal) == ::getpgrp(); }

// Puts what the tool wants on the terminal, from the foreground only: the
// terminal does not stop a run behind (it ignores SIGTTOU), so the run must
// not touch what belongs to whoever is in front. Settings that another
// program put on since the tool's are taken as found. Keys typed ahead are
// thrown away first when asked. True when the terminal has the wanted
// settings.
bool put_wanted_settings(bool throw_away_typed_keys) {
  if (session.terminal < 0 || session.ending || !in_foreground()) return false;
  termios now{};
  if (::tcgetattr(session.terminal, &now) != 0) return false;
  if (session.tools_settings_on && !same_settings(now, session.settings_put))
    session.tools_settings_on = 0;
  if (!session.tools_settings_on) session.settings_found = now;
  const termios wanted = wanted_settings();
  // Keys typed before the key prompt showed are no answer to it.
  if (throw_away_typed_keys) static_cast<void>(::tcflush(session.terminal, TCIFLUSH));
  if (same_settings(wanted, session.settings_found)) {
    // Nothing of the tool's is wanted (any more), or another run of the
    // tool in the same job (xargs -P) has put the same settings already,
    // whose own end gives the terminal's back.
    if (session.tools_settings_on &&
        ::tcsetattr(session.terminal, TCSANOW, &session.settings_found) == 0)
      session.tools_settings_on = 0;
    return !session.tools_settings_on;
  }
  if (session.tools_settings_on && same_settings(wanted, now)) return true;
  if (::tcsetattr(session.terminal, TCSANOW, &wanted) != 0) return false;
  termios taken{};
  // The terminal may keep fewer of the changes than asked; what it took is
  // what a later look finds.
  session.settings_put = ::tcgetattr(session.terminal, &taken) == 0 ? taken : wanted;
  session.tools_settings_on = 1;
  return true;
}

// The settings the tool found, when the terminal still has the tool's own
// and the tool is in front; otherwise whoever changed them, or is in front,
// owns them now. Keys typed while they were hidden are thrown away when
// asked.
void give_terminal_back(bool throw_away_typed_keys) {
  if (!session.tools_settings_on || session.terminal < 0) return;
  session.tools_settings_on = 0;
  if (!in_foreground()) return;
  termios now{};
  if (::tcgetattr(session.terminal, &now) != 0 || !same_settings(now, session.settings_put)) return;
  if (throw_away_typed_keys) static_cast<void>(::tcflush(session.terminal, TCIFLUSH));
  // A terminal that refuses keeps the tool's settings; nothing else can be
  // done about it from here.
  static_cast<void>(::tcsetattr(session.terminal, TCSANOW, &session.settings_found));
}

// The signals whose handlers share the terminal's state with the run. The
// set calls fail only for a signal the host does not have, and these are
// POSIX's own.
sigset_t terminal_signals() {
  sigset_t signals;
  static_cast<void>(sigemptyset(&signals));
  for (int signal : STOP_SIGNALS) static_cast<void>(sigaddset(&signals, signal));
  static_cast<void>(sigaddset(&signals, SIGTSTP));
  static_cast<void>(sigaddset(&signals, SIGCONT));
  return signals;
}

// The run's own changes to the terminal's state, with no handler between
// them. By the time the run makes them only its own thread is left (the
// tone's timer has been silenced, or has not started), so blocking the
// signals in this thread is enough.
class HandlersHeldOff {
 public:
  HandlersHeldOff() {
    const sigset_t signals = terminal_signals();
    // Cannot fail for a valid set; were it to, the handlers merely run.
    static_cast<void>(::pthread_sigmask(SIG_BLOCK, &signals, &before_));
  }
  ~HandlersHeldOff() { static_cast<void>(::pthread_sigmask(SIG_SETMASK, &before_, nullptr)); }
  HandlersHeldOff(const HandlersHeldOff&) = delete;
  HandlersHeldOff& operator=(const HandlersHeldOff&) = delete;

 private:
  sigset_t before_{};
};

void catch_signal(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // One handler at a time for the signals that touch the terminal.
  action.sa_mask = terminal_signals();
  // The signal is one of ours and the action valid: it cannot fail.
  static_cast<void>(::sigaction(signal, &action, nullptr));
}

void on_stop_request(int signal) {
  const int saved_errno = errno;
  if (session.stop_signal == 0) session.stop_signal = signal;
  if (session.stop_wakeup[1] >= 0) {
    const char byte = 0;
    // A full pipe is readable already, which is all the waits look for.
    const ssize_t written = ::write(session.stop_wakeup[1], &byte, 1);
    static_cast<void>(written);
  }
  errno = saved_errno;
}

// The handler is reset on entry; the raised signal, blocked meanwhile, ends
// the process as soon as the handler returns.
void on_crash(int signal) {
  give_terminal_back(false);
  static_cast<void>(::raise(signal));  // to a process that is crashing anyway
}

// Continued, in front or behind, after a stop the run handled or one it
// could not catch (SIGSTOP): in front the terminal gets the settings the
// run had at the stop, the key prompt's own if it was waiting for a key;
// behind it is left to whoever is in front.
void continue_on_terminal() { static_cast<void>(put_wanted_settings(false)); }

// So that the shell's line about the stopped job does not land on the
// progress row: written only if the terminal takes it at once, since the
// handler must not wait.
void leave_the_output_line() {
  if (!session.output_is_the_terminal || !session.output_line_open || !in_foreground()) return;
  pollfd output{STDOUT_FILENO, POLLOUT, 0};
  if (::poll(&output, 1, 0) != 1 || (output.revents & POLLOUT) == 0) return;
  if (::write(STDOUT_FILENO, "\r\n", 2) == 2) session.output_line_open = 0;
}

void on_terminal_stop(int signal) {
  const int saved_errno = errno;
  leave_the_output_line();
  // Keys typed unseen so far would reach the shell as a blind command.
  give_terminal_back(true);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  // SIGTSTP and a valid action: the calls below cannot fail.
  static_cast<void>(sigemptyset(&stop.sa_mask));
  static_cast<void>(::sigaction(signal, &stop, nullptr));
  static_cast<void>(::raise(signal));
  sigset_t just_this;
  static_cast<void>(sigemptyset(&just_this));
  static_cast<void>(sigaddset(&just_this, signal));
  // The process stops here, and goes on when continued.
  static_cast<void>(::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr));
  catch_signal(signal, on_terminal_stop, 0);
  continue_on_terminal();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  continue_on_terminal();
  errno = saved_errno;
}

// Remembers what a signal did before the run; false when it was ignored,
// which the run then leaves as it is (nohup's hang-up, a shell without job
// control).
bool save_action(int signal) {
  SavedAction& saved = session.actions_before[session.actions_saved];
  if (::sigaction(signal, nullptr, &saved.action) != 0) return false;
  saved.signal = signal;
  ++session.actions_saved;
  return saved.action.sa_handler != SIG_IGN;
}

// Standard output is the terminal of this process's session (not a pipe to
// a pager, a file, or another terminal): only then is the progress on the
// screen whose keys the run hides.
bool output_is_controlling_terminal() {
  return ::isatty(STDOUT_FILENO) == 1 && ::tcgetsid(STDOUT_FILENO) == ::getsid(0);
}

}  // namespace

void PosixSession::take_over() {
  session.actions_saved = 0;
  session.stop_signal = 0;
  session.ending = 0;
  session.tools_settings_on = 0;
  session.waiting_for_key = 0;
  if (::pipe2(session.stop_wakeup, O_CLOEXEC | O_NONBLOCK) != 0)
    session.stop_wakeup[0] = session.stop_wakeup[1] = -1;

  for (int signal : IGNORED_SIGNALS) {
    // Ignored for the run whatever they did before.
    static_cast<void>(save_action(signal));
    // Signals of this host and a valid disposition: it cannot fail.
    static_cast<void>(std::signal(signal, SIG_IGN));
  }
  // No SA_RESTART: a blocking call returns with EINTR and sees the request.
  for (int signal : STOP_SIGNALS)
    if (save_action(signal)) catch_signal(signal, on_stop_request, 0);
  for (int signal : CRASH_SIGNALS)
    if (save_action(signal)) catch_signal(signal, on_crash, static_cast<int>(SA_RESETHAND));
  if (save_action(SIGTSTP)) catch_signal(SIGTSTP, on_terminal_stop, 0);
  if (save_action(SIGCONT)) catch_signal(SIGCONT, on_continue, SA_RESTART);

  const HandlersHeldOff held_off;
  // The controlling terminal, whatever standard input and output are: the
  // key prompt waits on it too.
  session.terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  session.output_is_the_terminal = session.terminal >= 0 && output_is_controlling_terminal();
  static_cast<void>(put_wanted_settings(false));  // in front only, and only what it can
}

void PosixSession::put_back() {
  {
    const HandlersHeldOff held_off;
    session.ending = 1;
    // Keys typed unseen during the run are not left for the shell.
    give_terminal_back(true);
  }
  while (session.actions_saved > 0) {
    const SavedAction& saved = session.actions_before[--session.actions_saved];
    // As sigaction itself gave it: it cannot fail.
    static_cast<void>(::sigaction(saved.signal, &saved.action, nullptr));
  }
  // Nothing was written through either: a failing close loses nothing.
  if (session.terminal >= 0) static_cast<void>(::close(session.terminal));
  session.terminal = -1;
  for (int& end : session.stop_wakeup) {
    if (end >= 0) static_cast<void>(::close(end));
    end = -1;
  }
}

int PosixSession::stop_signal() { return session.stop_signal; }

// std::exit, not _exit: nothing of the tool is left to destroy or flush by
// then (the console writes straight to its descriptor, the tone is silent),
// and exit handlers such as a sanitizer's leak check still run. Neither
// allocates nor throws.
void PosixSession::end(int exit_status) { std::exit(exit_status); }

int received_stop_signal() { return session.stop_signal; }

int stop_signal_descriptor() { return session.stop_wakeup[0]; }

void take_terminal_if_in_front() {
  if (!session.output_is_the_terminal || session.tools_settings_on || session.ending ||
      !in_foreground())
    return;
  const HandlersHeldOff held_off;
  static_cast<void>(put_wanted_settings(false));
}

void note_output_line_open(bool open) { session.output_line_open = open ? 1 : 0; }

bool output_line_open() { return session.output_line_open != 0; }

bool hold_terminal_for_key() {
  const HandlersHeldOff held_off;
  session.waiting_for_key = 1;
  if (put_wanted_settings(true)) return true;
  session.waiting_for_key = 0;
  return false;
}

void release_terminal_from_key() {
  const HandlersHeldOff held_off;
  session.waiting_for_key = 0;
  static_cast<void>(put_wanted_settings(false));
}

}  // namespace vortalix
