// Limits set on the tool's own process just before it starts, as
// ToolOptions::before_exec: a disk that fills up where a test wants it, an
// address space that runs out.
#pragma once

#include <sys/resource.h>

#include <functional>

namespace vortalix::e2e {

enum class OnFullFile { ignore_sigxfsz, default_sigxfsz };

// The raw image may reach bytes; a write past it comes out short or fails
// with EFBIG. SIGXFSZ, which the kernel sends then, is ignored unless told
// otherwise (a shell that ignores it passes that on).
std::function<void()> file_size_limit(rlim_t bytes,
                                      OnFullFile sigxfsz = OnFullFile::ignore_sigxfsz);

// The process may map bytes of address space in all (RLIMIT_AS).
std::function<void()> address_space_limit(rlim_t bytes);

}  // namespace vortalix::e2e
