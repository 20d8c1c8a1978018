#include "platform/posix_host.h"

#include <new>

namespace vortalix {

void PosixBreakKey::switch_off() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  saved_ = ::sigaction(SIGINT, &ignore, &previous_) == 0;
}

void PosixBreakKey::restore() {
  if (saved_) ::sigaction(SIGINT, &previous_, nullptr);
  saved_ = false;
}

Block PosixMemory::allocate(std::size_t size) {
  return Block(new (std::nothrow) std::byte[size]);
}

void ignore_write_signals() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace vortalix
