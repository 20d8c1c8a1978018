#include "driver/error_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "failure/condition_text.h"
#include "platform/utf8.h"
#include "run/run.h"
#include "run/size_constants.h"

namespace vortalix {

namespace {

constexpr auto DSK_IMAGE_BYTES = static_cast<std::uint64_t>(DSK_IMAGE_SIZE);

// The line's text in room of the caller's; what does not fit is left out.
class LineText {
 public:
  LineText(char* room, std::size_t size) : room_(room), size_(size) {}

  void add(std::string_view text) {
    for (const char c : text) put(c);
  }
  // A name, every byte that a terminal could act on shown as an escape:
  // C0 controls and DEL as "^I" (a tab) and the like, C1 controls and
  // bytes that are not UTF-8 as "\x9B", one per byte. One longer than
  // anyone reads loses its middle.
  void add_name(std::string_view name) {
    constexpr std::size_t SHOWN = 1024;
    if (name.size() > SHOWN) {
      add_name(name.substr(0, SHOWN / 2));
      add("...");
      add_name(name.substr(name.size() - SHOWN / 2));
      return;
    }
    while (!name.empty()) {
      const auto byte = static_cast<unsigned char>(name.front());
      const std::size_t length = utf8_sequence_length(name);
      // U+0080 to U+009F: C2 80 to C2 9F.
      const bool c1_control =
          length == 2 && byte == 0xC2 && static_cast<unsigned char>(name[1]) <= 0x9F;
      if (byte < 0x20 || byte == 0x7F) {
        put('^');
        put(static_cast<char>(byte ^ 0x40));
        name.remove_prefix(1);
      } else if (length == 0) {
        add_escape(byte);
        name.remove_prefix(1);
      } else if (c1_control) {
        for (std::size_t i = 0; i < length; ++i) add_escape(static_cast<unsigned char>(name[i]));
        name.remove_prefix(length);
      } else {
        add(name.substr(0, length));
        name.remove_prefix(length);
      }
    }
  }
  void add_number(std::uint64_t number) { add_digits(number, false); }
  // A count of bytes, its thousands set apart by commas: "737,281".
  void add_count(std::uint64_t number) { add_digits(number, true); }
  void add_digits(std::uint64_t number, bool grouped) {
    std::array<char, 20> digits{};
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (count > 0) {
      put(digits[--count]);
      if (grouped && count > 0 && count % 3 == 0) put(',');
    }
  }
  void add_reason(ErrorNumber number) {
    std::array<char, 64> reason{};
    add(std::string_view(reason.data(), reason_text(number, reason)));
  }
  [[nodiscard]] std::string_view text() const { return {room_, length_}; }

