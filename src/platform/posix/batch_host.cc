// The batch command's host on POSIX: folders are directory descriptors, and
// every entry is reached relative to one (openat, fstatat, linkat,
// renameat), so that no rename or planted link in a folder that others can
// write redirects a write.
#include "platform/batch_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/errors.h"

namespace vortalix {

namespace {

// Gives the batch program its access to the system: finding the converter, looking into folders,
// placing and moving files, and running the converter once per call. run_batch_on_host installs
// the stop handlers, then hands a PosixBatchHost to the program and exits with its result. Folders
// travel through the interface as open descriptors, and device and inode numbers, taken when an
// entry is looked at, are compared again before it is used. The two variables here are shared with
// the signal handler: run_tool publishes its child in one, and note_stop leaves the signal to
// report in the other.
volatile std::sig_atomic_t asked_to_stop = 0;
// Zero except while run_tool has a child to wait for; note_stop passes signals on only when it is
// above zero.
volatile std::sig_atomic_t running_child = 0;

extern "C" void note_stop(int signal_number) {
  // kill may change errno, and the handler can land between a failed call and the code that reads
  // its errno.
  const int saved = errno;
  // The first signal is kept, except that a break gives way to a later one: SIGINT then SIGTERM
  // reports SIGTERM, while SIGTERM then SIGINT stays SIGTERM.
  if (asked_to_stop == 0 || asked_to_stop == SIGINT) asked_to_stop = signal_number;
  // The break key reaches the child with the terminal's whole group; the
  // tool lets it finish the image. The others are passed on to it.
  if (signal_number != SIGINT && running_child > 0)
    static_cast<void>(kill(static_cast<pid_t>(running_child), signal_number));
  errno = saved;
}

constexpr std::array STOP_SIGNALS{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = note_stop;
  sigemptyset(&action.sa_mask);
  // Each stop signal holds back the others while note_stop runs, so its test and its assignment
  // are not split by a second signal.
  for (const int number : STOP_SIGNALS) sigaddset(&action.sa_mask, number);
  action.sa_flags = 0;  // no SA_RESTART: a wait returns at once
  for (const int number : STOP_SIGNALS) static_cast<void>(sigaction(number, &action, nullptr));
  // With SIGPIPE ignored, a write to a closed pipe fails with EPIPE and write_all returns false,
  // instead of the process being killed.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

// Owns its descriptor and closes it on destruction; copying is ruled out because a second owner
// would close the same number twice.
class PosixFolder final : public Folder {
 public:
  explicit PosixFolder(int descriptor) : descriptor_(descriptor) {}
  ~PosixFolder() override { static_cast<void>(close(descriptor_)); }
  PosixFolder(const PosixFolder&) = delete;
  PosixFolder& operator=(const PosixFolder&) = delete;
  [[nodiscard]] int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

// The cast is unchecked: a Folder passed to this host must be one that open_folder or
// make_private_folder returned.
int descriptor_of(Folder& folder) { return static_cast<PosixFolder&>(folder).descriptor(); }

EntryFacts facts_of_stat(const struct stat& status) {
  EntryFacts facts;
  if (S_ISREG(status.st_mode))
    facts.kind = EntryKind::regular;
  else if (S_ISDIR(status.st_mode))
    facts.kind = EntryKind::folder;
  else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
    facts.kind = EntryKind::device;
  else
    facts.kind = EntryKind::other;
  facts.size = static_cast<std::uint64_t>(status.st_size);
  // An inode number is unique only within its file system, so the device number belongs to the
  // identity.
  facts.identity = {static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino)};
  // Read-only means that no write bit is set for owner, group or others: 0444 counts, 0644 does
  // not, since 0644 & 0222 leaves 0200.
  facts.read_only = (status.st_mode & 0222) == 0;
  return facts;
}

// Only ENOENT proves that a name is free. Any other error, such as a folder that may not be
// searched, gives unknown, which move refuses just as it refuses a wrong kind of entry.
EntryFacts facts_of_failure(int error) {
  EntryFacts facts;
  facts.kind = error == ENOENT ? EntryKind::missing : EntryKind::unknown;
  facts.condition = condition_of_errno(error);
  return facts;
}

// With flags 0 a symbolic link is followed; with AT_SYMLINK_NOFOLLOW the link itself is described,
// and facts_of_stat then calls it other.
EntryFacts facts_at(int directory, const char* name, int flags) {
  struct stat status {};
  if (fstatat(directory, name, &status, flags) != 0) return facts_of_failure(errno);
  return facts_of_stat(status);
}

bool write_all(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(descriptor, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the text; the rest goes out in the next round.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The regular-file test is needed because X_OK also succeeds on a folder that may be searched.
bool is_executable_file(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

std::string working_directory() {
  std::vector<char> room(4096);
  // ERANGE means the path did not fit, so the room doubles, from 4096 to 8192 and so on; any other
  // error gives an empty string.
  while (getcwd(room.data(), room.size()) == nullptr) {
    if (errno != ERANGE) return {};
    room.resize(room.size() * 2);
  }
  return room.data();
}

// The tool's path has to be absolute because start_child changes folder before execv, and a
// relative path would then be looked up in the wrong place. Empty when the working directory
// cannot be told.
std::string absolute(const std::string& path) {
  if (path.starts_with('/')) return path;
  const std::string here = working_directory();
  if (here.empty()) return {};
  return here + "/" + path;
}

// Tries the folders of PATH in order and returns the first match as an absolute path, or an empty
// string. An empty element means the working directory: "/opt/bin::/bin" tries /opt/bin, then ".",
// then /bin.
std::string on_search_path(const std::string& name) {
  const char* search = std::getenv("PATH");
  std::string_view rest = search == nullptr ? "/usr/local/bin:/usr/bin:/bin" : search;
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    if (folder.empty()) folder.assign(1, '.');
    const std::string candidate = absolute(folder + "/" + name);
    if (is_executable_file(candidate)) return candidate;
    // No colon left means that the last element has just been tried.
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

std::string beside_this_program(const std::string& name) {
  std::vector<char> room(4096);
  const ssize_t length = readlink("/proc/self/exe", room.data(), room.size());
  // readlink cuts a long path without telling and adds no terminating zero, so a result that fills
  // the room is treated as cut and refused.
  if (length <= 0 || static_cast<std::size_t>(length) >= room.size()) return {};
  std::string self(room.data(), static_cast<std::size_t>(length));
  const std::size_t slash = self.rfind('/');
  if (slash == std::string::npos) return {};
  std::string candidate = self.substr(0, slash + 1) + name;
  return is_executable_file(candidate) ? candidate : std::string();
}

// Draws the private folder's name from the kernel's random numbers.
std::string random_suffix() {
  std::array<unsigned char, 8> bytes{};
  if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    const auto seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr));
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<unsigned char>(seed >> (i % 4 * 8));
  }
  constexpr std::string_view DIGITS = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  // The remainder picks one of 36 characters: byte 40 gives 40 % 36 = 4, the letter e. A name
  // already taken does no harm, since mkdirat refuses it and make_private_folder draws again.
  for (const unsigned char byte : bytes) suffix += DIGITS[byte % DIGITS.size()];
  return suffix;
}

// A FAT volume (vfat, exFAT) keeps neither owners nor modes nor symbolic
// links: every folder there shows the mount's owner and mode, and nothing
// planted in it can lead elsewhere.
bool keeps_no_owners(int descriptor) {
  constexpr long MSDOS_MAGIC = 0x4d44;
  constexpr long EXFAT_MAGIC = 0x2011BAB0;
  struct statfs volume {};
  // When the volume cannot be asked, the answer is false, and the owner and mode test in
  // make_private_folder stands.
  if (fstatfs(descriptor, &volume) != 0) return false;
  const auto type = static_cast<long>(volume.f_type);
  return type == MSDOS_MAGIC || type == EXFAT_MAGIC;
}

// Copies the open file into a new entry of the folder; false with errno.
bool copy_into(int source, int folder, const char* name) {
  // O_EXCL makes an existing entry, even a dangling link, an error rather than something to write
  // through or overwrite.
  const int target =
      openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (target < 0) return false;
  std::array<char, 65536> buffer{};
  off_t at = 0;
  bool copied = true;
  while (true) {
    // Reading at an explicit offset starts at byte 0 wherever the descriptor's own position
    // stands.
    const ssize_t got = pread(source, buffer.data(), buffer.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    if (!write_all(target, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      copied = false;
      break;
    }
    at += got;
  }
  // Kept before close and unlinkat, which may overwrite the read or write error that place
  // reports.
  const int error = errno;
  // Some file systems report a failed write only at close, so a failing close turns a finished
  // copy into a failed one.
  if (close(target) != 0 && copied) copied = false;
  if (!copied) {
    // A half-written target must not stay behind under the entry's real name.
    static_cast<void>(unlinkat(folder, name, 0));
    errno = error;
  }
  return copied;
}

class PosixBatchHost final : public BatchHost {
 public:
  PosixBatchHost(int argc, char** argv) {
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
  }

  std::span<const std::string> arguments() override { return arguments_; }

  // A non-empty VORTALIX decides alone: with a slash it is a path, without one a name for PATH,
  // and if it leads to no executable file the result is empty, with no fallback. Otherwise the
  // tool beside this program comes before the one on PATH.
  std::string tool() override {
    if (const char* named = std::getenv("VORTALIX"); named != nullptr && *named != '\0') {
      const std::string name = named;
      if (name.find('/') == std::string::npos) return on_search_path(name);
      const std::string path = absolute(name);
      return is_executable_file(path) ? path : std::string();
    }
    std::string beside = beside_this_program("vortalix");
    return beside.empty() ? on_search_path("vortalix") : beside;
  }

  std::string_view separators() override { return "/"; }
  bool quotes_with_double_quotes() override { return false; }

  void write_out(std::string_view text) override { static_cast<void>(write_all(1, text)); }
  void write_error(std::string_view text) override { static_cast<void>(write_all(2, text)); }

  EntryFacts facts_of_path(const std::string& path) override {
    return facts_at(AT_FDCWD, path.c_str(), 0);
  }

  // The reason is written only on failure; on success the caller's value stays as it was.
  std::unique_ptr<Folder> open_folder(const std::string& path, HostCondition& why) override {
    const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
      why = condition_of_errno(errno);
      return nullptr;
    }
    return std::make_unique<PosixFolder>(descriptor);
  }

  EntryFacts facts_of_folder(Folder& folder) override {
    struct stat status {};
    if (fstat(descriptor_of(folder), &status) != 0) return facts_of_failure(errno);
    return facts_of_stat(status);
  }

  EntryFacts facts_of(Folder& folder, std::string_view entry, bool follow_links) override {
    const std::string name(entry);
    return facts_at(descriptor_of(folder), name.c_str(), follow_links ? 0 : AT_SYMLINK_NOFOLLOW);
  }

  std::vector<std::string> entries(Folder& folder, HostCondition& why) override {
    std::vector<std::string> names;
    // A fresh open of "." has its own reading position, so each listing starts at the beginning,
    // and closedir closes this descriptor rather than the folder's.
    const int descriptor = openat(descriptor_of(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = descriptor < 0 ? nullptr : fdopendir(descriptor);
    if (listing == nullptr) {
      why = condition_of_errno(errno);
      // fdopendir takes over the descriptor only when it succeeds.
      if (descriptor >= 0) static_cast<void>(close(descriptor));
      return names;
    }
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared before each call. After an error the names read so far are still returned, with the
    // reason set.
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
      errno = 0;
    }
    if (errno != 0) why = condition_of_errno(errno);
    static_cast<void>(closedir(listing));
    return names;
  }

  // Does not wait: a lock held elsewhere gives lock_violation at once. The lock belongs to the
  // folder's open descriptor and no call here gives it back, so the Folder must be kept for as
  // long as the lock is needed.
  HostCondition lock(Folder& folder) override {
    if (flock(descriptor_of(folder), LOCK_EX | LOCK_NB) == 0) return HostCondition::none;
    if (errno == EWOULDBLOCK) return HostCondition::lock_violation;
    // A file system without locks counts as unlocked.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return HostCondition::none;
    return condition_of_errno(errno);
  }

  std::unique_ptr<Folder> make_private_folder(Folder& inside, std::string& name,
                                              HostCondition& why) override {
    const int parent = descriptor_of(inside);
    for (int attempt = 0; attempt < 5; ++attempt) {
      name = ".vortalix-convert-all." + random_suffix();
      // mkdirat fails with EEXIST on any existing entry, links included, and the next attempt
      // draws a new name.
      if (mkdirat(parent, name.c_str(), 0700) != 0) {
        if (errno == EEXIST) continue;
        why = condition_of_errno(errno);
        return nullptr;
      }
      const int descriptor =
          openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (descriptor < 0) continue;  // swapped for something else already
      // The mode test wants no bits for group or others: 0700 & 0077 is 0 and passes, 0755 & 0077
      // is 0055 and does not. The effective user is compared because a new folder belongs to that
      // one.
      struct stat status {};
      // Another user's folder put in its place is not ours: left alone.
      const bool private_to_us = fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) &&
                                 ((status.st_uid == geteuid() && (status.st_mode & 0077) == 0) ||
                                  keeps_no_owners(descriptor));
      if (!private_to_us) {
        static_cast<void>(close(descriptor));
        continue;
      }
      return std::make_unique<PosixFolder>(descriptor);
    }
    why = HostCondition::cannot_make;
    return nullptr;
  }

  // Empties the folder through its descriptor, which holds even if it was renamed, then removes
  // the name only if it still leads to the same folder. Subfolders are not unlinked; one left
  // inside makes the final removal fail, silently.
  void remove_private_folder(Folder& inside, const std::string& name, Folder& folder) override {
    HostCondition ignored = HostCondition::none;
    for (const std::string& entry : entries(folder, ignored))
      static_cast<void>(unlinkat(descriptor_of(folder), entry.c_str(), 0));
    const EntryFacts own = facts_of_folder(folder);
    const EntryFacts named = facts_of(inside, name, false);
    if (named.kind == EntryKind::folder && named.identity == own.identity)
      static_cast<void>(unlinkat(descriptor_of(inside), name.c_str(), AT_REMOVEDIR));
  }

  // Puts the file under the same name into another folder, by hard link where possible and by copy
  // otherwise. The entry is opened first and then compared with the facts seen earlier, so that
  // the checks and the link or copy concern one and the same file.
  Placed place(Folder& from, std::string_view entry, const EntryFacts& expected, Folder& into,
               HostCondition& why) override {
    const std::string name(entry);
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer, and O_NOCTTY keeps
    // a terminal from becoming the controlling one; fstat then turns both away.
    const int source =
        openat(descriptor_of(from), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (source < 0) {
      why = condition_of_errno(errno);
      return Placed::failed;
    }
    struct stat status {};
    Placed placed = Placed::failed;
    if (fstat(source, &status) != 0) {
      why = condition_of_errno(errno);
    } else if (facts_of_stat(status).identity != expected.identity || !S_ISREG(status.st_mode) ||
               static_cast<std::uint64_t>(status.st_size) != expected.size) {
      why = HostCondition::busy;  // replaced since it was looked at
    } else {
      // The very file opened, by its descriptor: no name is looked up again.
      const std::string opened = "/proc/self/fd/" + std::to_string(source);
      // Following the /proc link reaches the open file itself. The link fails, for example, across
      // file systems, and the copy is tried then; if the name is already taken, the copy fails on
      // it too and reports EEXIST.
      if (linkat(AT_FDCWD, opened.c_str(), descriptor_of(into), name.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        placed = Placed::linked;
      } else if (copy_into(source, descriptor_of(into), name.c_str())) {
        placed = Placed::copied;
      } else {
        why = condition_of_errno(errno);
      }
    }
    static_cast<void>(close(source));
    return placed;
  }

  HostCondition move(Folder& from, std::string_view entry, Folder& into, std::string_view target,
                     bool replace) override {
    const std::string name(entry);
    const std::string target_name(target);
    const int source = descriptor_of(from);
    const int folder = descriptor_of(into);
    if (!replace) {
      // The kernel tests for the target and renames in one step, so an entry that appears
      // meanwhile is not overwritten.
      if (renameat2(source, name.c_str(), folder, target_name.c_str(), RENAME_NOREPLACE) == 0)
        return HostCondition::none;
      if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return condition_of_errno(errno);
      // No such rename on this file system: a new name is looked at first.
      if (facts_at(folder, target_name.c_str(), AT_SYMLINK_NOFOLLOW).kind != EntryKind::missing)
        return condition_of_errno(EEXIST);
    } else {
      // A rename replaces the entry itself, never what a link points to;
      // only a regular file is replaced.
      const EntryFacts existing = facts_at(folder, target_name.c_str(), AT_SYMLINK_NOFOLLOW);
      // An unknown kind is refused too, so a failed look never leads to a replacement.
      if (existing.kind != EntryKind::regular && existing.kind != EntryKind::missing)
        return HostCondition::is_a_directory;
    }
    if (renameat(source, name.c_str(), folder, target_name.c_str()) != 0)
      return condition_of_errno(errno);
    return HostCondition::none;
  }

  void remove(Folder& folder, std::string_view entry) override {
    const std::string name(entry);
    // Flag 0 removes files and links, the link rather than its target, but not folders.
    static_cast<void>(unlinkat(descriptor_of(folder), name.c_str(), 0));
  }

  // Runs the tool with one argument and waits for its end. Two pipes come back from the child: its
  // standard error, and one that carries an errno only if the tool could not be started.
  ToolRun run_tool(const std::string& tool, Folder& in, std::string_view argument) override {
    ToolRun run;
    std::array<int, 2> errors{};
    std::array<int, 2> exec_check{};
    if (pipe2(errors.data(), O_CLOEXEC) != 0) {
      run.condition = condition_of_errno(errno);
      return run;
    }
    // Close-on-exec is what makes this pipe a signal: a successful execv closes the child's end
    // and the parent reads nothing, while a failure sends one int.
    if (pipe2(exec_check.data(), O_CLOEXEC) != 0) {
      run.condition = condition_of_errno(errno);
      static_cast<void>(close(errors[0]));
      static_cast<void>(close(errors[1]));
      return run;
    }
    const std::string name(argument);
    const int folder = descriptor_of(in);
    sigset_t stops;
    sigset_t previous;
    sigemptyset(&stops);
    for (const int number : STOP_SIGNALS) sigaddset(&stops, number);
    // Stop signals are held from before the fork until running_child is set; one arriving in
    // between would find no child to be passed on to.
    static_cast<void>(sigprocmask(SIG_BLOCK, &stops, &previous));
    const pid_t child = fork();
    if (child == 0) start_child(tool, name, folder, errors[1], exec_check[1], previous);
    // Saved because sigprocmask and close may change errno before it is read.
    const int fork_error = errno;
    if (child > 0) running_child = child;
    static_cast<void>(sigprocmask(SIG_SETMASK, &previous, nullptr));
    // The parent must give up its write ends, or read_all would wait forever for the end of the
    // pipes.
    static_cast<void>(close(errors[1]));
    static_cast<void>(close(exec_check[1]));
    if (child < 0) {
      run.condition = condition_of_errno(fork_error);
      static_cast<void>(close(errors[0]));
      static_cast<void>(close(exec_check[0]));
      return run;
    }
    // Read to the end before waitpid: a child blocked on a full pipe would never exit.
    read_all(errors[0], run.standard_error);
    std::string exec_error;
    read_all(exec_check[0], exec_error);
    int status = 0;
    // The handlers are installed without SA_RESTART, so a stop signal interrupts the wait; the
    // child must still be reaped.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    running_child = 0;
    if (exec_error.size() == sizeof(int)) {
      int error = 0;
      std::memcpy(&error, exec_error.data(), sizeof error);
      run.condition = condition_of_errno(error);
      return run;
    }
    run.started = true;
    // An exit status is passed through, and a death by signal becomes 128 plus its number, as
    // shells do: SIGTERM, 15, gives 143.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
  }

  int stop_signal() override { return asked_to_stop; }
  int break_signal() override { return SIGINT; }
  std::string_view signal_name(int number) override {
    switch (number) {
      case SIGINT: return "SIGINT";
      case SIGTERM: return "SIGTERM";
      case SIGHUP: return "SIGHUP";
      case SIGQUIT: return "SIGQUIT";
      default: return "a signal";
    }
  }

 private:
  static void read_all(int descriptor, std::string& into) {
    constexpr std::size_t KEPT = 65536;
    std::array<char, 4096> buffer{};
    while (true) {
      const ssize_t got = read(descriptor, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      // Beyond the limit the text is read and dropped, so the child can go on writing. The last
      // block kept may pass the limit by up to 4095 bytes.
      if (into.size() < KEPT) into.append(buffer.data(), static_cast<std::size_t>(got));
    }
    static_cast<void>(close(descriptor));
  }

  // In the child: its folder by handle, standard input and output to
  // nothing, the break key ignored until the tool takes it over (it lets an
  // image finish), every other stop signal as it is by default.
  [[noreturn]] static void start_child(const std::string& tool, const std::string& name, int folder,
                                       int errors, int exec_check, const sigset_t& mask) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : STOP_SIGNALS) static_cast<void>(sigaction(number, &action, nullptr));
    static_cast<void>(std::signal(SIGINT, SIG_IGN));
    // An ignored signal stays ignored across execv, so the parent's setting for SIGPIPE has to be
    // undone here.
    static_cast<void>(std::signal(SIGPIPE, SIG_DFL));
    const int nothing = open("/dev/null", O_RDWR);
    int error = 0;
    if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(nothing, 1) < 0 || dup2(errors, 2) < 0 ||
        fchdir(folder) != 0) {
      error = errno;
    } else {
      // Unblocked only after the handlers are reset, so a signal held since the fork acts on the
      // child by default instead of running note_stop in it. The blocked set would also survive
      // execv.
      static_cast<void>(sigprocmask(SIG_SETMASK, &mask, nullptr));
      const std::array<const char*, 3> argv{"vortalix", name.c_str(), nullptr};
      execv(tool.c_str(), const_cast<char* const*>(argv.data()));
      // execv returns only when it fails.
      error = errno;
    }
    // Nothing is left to tell where even this write fails.
    if (write(exec_check, &error, sizeof error) < 0) _exit(127);
    // _exit skips the exit handlers and buffered output copied from the parent, which would
    // otherwise run or be written twice.
    _exit(127);
  }

  // arguments() hands out a span over this vector, so it must not change after the constructor.
  std::vector<std::string> arguments_;
};

}  // namespace

// The handlers come first, so a stop during the program's early work is already noted. std::exit
// does not unwind this function, so the host's destructor does not run.
void run_batch_on_host(int argc, char** argv, BatchProgram program) {
  catch_stop_signals();
  PosixBatchHost host(argc, argv);
  std::exit(program(host));
}

}  // namespace vortalix
