#include "platform/windows/file_system.h"

#include <array>
#include <optional>

#include "platform/windows/api.h"
#include "platform/windows/errors.h"
#include "platform/windows/session.h"
#include "platform/windows/text.h"

namespace vortalix {

namespace {

// Opens made by one run share with each other: the existence check, the
// DSK image and the raw image may be open together.
constexpr DWORD SHARING = FILE_SHARE_READ | FILE_SHARE_WRITE;

constexpr std::uint64_t SERIAL_PORT_DEVICE = ~std::uint64_t{0};
// A device or a pipe whose file information cannot be read: no file of a
// disk, so none that a write through another handle could destroy. Each
// handle is its own.
constexpr std::uint64_t HANDLE_OF_ITS_OWN = ~std::uint64_t{1};

Outcome last_outcome() { return outcome_of_win32_error(::GetLastError()); }

// Windows refuses to open a directory as a file with a plain "access
// denied": the line says what the name is instead.
Outcome open_outcome(const std::wstring& name) {
  Outcome outcome = last_outcome();
  if (outcome.condition == HostCondition::permission_denied) {
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      outcome.condition = HostCondition::is_a_folder;
  }
  return outcome;
}

Opened failed_open(const Outcome& outcome) { return {outcome.fault, -1, outcome.condition}; }

Transferred failed_transfer(const Outcome& outcome, std::size_t count) {
  return {outcome.fault, count, outcome.condition};
}

DWORD desired_access(Access access) {
  switch (access) {
    case Access::read: return GENERIC_READ;
    case Access::write: return GENERIC_WRITE;
    case Access::read_write: return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

// The read-only attribute denies write access, even where the host would
// let the caller write (Wine run as root does): the tool checks it itself.
bool refuses_write(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return ::GetFileInformationByHandle(handle, &info) != 0 &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool is_console_handle(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The console by its device name, CON, in any directory and with any
// extension.
bool names_the_console(const std::wstring& name) {
  const ULONG device = RtlIsDosDeviceName_U(name.c_str());
  if (device == 0 || (device & 0xFFFF) != 3 * sizeof(wchar_t)) return false;
  const wchar_t* word = name.c_str() + (device >> 16) / sizeof(wchar_t);
  return (word[0] | 0x20) == L'c' && (word[1] | 0x20) == L'o' && (word[2] | 0x20) == L'n';
}

// A printer port by its device name: PRN, or LPT1 to LPT9.
bool names_a_printer_port(const std::wstring& name) {
  const ULONG device = RtlIsDosDeviceName_U(name.c_str());
  if (device == 0) return false;
  const wchar_t* word = name.c_str() + (device >> 16) / sizeof(wchar_t);
  const std::size_t length = (device & 0xFFFF) / sizeof(wchar_t);
  const auto letter = [word](std::size_t at) { return static_cast<wchar_t>(word[at] | 0x20); };
  if (length == 3) return letter(0) == L'p' && letter(1) == L'r' && letter(2) == L'n';
  return length == 4 && letter(0) == L'l' && letter(1) == L'p' && letter(2) == L't' &&
         word[3] >= L'1' && word[3] <= L'9';
}

// What a device name that could not be opened or made is, in Windows' words.
Outcome with_device_words(Outcome outcome, const std::wstring& name) {
  if (outcome.fault == Fault::none || outcome.fault == Fault::stop_requested) return outcome;
  if (names_a_printer_port(name)) outcome.condition = HostCondition::printer_port;
  if (names_the_console(name)) outcome.condition = HostCondition::console_device;
  return outcome;
}

}  // namespace

std::optional<std::wstring> file_system_name(const HostPath& path) {
  std::optional<std::wstring> name = utf16_of_utf8(join_host_path(path));
  if (!name || name->size() < MAX_PATH) return name;
  // Past MAX_PATH only a name that the file system takes as it is reaches
  // it ("\\?\"): the rules have resolved "." and "..", and the host path
  // has no "/" left to turn into "\\".
  std::wstring& text = *name;
  for (wchar_t& c : text)
    if (c == L'/') c = L'\\';
  const bool drive = text.size() >= 3 && text[1] == L':' && text[2] == L'\\';
  const bool unc =
      text.starts_with(L"\\\\") && !text.starts_with(L"\\\\?\\") && !text.starts_with(L"\\\\.\\");
  if (drive) text.insert(0, L"\\\\?\\");
  if (unc) text.replace(0, 2, L"\\\\?\\UNC\\");
  return name;
}

std::string join_host_path(const HostPath& path) {
  std::string joined = path.start;
  for (const std::string& component : path.components) {
    if (!joined.empty() && !is_separator(joined.back())) joined += '\\';
    joined += component;
  }
  return joined;
}

WindowsFileSystem::~WindowsFileSystem() {
  // What is still open at the end is closed for tidiness: the run's own
  // closes, which report, are over.
  while (!open_.empty()) static_cast<void>(close(open_.begin()->first));
}

char WindowsFileSystem::current_drive() {
  // The whole directory is needed for its first two characters: a longer
  // one than the buffer gives only its length.
  const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  if (size < 3) return 0;
  std::wstring directory(size, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(size, directory.data());
  if (length < 2 || length >= size || directory[1] != L':') return 0;
  const wchar_t letter = directory[0];
  if (letter >= L'a' && letter <= L'z') return static_cast<char>(letter - L'a' + 'A');
  if (letter >= L'A' && letter <= L'Z') return static_cast<char>(letter);
  return 0;
}

std::string WindowsFileSystem::current_directory(char drive) {
  if (drive < 'A' || drive > 'Z') return {};
  // A drive that does not exist has no root directory.
  const wchar_t root[] = {static_cast<wchar_t>(drive), L':', L'\\', L'\0'};
  const DWORD attributes = ::GetFileAttributesW(root);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return {};
  // "D:" alone stands for the current directory Windows keeps for drive D.
  const wchar_t drive_only[] = {static_cast<wchar_t>(drive), L':', L'\0'};
  std::wstring directory(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFullPathNameW(drive_only, static_cast<DWORD>(directory.size()),
                                            directory.data(), nullptr);
    if (length == 0) return {};
    if (length < directory.size()) {
      directory.resize(length);
      // Spelt without a closing "\" but for the root ("D:\"), as
      // GetCurrentDirectoryW spells it; Wine leaves one on.
      if (directory.size() > 3 && directory.back() == L'\\') directory.pop_back();
      return utf8_of_utf16(directory);
    }
    directory.resize(length);
  }
}

namespace {

std::optional<std::wstring> entry_name(const HostPath& directory, std::string_view name) {
  HostPath path = directory;
  path.components.emplace_back(name);
  return file_system_name(path);
}

bool is_dot_entry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

}  // namespace

std::optional<std::string> WindowsFileSystem::find_entry(const HostPath& directory,
                                                         std::string_view name) {
  if (name.empty() || name.find_first_of("*?") != std::string_view::npos) return std::nullopt;
  const std::optional<std::wstring> wide = entry_name(directory, name);
  // A device (NUL, COM1, ...) is no entry: its name is taken as typed.
  if (!wide || RtlIsDosDeviceName_U(wide->c_str()) != 0) return std::nullopt;
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileW(wide->c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  return utf8_of_utf16(entry.cFileName);
}

std::optional<std::vector<std::string>> WindowsFileSystem::list_directory(
    const HostPath& directory) {
  const std::optional<std::wstring> pattern = entry_name(directory, "*");
  if (!pattern) return std::nullopt;
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileW(pattern->c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    // A drive's root holds no "." or "..": empty, it finds nothing at all.
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return names;
    return std::nullopt;
  }
  do {
    if (!is_dot_entry(entry.cFileName)) names.push_back(utf8_of_utf16(entry.cFileName));
  } while (::FindNextFileW(search, &entry) != 0);
  ::FindClose(search);
  return names;
}

std::optional<std::string> WindowsFileSystem::short_name(const HostPath& directory,
                                                         std::string_view entry) {
  const std::optional<std::wstring> wide = entry_name(directory, entry);
  if (!wide) return std::nullopt;
  std::wstring shortened(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetShortPathNameW(wide->c_str(), shortened.data(), static_cast<DWORD>(shortened.size()));
    if (length == 0) return std::nullopt;
    if (length < shortened.size()) {
      shortened.resize(length);
      break;
    }
    shortened.resize(length);
  }
  const std::size_t separator = shortened.find_last_of(L"\\/");
  return utf8_of_utf16(separator == std::wstring::npos ? shortened
                                                       : shortened.substr(separator + 1));
}

std::optional<FileIdentity> WindowsFileSystem::entry_identity(const HostPath&, std::string_view) {
  return std::nullopt;
}

Opened WindowsFileSystem::keep(const OpenHandle& file) {
  const Handle handle = next_handle_++;
  open_[handle] = file;
  return {Fault::none, handle};
}

void* WindowsFileSystem::native(Handle handle) const {
  const auto found = open_.find(handle);
  return found == open_.end() ? INVALID_HANDLE_VALUE : found->second.native;
}

Opened WindowsFileSystem::open(const HostPath& path, Access access) {
  if (stop_.signal() != 0) return {Fault::stop_requested, -1};
  const std::optional<std::wstring> name = file_system_name(path);
  if (!name) return {Fault::bad_name, -1};
  HANDLE file = ::CreateFileW(name->c_str(), desired_access(access), SHARING, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const Outcome outcome = open_outcome(*name);
    // The console opens for reading (its keyboard) or for writing (its
    // screen), never both at once: that is a denial of the access.
    if (access == Access::read_write && names_the_console(*name)) return {Fault::access_denied, -1};
    return failed_open(with_device_words(outcome, *name));
  }
  if (access != Access::read && refuses_write(file)) {
    // Nothing was written through it that its close could lose, and the
    // open is refused either way.
    static_cast<void>(::CloseHandle(file));
    return {Fault::access_denied, -1, HostCondition::marked_read_only};
  }
  OpenHandle opened;
  opened.native = file;
  opened.console = names_the_console(*name);
  return keep(opened);
}

Outcome WindowsFileSystem::create(const HostPath& path) {
  if (stop_.signal() != 0) return Fault::stop_requested;
  const std::optional<std::wstring> name = file_system_name(path);
  if (!name) return Fault::bad_name;
  HANDLE file = ::CreateFileW(name->c_str(), GENERIC_WRITE, SHARING, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // There by now; it is opened next.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return Fault::none;
    const Outcome outcome = with_device_words(outcome_of_win32_error(error), *name);
    if (outcome.fault == Fault::disk_full) return {Fault::no_room, outcome.condition};
    return {outcome.fault == Fault::not_found ? Fault::other : outcome.fault, outcome.condition};
  }
  // The new file is empty: a close can lose nothing of it, and the open
  // that follows reports the file as it finds it.
  static_cast<void>(::CloseHandle(file));
  return Fault::none;
}

Fault WindowsFileSystem::seek(Handle handle, std::uint64_t position) {
  if (stop_.signal() != 0) return Fault::stop_requested;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  if (::SetFilePointerEx(native(handle), to, nullptr, FILE_BEGIN) == 0) return last_outcome().fault;
  return Fault::none;
}

Transferred WindowsFileSystem::read(Handle handle, std::span<std::byte> into) {
  std::size_t total = 0;
  while (total < into.size()) {
    if (stop_.signal() != 0) return {Fault::stop_requested, total};
    const std::size_t left = into.size() - total;
    const DWORD asked = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
    DWORD got = 0;
    if (::ReadFile(native(handle), into.data() + total, asked, &got, nullptr) == 0) {
      const DWORD error = ::GetLastError();
      // A pipe whose writer has gone is at its end.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      return failed_transfer(outcome_of_win32_error(error), total);
    }
    if (got == 0) break;
    total += got;
  }
  return {Fault::none, total};
}

// Goes on after a stop, as a close does: the end of the run writes out the
// raw image's block.
Transferred WindowsFileSystem::write(Handle handle, std::span<const std::byte> bytes) {
  if (bytes.empty()) {
    if (::SetEndOfFile(native(handle)) == 0) return failed_transfer(last_outcome(), 0);
    return {Fault::none, 0};
  }
  std::size_t total = 0;
  while (total < bytes.size()) {
    const std::size_t left = bytes.size() - total;
    const DWORD asked = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
    DWORD put = 0;
    if (::WriteFile(native(handle), bytes.data() + total, asked, &put, nullptr) == 0)
      return failed_transfer(last_outcome(), total + put);
    if (put == 0) break;  // a short write: the disk is full
    total += put;
  }
  return {Fault::none, total};
}

Outcome WindowsFileSystem::flush(Handle handle) {
  HANDLE file = native(handle);
  if (::GetFileType(file) != FILE_TYPE_DISK) return Fault::none;
  if (::FlushFileBuffers(file) != 0) return Fault::none;
  const DWORD error = ::GetLastError();
  // A file system that has no such step keeps nothing back.
  if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) return Fault::none;
  return outcome_of_win32_error(error);
}

std::optional<std::uint64_t> WindowsFileSystem::regular_file_size(Handle handle) {
  HANDLE file = native(handle);
  LARGE_INTEGER size;
  if (::GetFileType(file) != FILE_TYPE_DISK || ::GetFileSizeEx(file, &size) == 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool WindowsFileSystem::is_character_device(Handle handle) {
  return ::GetFileType(native(handle)) == FILE_TYPE_CHAR;
}

bool WindowsFileSystem::is_keyboard(Handle handle) {
  // The console is where a person types, whether opened for its keyboard
  // or its screen. Wine's CON opened for writing takes no console calls, so
  // the name counts too.
  const auto found = open_.find(handle);
  return found != open_.end() && (found->second.console || is_console_handle(found->second.native));
}

Fault WindowsFileSystem::set_raw_mode(Handle handle) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return Fault::other;
  OpenHandle& file = found->second;
  DWORD mode = 0;
  DWORD waiting = 0;
  // Raw mode means something only to the console's input.
  if (::GetConsoleMode(file.native, &mode) == 0 ||
      ::GetNumberOfConsoleInputEvents(file.native, &waiting) == 0)
    return Fault::none;
  const DWORD raw =
      mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  if (::SetConsoleMode(file.native, raw) == 0) return Fault::device_condition;
  if (!file.console_mode_saved) {
    file.console_mode_saved = true;
    file.console_mode = mode;
  }
  return Fault::none;
}

IdentityRead WindowsFileSystem::identity(Handle handle) {
  // A port has no file information; the same port is the same file. Volume
  // serial numbers have 32 bits, so this device number is no volume's.
  if (const auto found = open_.find(handle); found != open_.end() && found->second.serial_port != 0)
    return {Fault::none,
            {SERIAL_PORT_DEVICE, static_cast<std::uint64_t>(found->second.serial_port)}};
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileInformationByHandle(native(handle), &info) == 0) {
    const Outcome failed = last_outcome();
    if (const DWORD type = ::GetFileType(native(handle));
        type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE)
      return {Fault::none, {HANDLE_OF_ITS_OWN, static_cast<std::uint64_t>(handle)}};
    return {failed.fault, {}, failed.condition};
  }
  return {
      Fault::none,
      {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow}};
}

Outcome WindowsFileSystem::lock_exclusively(Handle handle) {
  HANDLE file = native(handle);
  BY_HANDLE_FILE_INFORMATION info;
  // A device, a pipe or a directory is not locked.
  if (::GetFileType(file) != FILE_TYPE_DISK || ::GetFileInformationByHandle(file, &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Fault::none;
  // One byte far beyond the end of any file: the lock blocks no one's reads
  // or writes of the data.
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = 0x40000000;
  if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0)
    return Fault::none;
  const DWORD error = ::GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
    return {Fault::sharing_violation, HostCondition::locked_by_another_program};
  // A file system that offers no locks: unlocked.
  if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) return Fault::none;
  return outcome_of_win32_error(error);
}

Outcome WindowsFileSystem::close(Handle handle) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return Fault::other;
  const OpenHandle file = found->second;
  open_.erase(found);
  // A console that does not take its old mode back keeps the raw one: the
  // close itself still decides the outcome.
  if (file.console_mode_saved) static_cast<void>(::SetConsoleMode(file.native, file.console_mode));
  if (::CloseHandle(file.native) == 0) return last_outcome();
  return Fault::none;
}

Opened WindowsFileSystem::open_serial_port(int number) {
  if (stop_.signal() != 0) return {Fault::stop_requested, -1};
  if (number < 1 || number > 2) return {Fault::no_such_unit, -1};
  const wchar_t name[] = {
      L'\\', L'\\', L'.', L'\\', L'C', L'O', L'M', static_cast<wchar_t>(L'0' + number), L'\0'};
  HANDLE port = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    const Outcome outcome = last_outcome();
    const Fault fault = outcome.fault;
    return {
        fault == Fault::not_found || fault == Fault::path_not_found ? Fault::no_such_unit : fault,
        -1, outcome.condition};
  }
  OpenHandle opened;
  opened.native = port;
  opened.serial_port = number;
  return keep(opened);
}

}  // namespace vortalix
