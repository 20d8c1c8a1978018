// The batch command's host on Windows: each folder is a handle that the
// command opened, and every entry is reached through that handle's final
// path ("\\?\" form, so that long paths work), never through a name that a
// working directory or a variable could redirect. Names are UTF-16
// throughout; the tool is started in the folder's final path.
#include "platform/batch_host.h"

#include "platform/windows/api.h"
// After windows.h, which they need.
#include <sddl.h>

#include <array>
#include <cstdlib>

#include "platform/windows/command_arguments.h"
#include "platform/windows/errors.h"
#include "platform/windows/text.h"

namespace vortalix {

namespace {

// Neither number may be 0, which asked_to_stop keeps for "not asked".
constexpr int HANG_UP = 1;
constexpr int INTERRUPT = 2;

// Windows calls note_stop on a thread of its own while the run reads this, hence the interlocked
// writes there.
volatile LONG asked_to_stop = 0;

// Ctrl-C and Ctrl-Break reach the tool in the same console, which lets its
// image finish; a console that closes is a hang-up for both.
BOOL WINAPI note_stop(DWORD event) {
  // Besides the two key events, a closing console, a logoff and a shutdown arrive here; they all
  // count as a hang-up.
  const LONG number = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? INTERRUPT : HANG_UP;
  ::InterlockedCompareExchange(&asked_to_stop, number, 0);
  // The exchange above keeps the first request, but a hang-up outranks an earlier Ctrl-C: 2
  // becomes 1, while a Ctrl-C after a hang-up leaves the 1 in place.
  if (number == HANG_UP) {
    ::InterlockedExchange(&asked_to_stop, HANG_UP);
    // The process ends when this returns: the run gets the time Windows
    // leaves it to report the image and take its private folder away, and
    // ends the process itself.
    ::Sleep(4500);
  }
  // TRUE marks the event as handled; otherwise the default handler would end the process at the
  // first Ctrl-C, before the run could clean up.
  return TRUE;
}

// Text that is not valid UTF-8 comes back as an empty string, which facts_of_wide_path reports as
// an invalid name.
std::wstring wide(std::string_view utf8) { return utf16_of_utf8(utf8).value_or(std::wstring()); }

// A name given, as the file system is to reach it: a full path too long
// for the plain form takes the "\\?\" one, as the tool's own opens do.
std::wstring reachable(std::string_view utf8, bool always_full = false) {
  const std::wstring name = wide(utf8);
  // MAX_PATH is 260, so names of up to 247 units go on as typed unless the caller insists on the
  // full path.
  if (name.empty() || (!always_full && name.size() < MAX_PATH - 12)) return name;
  // One call is enough with this much room. The length returned leaves out the closing null on
  // success; a length that does not fit means the call wrote no usable path, and the name is then
  // used as given.
  std::wstring full(name.size() + 32768, L'\0');
  const DWORD length =
      ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return name;
  full.resize(length);
  // Already in a form that takes no further prefix; adding one would spoil it.
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  // A network path swaps its two leading backslashes for the prefix: "\\server\share" becomes
  // "\\?\UNC\server\share".
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Keeps only the condition from the shared error table, since the batch host's results carry no
// Fault.
HostCondition condition_of(DWORD error) { return outcome_of_win32_error(error).condition; }
HostCondition last_condition() { return condition_of(::GetLastError()); }

// Owns the folder's handle and, once lock() has succeeded, the lock file's handle too. Destroying
// the object closes both, and closing the lock file deletes it, so the lock lasts exactly as long
// as this object holds it.
class WindowsFolder final : public Folder {
 public:
  WindowsFolder(HANDLE handle, std::wstring path) : handle_(handle), path_(std::move(path)) {}
  ~WindowsFolder() override {
    if (lock_ != INVALID_HANDLE_VALUE) ::CloseHandle(lock_);
    ::CloseHandle(handle_);
  }
  WindowsFolder(const WindowsFolder&) = delete;
  WindowsFolder& operator=(const WindowsFolder&) = delete;
  [[nodiscard]] HANDLE handle() const { return handle_; }
  // A drive's root already ends in a backslash ("\\?\C:\"), so a separator is added only where the
  // path lacks one.
  [[nodiscard]] std::wstring entry(std::string_view name) const {
    return path_ + (path_.ends_with(L'\\') ? L"" : L"\\") + wide(name);
  }
  [[nodiscard]] const std::wstring& path() const { return path_; }
  HANDLE lock_ = INVALID_HANDLE_VALUE;

 private:
  HANDLE handle_;
  std::wstring path_;
};

// The cast is unchecked: a Folder passed to this host must be one that its own open_folder made.
WindowsFolder& windows_folder(Folder& folder) { return static_cast<WindowsFolder&>(folder); }

// Sorts devices and pipes out by handle type first, because the file information asked for below
// belongs to files and folders. For those two kinds, size and identity keep their defaults.
EntryFacts facts_of_handle(HANDLE handle) {
  EntryFacts facts;
  const DWORD type = ::GetFileType(handle);
  if (type == FILE_TYPE_CHAR) {
    facts.kind = EntryKind::device;
    return facts;
  }
  if (type == FILE_TYPE_PIPE) {
    facts.kind = EntryKind::other;
    return facts;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileInformationByHandle(handle, &information) == 0) {
    facts.kind = EntryKind::unknown;
    facts.condition = last_condition();
    return facts;
  }
  facts.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::folder
                                                                              : EntryKind::regular;
  // Windows gives the size in two 32-bit halves: a high half of 1 and a low half of 0 make
  // 4294967296 bytes.
  facts.size =
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  // The volume's serial number and the file's index name the file itself, not its path, so two
  // hard links to one file compare equal. place() relies on this to notice a file that was
  // swapped.
  facts.identity = {
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  facts.read_only = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  return facts;
}

// Backup semantics are what let CreateFileW open a folder. Asking for attributes alone, and
// sharing everything, lets the facts be read while another program has the file open.
HANDLE open_for_facts(const std::wstring& path, bool follow_links) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  // Opens the link itself instead of what it points to.
  if (!follow_links) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

EntryFacts facts_of_wide_path(const std::wstring& path, bool follow_links) {
  if (path.empty()) return {EntryKind::unknown, 0, {}, false, HostCondition::invalid_name};
  const HANDLE handle = open_for_facts(path, follow_links);
  if (handle == INVALID_HANDLE_VALUE) {
    // Saved at once, before another call can replace the thread's last error.
    const DWORD error = ::GetLastError();
    EntryFacts facts;
    // Only these two codes mean that nothing is there. Another failure, such as a denied access,
    // leaves the kind unknown, so that an entry which may exist is not reported as missing.
    facts.kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                     ? EntryKind::missing
                     : EntryKind::unknown;
    facts.condition = condition_of(error);
    return facts;
  }
  EntryFacts facts = facts_of_handle(handle);
  // The handle of an unfollowed link looks like a plain file or folder, so the reparse attribute
  // is checked separately and turns the kind into other. This covers every reparse point,
  // junctions included.
  if (!follow_links) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      facts.kind = EntryKind::other;
  }
  ::CloseHandle(handle);
  return facts;
}

// Asks again with a larger buffer until the path fits; an empty result means that Windows gave no
// path.
std::wstring final_path(HANDLE handle) {
  std::wstring path(1024, L'\0');
  while (true) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return {};
    // On success the length leaves out the closing null and so is below the buffer's size. When
    // the buffer is too small it is the size needed, null included, and the loop goes round again.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

// The working directory of a child: the final path without "\\?\" where
// it is short enough to go without it; a longer one in its short form,
// which a process's directory can take.
std::wstring child_folder(std::wstring path) {
  // The short form is tried only for a path of 260 units or more. If the volume has no short
  // names, or the call fails, the long path stays.
  if (path.size() >= MAX_PATH) {
    std::wstring short_form(path.size() + 1, L'\0');
    const DWORD length =
        ::GetShortPathNameW(path.c_str(), short_form.data(), static_cast<DWORD>(short_form.size()));
    if (length > 0 && length < short_form.size()) {
      short_form.resize(length);
      path = std::move(short_form);
    }
  }
  // The result is six units shorter: "\\?\UNC\srv\s" has 12, and a backslash put before what
  // follows the first seven gives "\\srv\s", which has 6.
  if (path.starts_with(L"\\\\?\\UNC\\") && path.size() - 6 < MAX_PATH)
    return L"\\" + path.substr(7);
  if (path.starts_with(L"\\\\?\\") && path.size() - 4 < MAX_PATH) return path.substr(4);
  return path;
}

// One argument as CommandLineToArgvW splits it back.
void append_quoted(std::wstring& line, const std::wstring& argument) {
  // The quotes are put on even where no space calls for them, so that an empty argument still
  // counts as one.
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    // Backslashes are held back until the next character shows whether they stand before a quote,
    // the one place where the splitter treats them specially.
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Each backslash before a quote is doubled and one more escapes the quote itself: a\"b counts
    // 1, which becomes 3, and is written a\\\"b. Before other characters the count stays as it is.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// GetConsoleMode succeeds only for a console handle, so a redirected stream answers false.
bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

void write_text(DWORD which, std::string_view text) {
  const HANDLE handle = ::GetStdHandle(which);
  // A process may have no standard handle at all; the text is then dropped.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  if (is_console(handle)) {
    // The whole text is converted before it is cut into chunks, so no UTF-8 sequence is split
    // ahead of its conversion.
    const std::wstring utf16 = utf16_of_utf8(text).value_or(std::wstring());
    std::size_t at = 0;
    while (at < utf16.size()) {
      DWORD written = 0;
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(utf16.size() - at, 8192));
      if (::WriteConsoleW(handle, utf16.data() + at, chunk, &written, nullptr) == 0) return;
      at += written;
    }
    return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 65536));
    // A write that takes nothing also ends the loop, which would otherwise go round with the same
    // text forever.
    if (::WriteFile(handle, text.data(), chunk, &written, nullptr) == 0 || written == 0) return;
    text.remove_prefix(written);
  }
}

// Makes eight letters or digits from the clock counter and the process number. The name need not
// be unique by itself: make_private_folder finds a clash when CreateDirectoryW fails, and tries
// another.
std::wstring random_suffix() {
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  auto seed = static_cast<std::uint64_t>(counter.QuadPart) ^
              (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32);
  constexpr std::wstring_view DIGITS = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring suffix;
  for (int i = 0; i < 8; ++i) {
    // A 64-bit linear congruential step that wraps on overflow by design. The digit is taken from
    // bits 33 and up, because the low bits of such a sequence repeat after short periods.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    suffix += DIGITS[(seed >> 33) % DIGITS.size()];
  }
  return suffix;
}

class WindowsBatchHost final : public BatchHost {
 public:
  WindowsBatchHost() {
    // The split arguments live only inside this constructor, so each is copied into a string that
    // lasts as long as the host.
    const CommandArguments split;
    for (const char* argument : split.arguments()) arguments_.emplace_back(argument);
  }

