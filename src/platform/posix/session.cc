#include "platform/posix/session.h"

#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace vortalix {

namespace {

// What the handlers share with the run. Everything a handler does is
// async-signal-safe: flags, termios calls, write, sigaction, raise.
volatile std::sig_atomic_t stop_signal_number = 0;
volatile std::sig_atomic_t terminal_held = 0;  // the run's settings are on it
volatile std::sig_atomic_t ending = 0;
int terminal = -1;  // the controlling terminal, open for the run
termios terminal_before{};
int wakeup[2] = {-1, -1};

// Keys typed during the run show nothing, control keys included, and stay
// queued for whatever runs next: Ctrl-C must not flush them (or the text
// still on its way to the screen).
termios run_settings(termios settings) {
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOCTL);
  settings.c_lflag |= NOFLSH;
  return settings;
}

// Only the terminal's foreground group changes its settings; a run in the
// background leaves them to whoever is in front. A terminal that has the
// run's settings already (another run of the tool in the same job, as under
// xargs -P) is left alone, so that the settings that one gives back are
// the terminal's own.
void take_terminal() {
  if (terminal < 0 || terminal_held || ending) return;
  if (::tcgetpgrp(terminal) != ::getpgrp()) return;
  termios now{};
  if (::tcgetattr(terminal, &now) != 0) return;
  const termios during = run_settings(now);
  if (during.c_lflag == now.c_lflag) return;
  terminal_before = now;
  if (::tcsetattr(terminal, TCSANOW, &during) == 0) terminal_held = 1;
}

void give_terminal_back() {
  if (!terminal_held) return;
  ::tcsetattr(terminal, TCSANOW, &terminal_before);
  terminal_held = 0;
}

constexpr std::array STOP_SIGNALS{SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array CRASH_SIGNALS{SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
// The break key; the terminal's stops for a background run's reads and
// writes (its settings are never changed from the background).
constexpr std::array IGNORED_SIGNALS{SIGINT, SIGTTOU, SIGTTIN};

struct SavedAction {
  int signal = 0;
  struct sigaction action {};
};
std::array<SavedAction, STOP_SIGNALS.size() + CRASH_SIGNALS.size() + IGNORED_SIGNALS.size() + 2>
    saved_actions;
std::size_t saved_count = 0;

void catch_signal(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // One handler at a time for the signals that touch the terminal.
  sigemptyset(&action.sa_mask);
  for (int other : STOP_SIGNALS) sigaddset(&action.sa_mask, other);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  ::sigaction(signal, &action, nullptr);
}

void on_stop_request(int signal) {
  const int saved_errno = errno;
  if (stop_signal_number == 0) stop_signal_number = signal;
  if (wakeup[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = ::write(wakeup[1], &byte, 1);
  }
  errno = saved_errno;
}

// The handler is reset on entry; the raised signal, blocked meanwhile, ends
// the process as soon as the handler returns.
void on_crash(int signal) {
  give_terminal_back();
  ::raise(signal);
}

void on_terminal_stop(int signal) {
  const int saved_errno = errno;
  give_terminal_back();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(signal, &stop, nullptr);
  ::raise(signal);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  // The process stops here, and goes on when continued.
  ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  catch_signal(signal, on_terminal_stop, 0);
  take_terminal();
  errno = saved_errno;
}

// Continued in front: the run's settings again, also after a stop that
// could not be caught, while which the shell put its own settings back.
// Continued behind: the settings belong to whoever is in front.
void on_continue(int) {
  const int saved_errno = errno;
  if (terminal >= 0 && !ending) {
    if (::tcgetpgrp(terminal) != ::getpgrp()) {
      give_terminal_back();
    } else if (terminal_held) {
      const termios during = run_settings(terminal_before);
      ::tcsetattr(terminal, TCSANOW, &during);
    } else {
      take_terminal();
    }
  }
  errno = saved_errno;
}

// Remembers what a signal did before the run; false when it was ignored,
// which the run then leaves as it is (nohup's hang-up, a shell without job
// control).
bool save_action(int signal) {
  SavedAction& saved = saved_actions[saved_count];
  if (::sigaction(signal, nullptr, &saved.action) != 0) return false;
  saved.signal = signal;
  ++saved_count;
  return saved.action.sa_handler != SIG_IGN;
}

}  // namespace

void PosixSession::take_over() {
  saved_count = 0;
  stop_signal_number = 0;
  ending = 0;
  if (::pipe2(wakeup, O_CLOEXEC | O_NONBLOCK) != 0) wakeup[0] = wakeup[1] = -1;

  for (int signal : IGNORED_SIGNALS) {
    save_action(signal);
    std::signal(signal, SIG_IGN);
  }
  // No SA_RESTART: a blocking call returns with EINTR and sees the request.
  for (int signal : STOP_SIGNALS)
    if (save_action(signal)) catch_signal(signal, on_stop_request, 0);
  for (int signal : CRASH_SIGNALS)
    if (save_action(signal)) catch_signal(signal, on_crash, static_cast<int>(SA_RESETHAND));
  if (save_action(SIGTSTP)) catch_signal(SIGTSTP, on_terminal_stop, 0);
  if (save_action(SIGCONT)) catch_signal(SIGCONT, on_continue, SA_RESTART);

  // The controlling terminal, whatever standard input and output are.
  terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  take_terminal();
}

void PosixSession::put_back() {
  ending = 1;
  give_terminal_back();
  while (saved_count > 0) {
    const SavedAction& saved = saved_actions[--saved_count];
    ::sigaction(saved.signal, &saved.action, nullptr);
  }
  if (terminal >= 0) ::close(terminal);
  terminal = -1;
  for (int& end : wakeup) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

int PosixSession::stop_signal() { return stop_signal_number; }

// std::exit, not _exit: nothing of the tool is left to destroy or flush by
// then (the console writes straight to its descriptor, the tone is silent),
// and exit handlers such as a sanitizer's leak check still run. Neither
// allocates nor throws.
void PosixSession::end(int exit_status) { std::exit(exit_status); }

int received_stop_signal() { return stop_signal_number; }

int stop_signal_descriptor() { return wakeup[0]; }

}  // namespace vortalix
