#include "e2e/limits.h"

#include <signal.h>
#include <unistd.h>

namespace vortalix::e2e {

namespace {
// In the child: a limit that cannot be set would make the test meaningless.
void set_limit(int resource, rlim_t bytes) {
  const rlimit bound{bytes, bytes};
  if (::setrlimit(resource, &bound) != 0) ::_exit(125);
}
}  // namespace

std::function<void()> file_size_limit(rlim_t bytes, OnFullFile sigxfsz) {
  return [bytes, sigxfsz] {
    set_limit(RLIMIT_FSIZE, bytes);
    ::signal(SIGXFSZ, sigxfsz == OnFullFile::ignore_sigxfsz ? SIG_IGN : SIG_DFL);
  };
}

std::function<void()> address_space_limit(rlim_t bytes) {
  return [bytes] { set_limit(RLIMIT_AS, bytes); };
}

}  // namespace vortalix::e2e