  std::span<const std::string> arguments() override { return arguments_; }

  // Looks in three places in order: the VORTALIX variable, the folder of this program, then
  // Windows' search path. An empty result means that no tool was found.
  std::string tool() override {
    std::array<wchar_t, 32768> room{};
    const DWORD named =
        ::GetEnvironmentVariableW(L"VORTALIX", room.data(), static_cast<DWORD>(room.size()));
    // A variable that is set decides alone: if its value leads to no file, the answer is empty and
    // the other places are not tried. An empty value counts as not set.
    if (named > 0 && named < room.size()) return found(std::wstring(room.data(), named));
    const DWORD self = ::GetModuleFileNameW(nullptr, room.data(), static_cast<DWORD>(room.size()));
    if (self > 0 && self < room.size()) {
      std::wstring beside(room.data(), self);
      // Cuts the program's own file name off and keeps the separator before it.
      beside.erase(beside.find_last_of(L"\\/") + 1);
      beside += L"vortalix.exe";
      const DWORD attributes = ::GetFileAttributesW(beside.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return utf8_of_utf16(beside);
    }
    return found(L"vortalix.exe");
  }

  std::string_view separators() override { return "\\/"; }
  bool quotes_with_double_quotes() override { return true; }

  void write_out(std::string_view text) override { write_text(STD_OUTPUT_HANDLE, text); }
  void write_error(std::string_view text) override { write_text(STD_ERROR_HANDLE, text); }

  EntryFacts facts_of_path(const std::string& path) override {
    return facts_of_wide_path(reachable(path), true);
  }

  // Gives the new WindowsFolder the open handle together with its final path, from which later
  // entry names are built. The kind is not checked here; facts_of_folder reads it from the same
  // handle. Sharing for deletion lets remove_private_folder remove the folder while this handle is
  // still open.
  std::unique_ptr<Folder> open_folder(const std::string& path, HostCondition& why) override {
    const std::wstring name = reachable(path);
    const HANDLE handle =
        ::CreateFileW(name.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      why = last_condition();
      return nullptr;
    }
    std::wstring final = final_path(handle);
    // Wine gives no final path longer than MAX_PATH: the full path of the
    // name just opened stands in for it there.
    if (final.empty()) final = reachable(path, true);
    if (final.empty()) {
      why = last_condition();
      ::CloseHandle(handle);
      return nullptr;
    }
    return std::make_unique<WindowsFolder>(handle, std::move(final));
  }

  EntryFacts facts_of_folder(Folder& folder) override {
    return facts_of_handle(windows_folder(folder).handle());
  }

  EntryFacts facts_of(Folder& folder, std::string_view entry, bool follow_links) override {
    return facts_of_wide_path(windows_folder(folder).entry(entry), follow_links);
  }

  std::vector<std::string> entries(Folder& folder, HostCondition& why) override {
    std::vector<std::string> names;
    const std::wstring pattern = windows_folder(folder).entry("*");
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
      // Finding nothing is an empty folder, as a drive's root without "." and ".." can be, so WHY
      // is left alone for it.
      if (::GetLastError() != ERROR_FILE_NOT_FOUND) why = last_condition();
      return names;
    }
    do {
      const std::wstring_view name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(utf8_of_utf16(name));
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
    return names;
  }

  // A file of the run's own in DIR, opened without sharing and gone when
  // the run ends, stands for the lock: another run cannot open it.
  HostCondition lock(Folder& folder) override {
    WindowsFolder& windows = windows_folder(folder);
    const std::wstring name = windows.entry(".vortalix-convert-all.lock");
    // OPEN_ALWAYS takes over a file that is there but not open, so its mere presence does not
    // count as a lock; the share mode of 0 does the locking.
    windows.lock_ =
        ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (windows.lock_ != INVALID_HANDLE_VALUE) return HostCondition::none;
    const DWORD error = ::GetLastError();
    // Only the other run's open file is reported as lock_violation. The shared table would call it
    // a sharing violation, which would not tell the caller that it is the lock that is taken.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED)
      return error == ERROR_SHARING_VIOLATION ? HostCondition::lock_violation : condition_of(error);
    return condition_of(error);
  }

  std::unique_ptr<Folder> make_private_folder(Folder& inside, std::string& name,
                                              HostCondition& why) override {
    // Only its owner may reach it, whatever DIR lets others do.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
    // P keeps entries inherited from DIR out of the access list, and OICI passes the owner's full
    // access on to files and folders made inside.
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:P(A;OICI;FA;;;OW)", SDDL_REVISION_1, &descriptor, nullptr) != 0)
      security.lpSecurityDescriptor = descriptor;
    std::unique_ptr<Folder> made;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
      const std::wstring suffix = random_suffix();
      name = ".vortalix-convert-all." + utf8_of_utf16(suffix);
      const std::wstring path = windows_folder(inside).entry(name);
      if (::CreateDirectoryW(path.c_str(), &security) == 0) {
        // Only a name already taken leads to another try; an error such as a denied access would
        // meet the next name too.
        if (::GetLastError() == ERROR_ALREADY_EXISTS) continue;
        why = last_condition();
        break;
      }
      made = open_folder(utf8_of_utf16(path), why);
    }
    // Freed after the loop, since each CreateDirectoryW call reads the descriptor through the
    // security attributes.
    if (descriptor != nullptr) ::LocalFree(descriptor);
    // Reached with no condition set when the tries ran out on taken names, so that a null result
    // still carries a reason.
    if (!made && why == HostCondition::none) why = HostCondition::cannot_make;
    return made;
  }