 private:
  void add_escape(unsigned char byte) {
    constexpr std::string_view DIGITS = "0123456789ABCDEF";
    put('\\');
    put('x');
    put(DIGITS[byte >> 4]);
    put(DIGITS[byte & 0xF]);
  }
  void put(char c) {
    if (length_ < size_) room_[length_++] = c;
  }
  char* room_;
  std::size_t size_;
  std::size_t length_ = 0;
};

std::string_view signal_name(int signal) {
  switch (signal) {
    case stop_signals::hang_up: return "SIGHUP";
    case stop_signals::interrupt: return "SIGINT";
    case stop_signals::quit: return "SIGQUIT";
    case stop_signals::terminate: return "SIGTERM";
    default: return {};
  }
}

void add_signal(LineText& line, int signal) {
  if (const std::string_view name = signal_name(signal); !name.empty()) {
    line.add(name);
  } else {
    line.add("signal ");
    line.add_number(static_cast<std::uint64_t>(signal));
  }
}

// The raw image's name: its directory part as the user typed it, and its
// file name as made (or as on the disk).
void add_raw_image(LineText& line, const RunSummary& summary) {
  line.add_name(summary.typed_directory);
  line.add_name(summary.raw_file_name);
}

// What the raw image holds once it was cut or sent bytes; it_is_named: the
// line named the raw image already. Nothing before then: it holds what it
// held.
void add_what_the_raw_image_holds(LineText& line, const RunSummary& summary, bool it_is_named) {
  if (!summary.raw_image_changed) return;
  line.add("; ");
  if (it_is_named) {
    line.add("it");
  } else {
    add_raw_image(line, summary);
  }
  if (summary.raw_image_flush_failed) {
    line.add(" may not hold all it was given: the flush to the disk failed");
  } else if (summary.raw_image_is_device) {
    line.add(" was sent ");
    line.add_count(summary.raw_image_bytes);
    line.add(" bytes (a device is sent no 0x1A bytes)");
  } else {
    line.add(" holds the first ");
    line.add_count(summary.raw_image_bytes);
    line.add(" bytes");
  }
}

bool names_nothing(ErrorNumber number) {
  return number == error::file_not_found || number == error::path_not_found ||
         number == error::bad_file_name;
}

// The argument names an existing file or directory, as the host finds it
// (no aliases, no other case: a shell's expansion gives names as they are).
bool names_an_entry(FileSystem& files, std::string_view argument) {
  if (argument.empty()) return false;
  const NamingRules rules = files.naming();
  HostPath directory;
  const bool drive = rules.drives && argument.size() >= 3 && argument[1] == ':' &&
                     (argument[2] == '\\' || argument[2] == '/');
  if (drive) {
    directory.start = std::string(argument.substr(0, 3));
    argument.remove_prefix(3);
  } else if (argument.front() == '/' || argument.front() == '\\') {
    directory.start = std::string(1, rules.separator);
  } else {
    directory.start = files.current_directory(files.current_drive());
    directory.levels_up = 0;
  }
  std::vector<std::string> components;
  while (!argument.empty()) {
    const std::size_t end = std::min(argument.find_first_of("/\\"), argument.size());
    if (end > 0) components.emplace_back(argument.substr(0, end));
    argument.remove_prefix(std::min(end + 1, argument.size()));
  }
  if (components.empty()) return true;  // a root
  const std::string last = components.back();
  components.pop_back();
  directory.components = std::move(components);
  return files.find_entry(directory, last).has_value();
}

}  // namespace

std::string_view shown_name(std::string_view name, char* room, std::size_t size) {
  LineText line(room, size);
  line.add_name(name);
  return line.text();
}

std::size_t file_part_start(std::string_view name, bool drives) {
  const std::size_t separator = name.find_last_of("/\\");
  if (separator != std::string_view::npos) return separator + 1;
  return drives && name.size() >= 2 && name[1] == ':' ? 2 : 0;
}

std::string_view size_line(const Run& run, char* room, std::size_t size) {
  const RunSummary& summary = run.summary;
  // Told once the copy has reached the raw image: a run that failed before
  // made nothing of the file.
  if (!summary.raw_image_changed || !summary.dsk_image_size ||
      *summary.dsk_image_size == DSK_IMAGE_BYTES)
    return {};
  const std::uint64_t length = *summary.dsk_image_size;
  LineText line(room, size);
  line.add("vortalix: ");
  line.add_name(summary.typed_tail);
  line.add(" is ");
  line.add_count(length);
  line.add(" bytes long, ");
  if (length == DSK_IMAGE_BYTES - 1) {
    line.add("the size of a raw image, not of a DSK image: the result lacks its first byte");
    return line.text();
  }
  line.add("not the ");
  line.add_count(DSK_IMAGE_BYTES);
  line.add(" of a DSK image: ");
  if (length > DSK_IMAGE_BYTES) {
    line.add("the raw image holds only its bytes 2 to ");
    line.add_count(DSK_IMAGE_BYTES);
  } else {
    line.add("the raw image ends in ");
    line.add_count(DSK_IMAGE_BYTES - std::max<std::uint64_t>(length, 1));
    line.add(" zero bytes");
  }
  return line.text();
}

std::string_view error_line(const Run& run, int stop_signal, char* room, std::size_t size) {
  const FailureState& failure = run.failure;
  const RunSummary& summary = run.summary;
  LineText line(room, size);
  line.add("vortalix: ");
  // Stopped, as the exit status says: by a stop that cut the run short, or
  // one that came after the conversion, while its texts were going out.
  const bool stopped =
      failure.first == error::stop_requested || (failure.first == error::none && stop_signal != 0);
  if (stopped) {
    if (summary.raw_image_opened) {
      add_raw_image(line, summary);
      line.add(": ");
    }
    line.add("stopped by ");
    add_signal(line, stop_signal);
    if (summary.raw_image_opened) add_what_the_raw_image_holds(line, summary, true);
    return line.text();
  }
  if (failure.first == error::none) return {};
  const bool on_the_raw_image = summary.subject == Subject::raw_image;
  if (on_the_raw_image) {
    add_raw_image(line, summary);
    line.add(": ");
  } else if (!summary.typed_tail.empty()) {
    line.add_name(summary.typed_tail);
    line.add(": ");
  }
  if (failure.first == error::bad_file_name && summary.missing_long_name) {
    line.add("no such file or directory, and not a DOS name");
  } else {
    line.add_reason(failure.first);
  }
  line.add(" (error ");
  line.add_number(failure.first);
  if (const std::string_view host = host_condition_text(failure.first_condition); !host.empty()) {
    line.add(": ");
    line.add(host);
  }
  line.add(")");
  add_what_the_raw_image_holds(line, summary, on_the_raw_image);
  return line.text();
}

std::string_view hint_line(Run& run, char* room, std::size_t size) {
  const FailureState& failure = run.failure;
  const RunSummary& summary = run.summary;
  if (summary.subject != Subject::input || !names_nothing(failure.first)) return {};
  LineText line(room, size);
  line.add("vortalix: ");
  FileSystem& files = run.platform.files;
  if (!summary.typed_tail.empty() && summary.typed_tail.front() == '-') {
    line.add("the tool takes no options, only the name of one DSK image (see ");
    line.add(files.naming().drives ? "README.txt" : "man vortalix");
    line.add(")");
    return line.text();
  }
  const std::span<const char* const> arguments = run.platform.arguments;
  if (arguments.size() < 2 || !names_an_entry(files, arguments.front())) return {};
  line.add("the ");
  line.add_number(arguments.size());
  line.add(" arguments were joined into one name; vortalix-convert-all converts several images ");
  line.add("and folders");
  return line.text();
}

void tell_on_standard_error(Run& run) {
  // Within what one write to a pipe takes whole.
  std::array<char, 4000> room;
  ConsoleDevice& console = run.platform.console;
  if (const std::string_view line = size_line(run, room.data(), room.size()); !line.empty())
    console.write_error_line(line);
  if (const std::string_view line =
          error_line(run, run.platform.session.stop_signal(), room.data(), room.size());
      !line.empty())
    console.write_error_line(line);
  if (const std::string_view line = hint_line(run, room.data(), room.size()); !line.empty())
    console.write_error_line(line);
}

}  // namespace vortalix
