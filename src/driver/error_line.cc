#include "driver/error_line.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "failure/condition_text.h"
#include "run/run.h"

namespace vortalix {

namespace {

// The line's text in room of the caller's; what does not fit is left out.
class LineText {
 public:
  LineText(char* room, std::size_t size) : room_(room), size_(size) {}

  void add(std::string_view text) {
    for (const char c : text) put(c);
  }
  // A name, its control characters shown as "^I" (a tab) and the like, so
  // that none acts on a terminal. One longer than anyone reads loses its
  // middle.
  void add_name(std::string_view name) {
    constexpr std::size_t SHOWN = 1024;
    if (name.size() > SHOWN) {
      add_name(name.substr(0, SHOWN / 2));
      add("...");
      add_name(name.substr(name.size() - SHOWN / 2));
      return;
    }
    for (const char c : name) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        put('^');
        put(static_cast<char>(byte ^ 0x40));
      } else {
        put(c);
      }
    }
  }
  void add_number(std::uint64_t number) {
    std::array<char, 20> digits{};
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (count > 0) put(digits[--count]);
  }
  void add_reason(ErrorNumber number) {
    std::array<char, 64> reason{};
    add(std::string_view(reason.data(), reason_text(number, reason)));
  }
  [[nodiscard]] std::string_view text() const { return {room_, length_}; }

 private:
  void put(char c) {
    if (length_ < size_) room_[length_++] = c;
  }
  char* room_;
  std::size_t size_;
  std::size_t length_ = 0;
};

std::string_view signal_name(int signal) {
  switch (signal) {
    case 1: return "SIGHUP";
    case 2: return "SIGINT";
    case 3: return "SIGQUIT";
    case 15: return "SIGTERM";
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

// The raw image's name: its directory part as the user typed it, or as the
// host spells it.
void add_raw_image(LineText& line, const RunSummary& summary, bool as_the_host_spells_it) {
  line.add_name(as_the_host_spells_it ? summary.host_directory : summary.typed_directory);
  line.add_name(summary.raw_file_name);
}

}  // namespace

std::size_t file_part_start(std::string_view name, bool drives) {
  const std::size_t separator = name.find_last_of("/\\");
  if (separator != std::string_view::npos) return separator + 1;
  return drives && name.size() >= 2 && name[1] == ':' ? 2 : 0;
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
      add_raw_image(line, summary, false);
      line.add(": ");
    }
    line.add("stopped by ");
    add_signal(line, stop_signal);
    if (summary.raw_image_opened) {
      line.add("; it holds the first ");
      line.add_number(summary.raw_image_bytes);
      line.add(" bytes");
    }
    return line.text();
  }
  if (failure.first != error::none) {
    if (summary.subject == Subject::raw_image) {
      add_raw_image(line, summary, false);
      line.add(": ");
    } else if (!summary.typed_tail.empty()) {
      line.add_name(summary.typed_tail);
      line.add(": ");
    }
    line.add_reason(failure.first);
    line.add(" (error ");
    line.add_number(failure.first);
    line.add(")");
    return line.text();
  }
  return {};
}

void tell_on_standard_error(Run& run) {
  // Within what one write to a pipe takes whole.
  std::array<char, 4000> room;
  const std::string_view line =
      error_line(run, run.platform.session.stop_signal(), room.data(), room.size());
  if (!line.empty()) run.platform.console.write_error_line(line);
}

}  // namespace vortalix
