#include "platform/posix/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix/errors.h"
#include "platform/posix/keyboard.h"
#include "platform/posix/session.h"

namespace vortalix {

namespace {

// A descriptor closed when it goes. AT_FDCWD, the working directory, is
// held the same way and never closed.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    // Only looked up in, never written: its close has nothing to report.
    if (fd_ >= 0) static_cast<void>(::close(fd_));
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    Descriptor gone(std::exchange(fd_, std::exchange(other.fd_, -1)));
    return *this;
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// A directory on the way to an entry that is missing, or no directory, is a
// missing path.
Fault directory_fault(int error) {
  if (error == ENOENT || error == ENOTDIR) return Fault::path_not_found;
  return fault_of_open_errno(error);
}

Opened failed_open(int error) {
  return {fault_of_open_errno(error), -1, condition_of_errno(error)};
}

Transferred failed_transfer(int error, std::size_t count) {
  return {fault_of_transfer_errno(error), count, condition_of_errno(error)};
}

Outcome failed_step(int error) {
  return {fault_of_transfer_errno(error), condition_of_errno(error)};
}

// A directory reached: a descriptor, and what goes before the name of an
// entry in it. A start named from the root is never opened by itself: its
// entries are named whole ("/home") from the working directory's
// descriptor, as an emulator that keeps a root of its own for the
// program's libraries (qemu -L) also finds them.
struct Reached {
  Descriptor directory;
  std::string prefix;
  Fault fault = Fault::none;
  HostCondition condition = HostCondition::none;
  [[nodiscard]] std::string name_of(std::string_view entry) const {
    std::string name = prefix;
    name += entry;
    return name;
  }
};

// The directory that the first depth components of the path lead to,
// opened only to look its entries up: from the working directory and the
// ".." steps above it, or from a start named from the root. One directory
// at a time, so that no name the kernel is given is longer than one
// component (and the start), however deep the working directory lies.
Reached reach_directory(const HostPath& path, std::size_t depth) {
  Reached reached;
  reached.directory = Descriptor(AT_FDCWD);
  const auto step = [&reached](const std::string& name) {
    const int next =
        ::openat(reached.directory.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) {
      reached.fault = directory_fault(errno);
      reached.condition = condition_of_errno(errno);
      return false;
    }
    reached.directory = Descriptor(next);
    reached.prefix.clear();
    return true;
  };
  if (path.levels_up) {
    for (std::size_t level = 0; level < *path.levels_up; ++level)
      if (!step("..")) return reached;
  } else {
    reached.prefix = path.start.empty() ? "/" : path.start;
    if (reached.prefix.back() != '/') reached.prefix += '/';
  }
  for (std::size_t i = 0; i < depth && i < path.components.size(); ++i)
    if (!step(reached.name_of(path.components[i]))) return reached;
  return reached;
}

// The directory that holds the path's last component, and the name of that
// component for it; a path without components names its start directory
// itself.
struct Place {
  Reached reached;
  std::string name;
};

Place place_of(const HostPath& path) {
  Place place;
  if (path.components.empty()) {
    place.reached = reach_directory(path, 0);
    place.name = place.reached.prefix.empty() ? "." : place.reached.prefix;
  } else {
    place.reached = reach_directory(path, path.components.size() - 1);
    place.name = place.reached.name_of(path.components.back());
  }
  return place;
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
// whoever asks. A directory is no file at all.
HostCondition refusal(const struct stat& st, Access access) {
  if (S_ISDIR(st.st_mode)) return HostCondition::is_a_directory;
  if (access != Access::read && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
    return HostCondition::marked_read_only;
  return HostCondition::none;
}

// The kernel refuses an unprivileged write to a file marked read-only before
// the tool can: the line says what the file is, as it does for root.
Opened refused_output(int error, const struct stat& entry) {
  Opened refused = failed_open(error);
  if (error == EACCES && refusal(entry, Access::write) == HostCondition::marked_read_only)
    refused.condition = HostCondition::marked_read_only;
  return refused;
}

// A descriptor just opened without blocking (a FIFO that has no writer yet
// does not hang the open): what it is allowed, then reads and writes that
// block as usual.
Opened finish_open(int fd, Access access) {
  struct stat st;
  const HostCondition refused =
      ::fstat(fd, &st) != 0 ? condition_of_errno(errno) : refusal(st, access);
  if (refused != HostCondition::none) {
    // Refused: its close adds nothing to the refusal.
    static_cast<void>(::close(fd));
    return {Fault::access_denied, -1, refused};
  }
  // A descriptor whose flags cannot be read is refused, not given flags
  // made up.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    static_cast<void>(::close(fd));
    return {fault_of_transfer_errno(error), -1, condition_of_errno(error)};
  }
  return {Fault::none, fd};
}

constexpr int OPEN_FLAGS = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The byte that a run locks in its raw image: far beyond the end of any
// file, so that the lock blocks no one's reads or writes of its data.
constexpr off_t FAR_BEYOND_ANY_END = off_t{1} << 62;

}  // namespace

NamingRules PosixFileSystem::naming() { return {false, '/', NAME_MAX}; }

char PosixFileSystem::current_drive() { return 0; }

std::string PosixFileSystem::current_directory(char) {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::optional<std::string> PosixFileSystem::find_entry(const HostPath& directory,
                                                       std::string_view name) {
  if (!entry_identity(directory, name)) return std::nullopt;
  return std::string(name);
}

std::optional<std::vector<std::string>> PosixFileSystem::list_directory(const HostPath& directory) {
  const Reached reached = reach_directory(directory, directory.components.size());
  if (reached.fault != Fault::none) return std::nullopt;
  const std::string itself = reached.prefix.empty() ? "." : reached.prefix;
  const int fd =
      ::openat(reached.directory.get(), itself.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Takes the descriptor over, and closes it.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    // Nothing was read through it; its close adds nothing.
    static_cast<void>(::close(fd));
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

std::optional<std::string> PosixFileSystem::short_name(const HostPath&, std::string_view) {
  return std::nullopt;
}

std::optional<FileIdentity> PosixFileSystem::entry_identity(const HostPath& directory,
                                                            std::string_view name) {
  const Reached reached = reach_directory(directory, directory.components.size());
  if (reached.fault != Fault::none) return std::nullopt;
  struct stat st;
  if (::fstatat(reached.directory.get(), reached.name_of(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) !=
      0)
    return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Opened PosixFileSystem::open(const HostPath& path, Access access) {
  const Place place = place_of(path);
  if (place.reached.fault != Fault::none) return {place.reached.fault, -1, place.reached.condition};
  const int fd =
      ::openat(place.reached.directory.get(), place.name.c_str(), open_flags(access) | OPEN_FLAGS);
  if (fd < 0) return failed_open(errno);
  return finish_open(fd, access);
}

Opened PosixFileSystem::open_output(const HostPath& path) {
  const Place place = place_of(path);
  if (place.reached.fault != Fault::none) return {place.reached.fault, -1, place.reached.condition};
  const int directory = place.reached.directory.get();
  const char* name = place.name.c_str();
  // O_CREAT, as a shell's ">" opens, is what the kernel's guard for files in
  // sticky directories looks at; it must find the file there, for the tool
  // never creates a file here, nor a link's target. So O_CREAT comes only
  // with O_NOFOLLOW, where it can create nothing but the entry itself, which
  // is there; a link is opened through without it, so that a target removed
  // in the meantime is missing, not created.
  struct stat entry;
  if (::fstatat(directory, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) return failed_open(errno);
  int fd = -1;
  if (!S_ISLNK(entry.st_mode)) {
    fd = ::openat(directory, name, O_WRONLY | O_CREAT | O_NOFOLLOW | OPEN_FLAGS, 0666);
    // Became a link since it was looked at: opened as a link is.
    if (fd < 0 && errno != ELOOP) return refused_output(errno, entry);
  }
  if (fd < 0) fd = ::openat(directory, name, O_WRONLY | OPEN_FLAGS);
  if (fd < 0) {
    const int error = errno;
    struct stat target;
    if (::fstatat(directory, name, &target, 0) == 0) return refused_output(error, target);
    return failed_open(error);
  }
  return finish_open(fd, Access::write);
}

Outcome PosixFileSystem::create(const HostPath& path) {
  const Place place = place_of(path);
  if (place.reached.fault != Fault::none) return {place.reached.fault, place.reached.condition};
  const int fd = ::openat(place.reached.directory.get(), place.name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == EEXIST) return Fault::none;  // there by now; it is opened next
    const HostCondition condition = condition_of_errno(error);
    if (error == ENOSPC || error == EDQUOT) return {Fault::no_room, condition};
    const Fault fault = fault_of_open_errno(error);
    return {fault == Fault::not_found ? Fault::other : fault, condition};
  }
  // Created empty; the output open opens it again, and its close adds
  // nothing to that.
  static_cast<void>(::close(fd));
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
      return {fault, total, condition_of_errno(errno)};
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return {Fault::none, total};
}

Transferred PosixFileSystem::write(Handle handle, std::span<const std::byte> bytes) {
  if (bytes.empty()) {
    off_t here = ::lseek(handle, 0, SEEK_CUR);
    if (here < 0 || ::ftruncate(handle, here) != 0) return failed_transfer(errno, 0);
    return {};
  }
  std::size_t total = 0;
  while (total < bytes.size()) {
    ssize_t sent = ::write(handle, bytes.data() + total, bytes.size() - total);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return failed_transfer(errno, total);
    if (sent == 0) return {Fault::disk_full, total};
    total += static_cast<std::size_t>(sent);
  }
  return {Fault::none, total};
}

Outcome PosixFileSystem::flush(Handle handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return failed_step(errno);
  if (!S_ISREG(st.st_mode)) return Fault::none;
  while (::fdatasync(handle) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    // A file system that has no such step keeps nothing back.
    if (error == EINVAL || error == ENOTSUP || error == ENOSYS) return Fault::none;
    return failed_step(error);
  }
  return Fault::none;
}

std::optional<std::uint64_t> PosixFileSystem::regular_file_size(Handle handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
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

IdentityRead PosixFileSystem::identity(Handle handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) {
    const int error = errno;
    return {fault_of_open_errno(error), {}, condition_of_errno(error)};
  }
  return {Fault::none,
          {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}};
}

Outcome PosixFileSystem::lock_exclusively(Handle handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) {
    const int error = errno;
    return {fault_of_open_errno(error), condition_of_errno(error)};
  }
  if (!S_ISREG(st.st_mode)) return Fault::none;
  // An open file description's lock, not a process's: the process opens and
  // closes the file again while it holds the lock, and a close of any
  // descriptor drops a process's locks on the file.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = FAR_BEYOND_ANY_END;
  lock.l_len = 1;
  while (::fcntl(handle, F_OFD_SETLK, &lock) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EACCES)
      return {Fault::sharing_violation, HostCondition::locked_by_another_program};
    // A file system, or a kernel, that offers no such locks: unlocked.
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL)
      return Fault::none;
    return {fault_of_open_errno(error), condition_of_errno(error)};
  }
  return Fault::none;
}

Outcome PosixFileSystem::close(Handle handle) {
  for (RawTerminal& terminal : raw_terminals_) {
    if (terminal.handle != handle) continue;
    // Put back as it was; a terminal that refuses is closed all the same.
    static_cast<void>(::tcsetattr(handle, TCSANOW, &terminal.saved));
    terminal.handle = -1;
  }
  if (::close(handle) == 0 || errno == EINTR) return Fault::none;
  return failed_step(errno);
}

Opened PosixFileSystem::open_serial_port(int number) {
  const std::string device = "/dev/ttyS" + std::to_string(number - 1);
  int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {Fault::no_such_unit, -1};
  return {Fault::none, fd};
}

}  // namespace vortalix
