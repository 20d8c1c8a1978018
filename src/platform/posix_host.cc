/*
 * Sets how the process treats signals and descriptors 0 to 2, hands out memory blocks and ends the
 * process. run_on_host() calls the free functions before it builds anything, so a thread started
 * later inherits the blocked SIGINT.
 */
#include "platform/posix_host.h"

#include <fcntl.h>
#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <new>

namespace vortalix {

void PosixSession::take_over() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  saved_ = ::sigaction(SIGINT, &ignore, &previous_) == 0;
}

void PosixSession::end(int exit_status) { std::exit(exit_status); }

void PosixSession::put_back() {
  if (saved_) ::sigaction(SIGINT, &previous_, nullptr);
  saved_ = false;
}

Block PosixMemory::allocate(std::size_t size) {
  return allocate_block(size);
}

void ignore_write_signals() {
  // Ignored, they leave write() to fail with EFBIG or EPIPE.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace vortalix

namespace vortalix {

void block_break_signal() {
  sigset_t break_signal;
  sigemptyset(&break_signal);
  sigaddset(&break_signal, SIGINT);
  ::pthread_sigmask(SIG_BLOCK, &break_signal, nullptr);
}

void occupy_standard_descriptors() {
  // Ascending order matters: with 0 and 1 both closed, 0 is filled before open() is asked for 1.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one.
    ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
}

}  // namespace vortalix
