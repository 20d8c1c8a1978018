#include "platform/posix/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ascii.h"
#include "platform/posix/errors.h"
#include "platform/posix/keyboard.h"
#include "platform/posix/session.h"

namespace vortalix {

namespace {

std::string join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Of the entries equal to the name ignoring case, the first in byte order.
std::optional<std::string> find_ignoring_case(const std::string& directory, std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string_view candidate = entry->d_name;
    if (equal_ignoring_ascii_case(candidate, name) && (!best || candidate < *best))
      best = std::string(candidate);
  }
  return best;
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing entry in a directory that is there is a missing file; in one
// that is not, a missing path.
Fault open_fault(int error, const std::string& path) {
  const Fault fault = fault_of_open_errno(error);
  if (fault == Fault::not_found && !is_directory(parent_of(path))) return Fault::path_not_found;
  return fault;
}

int open_flags(Access access) {
  switch (access) {
    case Access::read: return O_RDONLY;
    case Access::write: return O_WRONLY;
    case Access::read_write: return O_RDWR;
  }
  return O_RDONLY;
}

// A file without any write permission is marked read-only: no write access,
// whoever asks.
bool refuses_access(const struct stat& st, Access access) {
  if (S_ISDIR(st.st_mode)) return true;
  return access != Access::read && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

}  // namespace

std::string resolve_host_path(const HostPath& path) {
  std::string resolved = path.start.empty() ? "/" : path.start;
  for (const std::string& component : path.components) {
    std::string exact = join(resolved, component);
    if (entry_exists(exact)) {
      resolved = std::move(exact);
    } else if (auto found = find_ignoring_case(resolved, component)) {
      resolved = join(resolved, *found);
    } else {
      resolved = std::move(exact);
    }
  }
  return resolved;
}

NamingRules PosixFileSystem::naming() { return {false, '/'}; }

char PosixFileSystem::current_drive() { return 0; }

std::string PosixFileSystem::current_directory(char) {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

Opened PosixFileSystem::open(const HostPath& path, Access access) {
  const std::string host_path = resolve_host_path(path);
  // Not blocking on a FIFO that has no writer yet; cleared once open.
  int fd = ::open(host_path.c_str(), open_flags(access) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {open_fault(errno, host_path), -1};
  struct stat st;
  if (::fstat(fd, &st) != 0 || refuses_access(st, access)) {
    ::close(fd);
    return {Fault::access_denied, -1};
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return {Fault::none, fd};
}

Fault PosixFileSystem::create(const HostPath& path) {
  const std::string host_path = resolve_host_path(path);
  int fd = ::open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return Fault::none;  // there by now; it is opened next
    if (errno == ENOSPC || errno == EDQUOT) return Fault::no_room;
    Fault fault = open_fault(errno, host_path);
    return fault == Fault::not_found ? Fault::other : fault;
  }
  ::close(fd);
  return Fault::none;
}

Fault PosixFileSystem::seek(Handle handle, std::uint64_t position) {
  if (::lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0) return Fault::other;
  return Fault::none;
}

Transferred PosixFileSystem::read(Handle handle, std::span<std::byte> into) {
  // A run asked to end reads no more. Writes go on: the end of the run
  // writes out the raw image's block.
  if (received_stop_signal() != 0) return {Fault::stop_requested, 0};
  std::size_t total = 0;
  while (total < into.size()) {
    ssize_t got = ::read(handle, into.data() + total, into.size() - total);
    if (got < 0 && errno == EINTR) {
      if (received_stop_signal() != 0) return {Fault::stop_requested, total};
      continue;
    }
    if (got < 0) {
      if (errno == EAGAIN) break;  // a device with nothing to give
      Fault fault = errno == EIO ? Fault::device_condition : fault_of_transfer_errno(errno);
      return {fault, total};
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return {Fault::none, total};
}

Transferred PosixFileSystem::write(Handle handle, std::span<const std::byte> bytes) {
  if (bytes.empty()) {
    off_t here = ::lseek(handle, 0, SEEK_CUR);
    if (here < 0 || ::ftruncate(handle, here) != 0) return {fault_of_transfer_errno(errno), 0};
    return {};
  }
  std::size_t total = 0;
  while (total < bytes.size()) {
    ssize_t sent = ::write(handle, bytes.data() + total, bytes.size() - total);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return {fault_of_transfer_errno(errno), total};
    if (sent == 0) return {Fault::disk_full, total};
    total += static_cast<std::size_t>(sent);
  }
  return {Fault::none, total};
}

bool PosixFileSystem::is_character_device(Handle handle) {
  struct stat st;
  return ::fstat(handle, &st) == 0 && S_ISCHR(st.st_mode);
}

bool PosixFileSystem::is_keyboard(Handle handle) { return is_keyboard_terminal(handle); }

Fault PosixFileSystem::set_raw_mode(Handle handle) {
  // Raw mode means something only to a terminal.
  if (::isatty(handle) != 1) return Fault::none;
  termios saved{};
  if (::tcgetattr(handle, &saved) != 0) return Fault::device_condition;
  termios raw = saved;
  ::cfmakeraw(&raw);
  RawTerminal* slot = nullptr;
  for (RawTerminal& terminal : raw_terminals_)
    if (terminal.handle < 0) slot = &terminal;
  if (slot == nullptr || ::tcsetattr(handle, TCSANOW, &raw) != 0) return Fault::device_condition;
  *slot = {handle, saved};
  return Fault::none;
}

std::optional<FileIdentity> PosixFileSystem::identity(Handle handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Fault PosixFileSystem::close(Handle handle) {
  for (RawTerminal& terminal : raw_terminals_) {
    if (terminal.handle != handle) continue;
    // Put back as it was; a terminal that refuses is closed all the same.
    static_cast<void>(::tcsetattr(handle, TCSANOW, &terminal.saved));
    terminal.handle = -1;
  }
  if (::close(handle) == 0 || errno == EINTR) return Fault::none;
  return fault_of_transfer_errno(errno);
}

Opened PosixFileSystem::open_serial_port(int number) {
  const std::string device = "/dev/ttyS" + std::to_string(number - 1);
  int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {Fault::no_such_unit, -1};
  return {Fault::none, fd};
}

}  // namespace vortalix