  void remove_private_folder(Folder& inside, const std::string& name, Folder& folder) override {
    static_cast<void>(inside);
    static_cast<void>(name);
    HostCondition ignored = HostCondition::none;
    // The names are collected in full before the first is deleted, so deleting does not disturb
    // the search. Subfolders are not entered: DeleteFileW leaves them, and RemoveDirectoryW then
    // fails on the folder that is not empty.
    for (const std::string& entry : entries(folder, ignored)) remove(folder, entry);
    const std::wstring own = windows_folder(folder).path();
    ::RemoveDirectoryW(own.c_str());
  }

  Placed place(Folder& from, std::string_view entry, const EntryFacts& expected, Folder& into,
               HostCondition& why) override {
    const std::wstring source = windows_folder(from).entry(entry);
    const std::wstring target = windows_folder(into).entry(entry);
    // The facts are read again just before the link is made. A file replaced or resized since
    // EXPECTED was taken is refused as busy.
    const EntryFacts now = facts_of_wide_path(source, true);
    if (now.kind != EntryKind::regular || now.identity != expected.identity ||
        now.size != expected.size) {
      why = HostCondition::busy;
      return Placed::failed;
    }
    // A hard link needs no second copy of the data but works only within one volume and where the
    // file system has links. The caller learns which was made, because a link is the same file as
    // the source while a copy is separate. Neither call replaces a target that exists.
    if (::CreateHardLinkW(target.c_str(), source.c_str(), nullptr) != 0) return Placed::linked;
    if (::CopyFileW(source.c_str(), target.c_str(), TRUE) != 0) {
      // The copy keeps the image's attributes; the tool opens it for reading.
      return Placed::copied;
    }
    // This is the copy's error; the failed link's is not reported.
    why = last_condition();
    return Placed::failed;
  }

