/*
 * A run of the whole tool is carried out here against files and devices held in memory. FakeHost
 * hands its devices to run_vortalix through a Platform and gets control back when the session's
 * end throws FakeRunEnded, which run_to_end turns into the exit status. The devices append to one
 * shared log, so its order shows how console, tone, session and file events interleave. File
 * operations that can be made to fail pass through injected(), which counts the call and may
 * supply the fault to report. Names are resolved by lookup() and then canonical(), and an open
 * handle keeps the resolved path with its own position.
 */
#include "in_process/fake_host.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "driver/main_flow.h"
#include "platform/ascii.h"
#include "support/images.h"

namespace vortalix::testing {

namespace {

// "/work/GAME.DSK" gives "/work"; "/work", "/" and a name without a slash all give "/", so
// climbing parents always ends at the root.
std::string parent_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// A slash goes in only where none stands yet: start "/" with component "work" gives "/work", not
// "//work", which would match no stored path.
std::string joined_path(const HostPath& path) {
  std::string joined = path.start;
  for (const auto& component : path.components) {
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += component;
  }
  return joined.empty() ? "/" : joined;
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is the
// name.
std::string name_in(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

const char* access_name(Access access) {
  switch (access) {
    case Access::read: return "read";
    case Access::write: return "write";
    case Access::read_write: return "read_write";
  }
  return "?";
}
}  // namespace

void FakeConsole::write(std::string_view cp437) {
  output += cp437;
  log_.push_back("console " + std::string(cp437));
}

// The line end goes to errors but not into the log entry, so a test looks for the bare line in the
// log.
void FakeConsole::write_error_line(std::string_view line) {
  errors += line;
  errors += '\n';
  log_.push_back("stderr " + std::string(line));
}

// Returns at once with the outcome the test chose; nothing really waits.
Fault FakeConsole::wait_for_key() {
  ++keys_waited_for;
  log_.push_back("key");
  return key_wait_ends_with;
}

void FakeTone::play(std::span<const ToneStep> steps) {
  played.assign(steps.begin(), steps.end());
  sounding = true;
  log_.push_back("tone play");
}

// Only a silence that ends a sounding tone is logged, so repeated calls leave a single entry.
void FakeTone::silence() {
  if (sounding) log_.push_back("tone silence");
  sounding = false;
}

void FakeSession::take_over() {
  off = true;
  log_.push_back("break off");
}

void FakeSession::put_back() {
  off = false;
  log_.push_back("break restore");
}

// The exception keeps the [[noreturn]] promise and unwinds the run's stack back to run_to_end, so
// the test process lives on.
void FakeSession::end(int exit_status) { throw FakeRunEnded{exit_status}; }

Block FakeMemory::allocate(std::size_t size) {
  // The request is recorded before the refusal, so allocated also lists sizes that were turned
  // down.
  allocated.push_back(size);
  // Only an exact match is refused: with refuse_size 512, a request for 513 still succeeds.
  if (refuse_size && *refuse_size == size) return {};
  return allocate_block(size);
}

// Parents are added before the directory itself. The recursion stops at "/" because directories_
// starts out holding it; without that entry parent_of("/") would give "/" for ever.
void FakeFileSystem::add_directory(const std::string& path) {
  if (path.empty() || exists(path)) return;
  add_directory(parent_of(path));
  directories_.push_back(path);
}

// Adding a path again replaces the file and gives it a new inode, so it then counts as a different
// file.
void FakeFileSystem::add_file(const std::string& path, std::vector<std::byte> data) {
  add_directory(parent_of(path));
  FakeFile file;
  file.data = std::move(data);
  file.inode = next_inode_++;
  files_[path] = std::move(file);
}

void FakeFileSystem::add_link(const std::string& path, const std::string& target) {
  links_[path] = target;
}

// A link is followed one step only, so the target given to add_link has to be the file's own path.
std::string FakeFileSystem::canonical(const std::string& path) const {
  auto link = links_.find(path);
  return link == links_.end() ? path : link->second;
}

bool FakeFileSystem::exists(const std::string& path) const {
  return files_.count(canonical(path)) != 0 ||
         std::find(directories_.begin(), directories_.end(), path) != directories_.end();
}

// Throws std::out_of_range when no file has this path, which fails the test that asked.
FakeFile& FakeFileSystem::file(const std::string& path) { return files_.at(canonical(path)); }

std::vector<std::string> FakeFileSystem::paths() const {
  std::vector<std::string> all;
  for (const auto& [path, file] : files_) all.push_back(path);
  return all;
}

void FakeFileSystem::fail(Operation operation, int nth, Fault fault, HostCondition condition) {
  planned_[{operation, nth}] = {fault, condition};
}

int FakeFileSystem::calls(Operation operation) const {
  auto count = counts_.find(operation);
  return count == counts_.end() ? 0 : count->second;
}

// The call is counted before anything is decided, so calls() includes the failed ones. A plan made
// by fail() wins, and fault_for is then not asked about that call. An empty result means that the
// operation goes on by itself.
std::optional<Outcome> FakeFileSystem::injected(Operation operation, const std::string& path) {
  const int nth = ++counts_[operation];
  if (auto plan = planned_.find({operation, nth}); plan != planned_.end()) return plan->second;
  if (fault_for) {
    if (Fault fault = fault_for(operation, path); fault != Fault::none) return fault;
  }
  return std::nullopt;
}

bool FakeFileSystem::is_directory(const std::string& path) const {
  return std::find(directories_.begin(), directories_.end(), path) != directories_.end();
}

// An exact match comes first, so differently spelt neighbours cannot hide an entry that is there
// as asked.
std::optional<std::string> FakeFileSystem::lookup(const std::string& path) const {
  if (files_.count(path) != 0 || links_.count(path) != 0 || is_directory(path)) return path;
  if (answers_short_names_like_fat)
    for (const auto& [known, short_name] : short_names)
      if (equal_ignoring_ascii_case(parent_of(known) + "/" + short_name, path)) return known;
  if (!matches_like_windows) return std::nullopt;
  std::vector<std::string> candidates;
  for (const auto& [known, file] : files_)
    if (equal_ignoring_ascii_case(known, path)) candidates.push_back(known);
  for (const auto& [known, target] : links_)
    if (equal_ignoring_ascii_case(known, path)) candidates.push_back(known);
  for (const auto& known : directories_)
    if (equal_ignoring_ascii_case(known, path)) candidates.push_back(known);
  for (const auto& [known, short_name] : short_names)
    if (equal_ignoring_ascii_case(parent_of(known) + "/" + short_name, path))
      candidates.push_back(known);
  if (candidates.empty()) return std::nullopt;
  // Several entries can match when case is ignored; taking the smallest makes the answer
  // independent of the order they were added in. With GAME.DSK and game.dsk present, Game.dsk
  // finds GAME.DSK, as capitals sort first.
  return *std::min_element(candidates.begin(), candidates.end());
}

std::vector<std::string> FakeFileSystem::children_of(const std::string& directory) const {
  std::vector<std::string> names;
  const auto take = [&](const std::string& path) {
    // The root is its own parent by parent_of, so it has to be kept out of its own listing.
    if (path != "/" && parent_of(path) == directory) names.push_back(name_in(path));
  };
  for (const auto& [path, file] : files_) take(path);
  for (const auto& [path, target] : links_) take(path);
  for (const auto& path : directories_) take(path);
  return names;
}

std::optional<std::string> FakeFileSystem::find_entry(const HostPath& directory,
                                                      std::string_view name) {
  const std::string path = joined_path(directory);
  if (!is_directory(path)) return std::nullopt;
  // The root contributes an empty prefix, as "/" + "/" + name would look for a path with two
  // slashes.
  const auto found = lookup((path == "/" ? "" : path) + "/" + std::string(name));
  if (!found) return std::nullopt;
  if (answers_short_names_like_fat) return std::string(name);
  return name_in(*found);
}

// A file's identity is the same pair that identity() gives for an open handle, so the two can be
// compared. Directories and links get a 2 in front and a hash of their path, which keeps them
// apart from any file; a link is told by its own path, not by its target.
std::optional<FileIdentity> FakeFileSystem::entry_identity(const HostPath& directory,
                                                           std::string_view name) {
  const std::string path = joined_path(directory);
  const auto found = lookup((path == "/" ? "" : path) + "/" + std::string(name));
  if (!found) return std::nullopt;
  if (const auto file = files_.find(*found); file != files_.end())
    return FileIdentity{1, file->second.inode};
  return FileIdentity{2, std::hash<std::string>{}(*found)};
}

std::optional<std::vector<std::string>> FakeFileSystem::list_directory(const HostPath& directory) {
  const std::string path = joined_path(directory);
  // Counted and logged before the checks, so a refused listing shows up too. No value means that
  // it cannot be listed, while an empty directory gives an empty list.
  ++listings_read[path];
  log_.push_back("list " + path);
  if (!is_directory(path) || unlisted.count(path) != 0) return std::nullopt;
  return children_of(path);
}

std::optional<std::string> FakeFileSystem::short_name(const HostPath& directory,
                                                      std::string_view entry) {
  const std::string path = joined_path(directory);
  const auto found = short_names.find((path == "/" ? "" : path) + "/" + std::string(entry));
  if (!matches_like_windows || found == short_names.end()) return std::nullopt;
  return found->second;
}

// The log and an injected fault see the path as typed, before lookup, so a fault can be injected
// for a file that does not exist. A handle is made only once every check has passed.
Opened FakeFileSystem::open(const HostPath& path, Access access) {
  const std::string typed = joined_path(path);
  log_.push_back(std::string("open ") + typed + " " + access_name(access));
  if (auto fault = injected(Operation::open, typed)) return {fault->fault, -1, fault->condition};
  auto found = lookup(typed);
  // The parent decides which fault is told: with only /work there, /work/A.DSK is not_found and
  // /work/SUB/A.DSK is path_not_found.
  if (!found)
    return {is_directory(parent_of(typed)) ? Fault::not_found : Fault::path_not_found, -1};
  if (files_.count(canonical(*found)) == 0)
    return {Fault::access_denied, -1, HostCondition::is_a_directory};
  if (access != Access::read && file(*found).read_only)
    return {Fault::access_denied, -1, HostCondition::marked_read_only};
  // Handle numbers only count up, so a closed handle is never mistaken for a later one.
  const Handle handle = next_handle_++;
  handles_[handle] = {canonical(*found), access, 0};
  return {Fault::none, handle};
}

// Counts and logs as an ordinary open for writing, so a planned fault for the nth open has to
// count this one as well.
Opened FakeFileSystem::open_output(const HostPath& path) { return open(path, Access::write); }

// No handle comes back, so the caller has to open the file afterwards to write to it. Success does
// not tell a new file from one that was already there.
Outcome FakeFileSystem::create(const HostPath& path) {
  const std::string typed = joined_path(path);
  log_.push_back("create " + typed);
  if (auto fault = injected(Operation::create, typed)) return *fault;
  if (!is_directory(parent_of(typed))) return Fault::path_not_found;
  // Creation is exclusive: a file that is there by now keeps its bytes.
  if (lookup(typed)) return Fault::none;
  add_file(typed);
  return Fault::none;
}

// The position is not checked against the size: past the end a read gives nothing, and a write
// fills the gap with zero bytes.
Fault FakeFileSystem::seek(Handle handle, std::uint64_t position) {
  OpenHandle& open = handles_.at(handle);
  if (auto fault = injected(Operation::seek, open.path)) return fault->fault;
  open.position = position;
  return Fault::none;
}

Transferred FakeFileSystem::read(Handle handle, std::span<std::byte> into) {
  OpenHandle& open = handles_.at(handle);
  if (auto fault = injected(Operation::read, open.path)) return {fault->fault, 0, fault->condition};
  if (open.access == Access::write) return {Fault::access_denied, 0};
  const FakeFile& source = files_.at(open.path);
  // Stopping here at or past the end also keeps the subtraction below from wrapping round.
  if (source.character_device || open.position >= source.data.size()) return {};
  // A read near the end comes out short: 512 bytes asked at position 737,000 of a 737,281-byte
  // image give 281.
  const std::size_t count = std::min<std::size_t>(into.size(), source.data.size() - open.position);
  // An empty span may have a null pointer, which memcpy must not be given even for no bytes.
  if (count != 0) std::memcpy(into.data(), source.data.data() + open.position, count);
  open.position += count;
  return {Fault::none, count};
}

Transferred FakeFileSystem::write(Handle handle, std::span<const std::byte> bytes) {
  OpenHandle& open = handles_.at(handle);
  // This is the size asked for; when space runs out, fewer bytes are written than the log tells.
  log_.push_back("write " + open.path + " " + std::to_string(bytes.size()));
  if (auto fault = injected(Operation::write, open.path))
    return {fault->fault, 0, fault->condition};
  if (open.access == Access::read) return {Fault::access_denied, 0};
  FakeFile& target = files_.at(open.path);
  // A write of no bytes sets the file's length to the current position, as DOS does, cutting it or
  // extending it with zeros.
  if (bytes.empty()) {
    target.data.resize(open.position);
    return {};
  }
  std::size_t count = bytes.size();
  // The space is shared by all files and used up even by overwriting. With 100 bytes left, a write
  // of 512 reports 100 and no fault, and the next one reports 0.
  if (space_left) {
    count = std::min(count, *space_left);
    *space_left -= count;
  }
  // The file only grows here; overwriting its start leaves the bytes beyond as they were.
  if (target.data.size() < open.position + count) target.data.resize(open.position + count);
  if (count != 0) std::memcpy(target.data.data() + open.position, bytes.data(), count);
  open.position += count;
  return {Fault::none, count};
}

Outcome FakeFileSystem::flush(Handle handle) {
  const std::string& path = handles_.at(handle).path;
  log_.push_back("flush " + path);
  return injected(Operation::flush, path).value_or(Outcome{});
}

std::optional<std::uint64_t> FakeFileSystem::regular_file_size(Handle handle) {
  const FakeFile& file = files_.at(handles_.at(handle).path);
  if (file.character_device) return std::nullopt;
  return file.data.size();
}

bool FakeFileSystem::is_character_device(Handle handle) {
  return files_.at(handles_.at(handle).path).character_device;
}

Fault FakeFileSystem::set_raw_mode(Handle handle) {
  return injected(Operation::set_raw_mode, handles_.at(handle).path).value_or(Outcome{}).fault;
}

std::string FakeFileSystem::current_directory(char) {
  // What operator new does when the heap refuses: the handler installed for
  // the run is asked to make room.
  if (strings_run_out) {
    // The handler is called directly, with no allocation really failing. If none is installed, or
    // it returns, the directory is given as usual.
    if (std::new_handler exhausted = std::get_new_handler()) exhausted();
  }
  return working_directory;
}

bool FakeFileSystem::is_keyboard(Handle handle) {
  return files_.at(handles_.at(handle).path).keyboard;
}

// A planned fault hits one chosen call, while identity_fails hits every handle; the planned one is
// looked at first and the call is counted either way.
IdentityRead FakeFileSystem::identity(Handle handle) {
  const std::string& path = handles_.at(handle).path;
  log_.push_back("identity " + path);
  if (auto fault = injected(Operation::identity, path)) return {fault->fault, {}, fault->condition};
  if (identity_fails) return {Fault::device_condition, {}, HostCondition::io_error};
  return {Fault::none, {1, files_.at(path).inode}};
}

Outcome FakeFileSystem::lock_exclusively(Handle handle) {
  OpenHandle& open = handles_.at(handle);
  log_.push_back("lock " + open.path);
  if (auto fault = injected(Operation::lock, open.path)) return *fault;
  // A device reports success without being marked, so locked() stays false for it.
  if (files_.at(open.path).character_device) return Fault::none;
  // A lock held through any handle of this run refuses another, even a second request on the same
  // handle. It lasts until that handle is closed.
  if (locked_elsewhere.count(open.path) != 0 || locked(open.path))
    return {Fault::sharing_violation, HostCondition::locked_by_another_program};
  open.locked = true;
  return Fault::none;
}

bool FakeFileSystem::locked(const std::string& path) const {
  const std::string file = canonical(path);
  return std::any_of(handles_.begin(), handles_.end(), [&file](const auto& open) {
    return open.second.locked && open.second.path == file;
  });
}

Outcome FakeFileSystem::close(Handle handle) {
  auto open = handles_.find(handle);
  if (open == handles_.end()) return Fault::other;
  // Copied, since erasing the handle destroys the string it holds.
  const std::string path = open->second.path;
  // The handle is gone before a fault is asked for, so a close that reports failure has still
  // closed it.
  handles_.erase(open);
  log_.push_back("close " + path);
  return injected(Operation::close, path).value_or(Outcome{});
}

Opened FakeFileSystem::open_serial_port(int number) {
  // Ports count from 1 and devices from 0: port 1 is /dev/ttyS0.
  const std::string device = "/dev/ttyS" + std::to_string(number - 1);
  if (auto fault = injected(Operation::serial_port, device))
    return {fault->fault, -1, fault->condition};
  if (std::find(serial_ports.begin(), serial_ports.end(), device) == serial_ports.end())
    return {Fault::no_such_unit, -1};
  // The device file is made at the first open and kept, so bytes written to the port stay readable
  // through file() after it is closed.
  if (files_.count(device) == 0) {
    add_file(device);
    files_[device].character_device = true;
  }
  const Handle handle = next_handle_++;
  handles_[handle] = {device, Access::read_write, 0};
  return {Fault::none, handle};
}

// Only FakeRunEnded is caught; any other exception passes on to the test.
int run_to_end(Platform& platform) {
  try {
    run_vortalix(platform);
  } catch (const FakeRunEnded& ended) {
    return ended.exit_status;
  }
}

int FakeHost::run(const std::string& command_line) {
  const char* const argument = command_line.c_str();
  // The span covers one pointer or none, so "GAME.DSK OTHER.X" arrives as a single argument with
  // its blank. The files, counts and log are the host's own, so a second run carries on from the
  // first.
  const std::span<const char* const> arguments(&argument, command_line.empty() ? 0 : 1);
  Platform host{arguments, console, files, tone, session, memory};
  return run_to_end(host);
}

int FakeHost::run_arguments(const std::vector<std::string>& arguments) {
  std::vector<const char*> pointers;
  // The pointers lead into the caller's strings, which outlive the run.
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  Platform host{pointers, console, files, tone, session, memory};
  return run_to_end(host);
}

std::vector<std::byte> bytes_of(std::string_view text) {
  std::vector<std::byte> bytes(text.size());
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
  return bytes;
}

// The same images as the end-to-end runs use, as bytes.
std::vector<std::byte> patterned_dsk_image(std::size_t size) {
  return bytes_of(e2e::patterned_dsk_image(size));
}

std::vector<std::byte> disk_of(const std::vector<std::byte>& dsk_image) {
  const std::string image(reinterpret_cast<const char*>(dsk_image.data()), dsk_image.size());
  return bytes_of(e2e::disk_of(image));
}

// Takes the place of any fault_for the test had set. Unlike fail(), which counts an operation over
// all files, the counter here belongs to this operation on this path.
void FakeHost::stop_at(Operation operation, const std::string& path, int nth, int signal) {
  files.fault_for = [this, operation, path, nth, signal, calls = 0](
                        Operation called, const std::string& called_path) mutable {
    // The order of the tests matters: the counter moves only for a matching operation and path.
    // For nth 5, four reads pass and the fifth brings the stop; later ones no longer equal 5, so
    // it comes once.
    if (called != operation || called_path != path || ++calls != nth) return Fault::none;
    // Set before the operation does its work, and it stays set, so the tool sees the stop at
    // whatever point it next asks for the signal.
    session.stop = signal;
    return called == Operation::read ? Fault::stop_requested : Fault::none;
  };
}

}  // namespace vortalix::testing
