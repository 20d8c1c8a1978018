/*
 * Ignores SIGINT from take_over() to put_back(), which restores the old action only if it was
 * saved, and ends the process through std::exit().
 */
#include "platform/posix_session.h"

#include <cstdlib>

namespace vortalix {

void PosixSession::take_over() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  saved_ = ::sigaction(SIGINT, &ignore, &previous_break_) == 0;
}

void PosixSession::put_back() {
  if (saved_) ::sigaction(SIGINT, &previous_break_, nullptr);
  saved_ = false;
}

void PosixSession::end(int exit_status) { std::exit(exit_status); }

}  // namespace vortalix
