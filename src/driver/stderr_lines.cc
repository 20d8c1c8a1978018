#include "driver/stderr_lines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "convert/file_name.h"
#include "failure/condition_text.h"
#include "platform/ascii.h"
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

std::string_view signal_name(int signal, const HostWords& words) {
  switch (signal) {
    case stop_signals::hang_up: return words.hang_up;
    case stop_signals::interrupt: return "SIGINT";
    case stop_signals::quit: return "SIGQUIT";
    case stop_signals::terminate: return "SIGTERM";
    default: return {};
  }
}

void add_signal(LineText& line, int signal, const HostWords& words) {
  if (const std::string_view name = signal_name(signal, words); !name.empty()) {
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

bool is_of_another_size(const RunSummary& summary) {
  return summary.dsk_image_size && *summary.dsk_image_size != DSK_IMAGE_BYTES;
}

bool names_nothing(ErrorNumber number) {
  return number == error::file_not_found || number == error::path_not_found ||
         number == error::bad_file_name;
}

// A name as the host reaches it: the directory that holds its last
// component, and that component (empty for a root).
struct SplitName {
  HostPath directory;
  std::string last;
};

SplitName split_name(FileSystem& files, std::string_view name) {
  const NamingRules rules = files.naming();
  SplitName split;
  HostPath& directory = split.directory;
  const bool drive =
      rules.drives && name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
  if (drive) {
    directory.start = std::string(name.substr(0, 3));
    name.remove_prefix(3);
  } else if (!name.empty() && (name.front() == '/' || name.front() == '\\')) {
    directory.start = std::string(1, rules.separator);
  } else {
    directory.start = files.current_directory(files.current_drive());
    directory.levels_up = 0;
  }
  std::vector<std::string> components;
  while (!name.empty()) {
    const std::size_t end = std::min(name.find_first_of("/\\"), name.size());
    if (end > 0) components.emplace_back(name.substr(0, end));
    name.remove_prefix(std::min(end + 1, name.size()));
  }
  if (!components.empty()) {
    split.last = std::move(components.back());
    components.pop_back();
  }
  directory.components = std::move(components);
  return split;
}

// The argument names an existing file or directory, as the host finds it
// (no aliases, no other case: a shell's expansion gives names as they are).
bool names_an_entry(FileSystem& files, std::string_view argument) {
  if (argument.empty()) return false;
  const SplitName split = split_name(files, argument);
  if (split.last.empty()) return true;  // a root
  return files.find_entry(split.directory, split.last).has_value();
}

// Why the tool itself refused, where the number alone does not say: the
// words that follow the number in place of a host's condition.
std::string_view refusal_reason(ErrorNumber number, const RunSummary& summary,
                                HostCondition keyboard_condition) {
  switch (summary.raw_image_refusal) {
    case RawImageRefusal::none: break;
    case RawImageRefusal::same_name:
    case RawImageRefusal::same_entry:
      return "the DSK image is named as a raw image, so the raw image would be the image itself";
    case RawImageRefusal::same_file:
      return "a link to the DSK image: the raw image would be the image itself";
    case RawImageRefusal::same_bytes:
      return "a file of the DSK image's size that begins with its first record: the raw image "
             "would be the image itself or a copy of it";
    case RawImageRefusal::alias_of_another:
      return "the raw image's name is this file's alias, and a file reached by its alias is "
             "never overwritten";
    // The host's own words say it: another program holds a lock on it.
    case RawImageRefusal::locked: break;
  }
  if (number == error::bad_record_number && summary.dsk_image_is_pipe)
    return "a pipe, which cannot be read in records";
  if (number == error::bad_file_mode && summary.dsk_image_is_keyboard)
    return host_condition_text(keyboard_condition);
  return {};
}

bool is_blank(char c) { return c == ' '; }

// The name with each run of blanks taken as one.
std::string blanks_as_one(std::string_view name) {
  std::string joined;
  for (const char c : name)
    if (!is_blank(c) || joined.empty() || !is_blank(joined.back())) joined += c;
  return joined;
}

// The entry of the tail's directory whose name, its runs of blanks taken as
// one, is the tail's last component: what the shell split at a run of blanks,
// which the tail joined with one. Empty when there is none.
std::string entry_with_blanks_taken_as_one(FileSystem& files, std::string_view tail) {
  const SplitName split = split_name(files, tail);
  if (split.last.empty()) return {};
  const std::optional<std::vector<std::string>> entries = files.list_directory(split.directory);
  if (!entries) return {};
  // Without regard to case, as the tool reads names.
  for (const std::string& entry : *entries)
    if (entry != split.last && equal_ignoring_ascii_case(blanks_as_one(entry), split.last))
      return entry;
  return {};
}

// The raw image's folder or medium takes no new file, or the file is not
// the user's to write: another folder would take it.
bool refused_for_its_place(HostCondition condition) {
  switch (condition) {
    case HostCondition::permission_denied:
    case HostCondition::not_permitted:
    case HostCondition::marked_read_only:
    case HostCondition::read_only_file_system:
    case HostCondition::write_protected: return true;
    default: return false;
  }
}

bool asks_for_help(std::string_view tail, const HostWords& words) {
  return tail.starts_with('-') || (words.slash_question_asks_help && tail.starts_with("/?"));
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

bool completed_with_a_warning(const RunSummary& summary) {
  return summary.conversion_completed &&
         (is_of_another_size(summary) || !summary.dropped_text.empty());
}

std::string_view size_line(const Run& run, char* room, std::size_t size) {
  const RunSummary& summary = run.summary;
  if (!summary.conversion_completed || !is_of_another_size(summary)) return {};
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

std::string_view dropped_text_line(const Run& run, char* room, std::size_t size) {
  const RunSummary& summary = run.summary;
  const std::vector<std::string>& dropped = summary.dropped_text;
  if (!summary.conversion_completed || dropped.empty()) return {};
  LineText line(room, size);
  line.add("vortalix: ");
  for (std::size_t i = 0; i < dropped.size(); ++i) {
    if (i > 0) line.add(i + 1 == dropped.size() ? " and " : ", ");
    line.add("\"");
    line.add_name(dropped[i]);
    line.add("\"");
  }
  line.add(dropped.size() == 1 ? " was" : " were");
  line.add(" not read: the tool takes one name, the DSK image, and a DOS name ends three ");
  line.add("characters after its dot");
  const std::string_view first = dropped.front();
  if (first.starts_with("-o") || first.starts_with("--output-directory")) {
    line.add("; ");
    line.add(run.platform.files.naming().drives ? "vortalix-convert-all.exe"
                                                : "vortalix-convert-all");
    line.add(" -o DIR writes the raw images into DIR");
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
    add_signal(line, stop_signal, run.platform.files.naming().words);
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
  std::string_view why =
      refusal_reason(failure.first, summary, run.platform.files.naming().words.keyboard);
  if (why.empty()) why = host_condition_text(failure.first_condition);
  if (failure.first == error::bad_file_name && summary.name_too_long) {
    line.add(": longer than the ");
    line.add_number(PATH_LIMIT);
    line.add(" characters that a DOS name may hold");
  } else if (!why.empty()) {
    line.add(": ");
    line.add(why);
  }
  line.add(")");
  add_what_the_raw_image_holds(line, summary, on_the_raw_image);
  return line.text();
}

std::string_view hint_line(Run& run, char* room, std::size_t size) {
  const FailureState& failure = run.failure;
  const RunSummary& summary = run.summary;
  FileSystem& files = run.platform.files;
  const HostWords words = files.naming().words;
  LineText line(room, size);
  line.add("vortalix: ");
  // Started alone in a window of its own, with no name: a double click.
  if (failure.first == error::none) {
    if (!summary.usage_shown || !run.platform.console.closes_with_the_tool() ||
        run.platform.session.stop_signal() != 0)
      return {};
    line.add("to convert a DSK image, drop it onto vortalix");
    line.add(words.program_suffix);
    line.add(", or several onto vortalix-convert-all");
    line.add(words.program_suffix);
    return line.text();
  }
  if (failure.first == error::stop_requested) return {};
  const bool on_the_input = summary.subject == Subject::input;
  const std::span<const char* const> arguments = run.platform.arguments;
  const bool joined = on_the_input && names_nothing(failure.first) && arguments.size() >= 2;
  if (joined && names_an_entry(files, arguments.front())) {
    line.add("the ");
    line.add_number(arguments.size());
    line.add(" arguments were joined into one name; vortalix-convert-all");
    line.add(words.program_suffix);
    line.add(" converts several images and folders");
    return line.text();
  }
  if (joined) {
    const std::string entry = entry_with_blanks_taken_as_one(files, summary.typed_tail);
    if (!entry.empty()) {
      line.add("the arguments were joined with one blank each; quote the name as it is: \"");
      line.add_name(
          summary.typed_tail.substr(0, file_part_start(summary.typed_tail, files.naming().drives)));
      line.add_name(entry);
      line.add("\"");
      return line.text();
    }
  }
  if (on_the_input && names_nothing(failure.first) && asks_for_help(summary.typed_tail, words)) {
    line.add("the tool takes no options, only the name of one DSK image (see ");
    line.add(words.manual);
    line.add(")");
    return line.text();
  }
  if (failure.first == error::bad_file_name && summary.name_too_long) {
    const std::string_view tail = summary.typed_tail;
    line.add("run the tool in the image's folder, with the file's name alone (vortalix");
    line.add(words.program_suffix);
    line.add(" ");
    line.add_name(tail.substr(file_part_start(tail, files.naming().drives)));
    line.add(")");
    return line.text();
  }
  if (!on_the_input && summary.raw_image_refusal == RawImageRefusal::none &&
      refused_for_its_place(failure.first_condition)) {
    line.add("vortalix-convert-all");
    line.add(words.program_suffix);
    line.add(" -o DIR writes the raw image into the folder DIR instead");
    return line.text();
  }
  return {};
}

void tell_on_standard_error(Run& run) {
  // Within what one write to a pipe takes whole.
  std::array<char, 4000> room;
  ConsoleDevice& console = run.platform.console;
  // A failure's line, or a stop's, and its hint; else what a conversion
  // that completed left undone.
  if (const std::string_view line =
          error_line(run, run.platform.session.stop_signal(), room.data(), room.size());
      !line.empty()) {
    console.write_error_line(line);
    if (const std::string_view hint = hint_line(run, room.data(), room.size()); !hint.empty())
      console.write_error_line(hint);
    return;
  }
  if (const std::string_view line = size_line(run, room.data(), room.size()); !line.empty())
    console.write_error_line(line);
  if (const std::string_view line = dropped_text_line(run, room.data(), room.size()); !line.empty())
    console.write_error_line(line);
  // After the usage line of a run in a window of its own: what to drop where.
  if (const std::string_view hint = hint_line(run, room.data(), room.size()); !hint.empty())
    console.write_error_line(hint);
}

}  // namespace vortalix