  HostCondition move(Folder& from, std::string_view entry, Folder& into, std::string_view target,
                     bool replace) override {
    const std::wstring source = windows_folder(from).entry(entry);
    const std::wstring destination = windows_folder(into).entry(target);
    if (replace) {
      // Names a folder or a link in the way as such, before MoveFileExW can fail with a less
      // telling error. Without REPLACE, an existing target makes the move itself fail.
      const DWORD attributes = ::GetFileAttributesW(destination.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return HostCondition::is_a_directory;
    }
    // Copying is not allowed for, so a move to another volume fails instead of turning into a slow
    // copy that could stop halfway.
    if (::MoveFileExW(source.c_str(), destination.c_str(),
                      replace ? MOVEFILE_REPLACE_EXISTING : 0) == 0)
      return last_condition();
    return HostCondition::none;
  }

  void remove(Folder& folder, std::string_view entry) override {
    // The attributes are reset first because DeleteFileW refuses a read-only file. Failures of
    // either call go unreported.
    const std::wstring path = windows_folder(folder).entry(entry);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
  }

  // Runs the tool to its end with its standard error caught through a pipe, and its input and
  // output on NUL. A run that never started returns with only the condition set.
  ToolRun run_tool(const std::string& tool, Folder& in, std::string_view argument) override {
    ToolRun run;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    // Both ends start out inheritable. The read end is then taken back, so that the child gets
    // only the end it writes to.
    if (::CreatePipe(&read_end, &write_end, &inherited, 0) == 0) {
      run.condition = last_condition();
      return run;
    }
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    const HANDLE nothing =
        ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherited, OPEN_EXISTING, 0, nullptr);
    const std::wstring program = wide(tool);
    std::wstring line;
    append_quoted(line, program);
    line += L' ';
    append_quoted(line, wide(argument));
    const std::wstring folder = child_folder(windows_folder(in).path());

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    // Only handles that were opened as inheritable reach the child, which is why NUL was opened
    // with the same attributes as the pipe.
    startup.hStdOutput = nothing;
    startup.hStdError = write_end;
    PROCESS_INFORMATION process{};
    // The program is named apart from the command line, so Windows does not have to guess where
    // its path ends. The line is passed as writable data because CreateProcessW may change it. No
    // new console is asked for, so the tool shares this one.
    const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, folder.c_str(), &startup, &process);
    // Taken before the closes below, which could replace it. This process must close its own write
    // end, or the pipe would never come to an end and the reading loop would hang.
    const DWORD start_error = ::GetLastError();
    ::CloseHandle(write_end);
    if (nothing != INVALID_HANDLE_VALUE) ::CloseHandle(nothing);
    if (started == 0) {
      ::CloseHandle(read_end);
      run.condition = condition_of(start_error);
      return run;
    }
    std::array<char, 4096> buffer{};
    DWORD got = 0;
    // Reading comes before the wait: a child blocked on a full pipe would never exit. For the same
    // reason the loop goes on reading past the limit and drops the rest. A last chunk may
    // overshoot it, to at most 65535 + 4096 = 69631 bytes.
    while (::ReadFile(read_end, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) !=
               0 &&
           got > 0)
      if (run.standard_error.size() < 65536) run.standard_error.append(buffer.data(), got);
    ::CloseHandle(read_end);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    run.started = true;
    // A tool ended by an exception gives a code above the int range, which turns negative:
    // 0xC0000005 becomes -1073741819.
    run.status = static_cast<int>(status);
    // The tool's lines end in CR LF on this host.
    std::string& text = run.standard_error;
    std::string kept;
    for (const char c : text)
      if (c != '\r') kept += c;
    text = std::move(kept);
    return run;
  }

  // 0 until a stop is asked for; then one of the two numbers that signal_name and break_signal
  // use.
  int stop_signal() override { return static_cast<int>(asked_to_stop); }
  int break_signal() override { return INTERRUPT; }
  std::string_view signal_name(int number) override {
    return number == INTERRUPT ? "Ctrl-C" : number == HANG_UP ? "the console's close" : "a stop";
  }

 private:
  // Turns a name into a full path, or an empty string when there is no such file. A name with a
  // folder or drive in it is taken from there only; a bare one is searched for.
  static std::string found(const std::wstring& name) {
    std::array<wchar_t, 32768> path{};
    const bool has_folder = name.find_first_of(L"\\/:") != std::wstring::npos;
    if (has_folder) {
      const DWORD length =
          ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
      if (length == 0 || length >= path.size()) return {};
      const DWORD attributes = ::GetFileAttributesW(path.data());
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {};
      return utf8_of_utf16(std::wstring_view(path.data(), length));
    }
    // The extension is added only to a name that has none, so "vortalix" and "vortalix.exe" both
    // find the program.
    const DWORD length = ::SearchPathW(nullptr, name.c_str(), L".exe",
                                       static_cast<DWORD>(path.size()), path.data(), nullptr);
    if (length == 0 || length >= path.size()) return {};
    return utf8_of_utf16(std::wstring_view(path.data(), length));
  }

  std::vector<std::string> arguments_;
};

// A drop onto the command (a console of its own) waits for a key before
// that console closes; from a console or a script it never waits.
void wait_for_a_key_in_a_console_of_its_own() {
  // Room for two is enough: a count of 1 means this process is alone on the console, and every
  // other result, a failure's 0 included, returns without waiting.
  std::array<DWORD, 2> processes{};
  if (::GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) != 1) return;
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (!is_console(input)) return;
  write_text(STD_OUTPUT_HANDLE, "Press any key to close this window.\n");
  // Keys pressed during the run are thrown away, or one of them would close the window before its
  // text could be read.
  static_cast<void>(::FlushConsoleInputBuffer(input));
  // Wakes every 200 ms to see whether the console is closing; a Ctrl-C recorded earlier does not
  // end the wait.
  while (asked_to_stop != HANG_UP) {
    if (::WaitForSingleObject(input, 200) != WAIT_OBJECT_0) continue;
    INPUT_RECORD record;
    DWORD count = 0;
    if (::ReadConsoleInputW(input, &record, 1, &count) == 0) return;
    // The release of a key, mouse moves and window events also arrive as records, and are passed
    // over.
    if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != 0) return;
  }
}

}  // namespace

void run_batch_on_host(int, char**, BatchProgram program) {
  // Keeps Windows from showing a dialog, for a drive without a disk for one, that would hold the
  // run up. Child processes inherit the mode.
  static_cast<void>(::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));
  ::SetConsoleCtrlHandler(note_stop, TRUE);
  WindowsBatchHost host;
  // The handler is in place before the program starts, so an early Ctrl-C is already noted.
  // ExitProcess below does not return and ends the process even while note_stop still sleeps on
  // its thread; the host's destructor is not run.
  const int status = program(host);
  wait_for_a_key_in_a_console_of_its_own();
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace vortalix
