// The screen: runs of the built binary with a pseudo-terminal as standard
// input and output, 80 columns by 24 rows, the byte stream read unchanged
// from the terminal's master side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tool_runner.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

using vortalix::testing::BANNER_BYTES;
using vortalix::testing::DONE_BYTES;
using vortalix::testing::USAGE_BYTES;

struct TerminalResult {
  int exit_status = -1;
  bool hung = false;   // still running at the guard's deadline, then killed
  std::string output;  // every byte the tool wrote to the terminal
};

struct TerminalOptions {
  std::string working_directory;
  std::map<std::string, std::string> environment;
  std::function<void()> before_exec;
};

// A guard against a tool that waits for a key forever; a run that finishes
// never comes near it.
constexpr auto HANG_GUARD = std::chrono::seconds(60);

TerminalResult run_on_terminal(const std::vector<std::string>& arguments,
                               const TerminalOptions& options) {
  winsize window{};
  window.ws_row = 24;
  window.ws_col = 80;
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &window);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    // No output processing: the master side sees the tool's own bytes.
    termios settings{};
    ::tcgetattr(STDIN_FILENO, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    if (::chdir(options.working_directory.c_str()) != 0) ::_exit(126);
    ::unsetenv("LC_CTYPE");
    ::unsetenv("LC_MESSAGES");
    for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (options.before_exec) options.before_exec();
    std::vector<std::string> copies = arguments;
    std::string binary = tool_binary();
    std::vector<char*> argv{binary.data()};
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }

  TerminalResult result;
  const auto deadline = std::chrono::steady_clock::now() + HANG_GUARD;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.hung = true;
      ::kill(child, SIGKILL);
      break;
    }
    pollfd ready{master, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO once the tool has closed the terminal
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(master);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

const std::map<std::string, std::string> UTF8_TERMINAL = {
    {"TERM", "xterm"}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
const std::map<std::string, std::string> BYTE_TERMINAL = {
    {"TERM", "xterm"}, {"LANG", "C"}, {"LC_ALL", "C"}};

// The banner as a terminal shows it: "ó" is 0xC3 0xB3 in UTF-8, a plain
// "o" in ASCII.
std::string banner_showing(const std::string& o_acute) {
  std::string banner = BANNER_BYTES;
  banner.replace(banner.find('\xA2'), 1, o_acute);
  return banner;
}
std::string utf8_banner() { return banner_showing("\xC3\xB3"); }
std::string ascii_banner() { return banner_showing("o"); }

// The percentages of pieces 2 to 29, each drawn over the last from column 1.
const std::vector<int> PERCENTAGES = {6,  10, 13, 16, 20, 23, 27, 30, 33, 37, 40, 44, 47, 50,
                                      54, 57, 61, 64, 67, 71, 74, 77, 81, 84, 88, 91, 94, 98};

std::string redraws_up_to(int last) {
  std::string stream;
  for (int percentage : PERCENTAGES) {
    if (percentage > last) break;
    stream += "\r " + std::to_string(percentage) + " %";
  }
  return stream;
}

const std::string FINAL_REDRAW = "\r 100 %\r\n";

// Large byte strings compared without printing them.
::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size()
         << " were expected; the first difference is at offset " << at;
}

TEST(Terminal, ConversionRedrawsTheProgressInPlace) {
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  TerminalResult result = run_on_terminal({"game.dsk"}, {dir.path(), UTF8_TERMINAL, {}});
  ASSERT_FALSE(result.hung);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, utf8_banner() + redraws_up_to(98) + FINAL_REDRAW + DONE_BYTES);
  EXPECT_TRUE(same_bytes(read_file(dir / "game.720"), disk_of(image)));
}

TEST(Terminal, InTheCLocaleTheBannerShowsTheLetterWithoutItsAccent) {
  TempDir dir;
  write_file(dir / "GAME.DSK", patterned_dsk_image());
  TerminalResult result = run_on_terminal({"GAME.DSK"}, {dir.path(), BYTE_TERMINAL, {}});
  ASSERT_FALSE(result.hung);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, ascii_banner() + redraws_up_to(98) + FINAL_REDRAW + DONE_BYTES);
}

TEST(Terminal, UsageLine) {
  TempDir dir;
  for (const auto& environment : {UTF8_TERMINAL, BYTE_TERMINAL}) {
    TerminalResult result = run_on_terminal({}, {dir.path(), environment, {}});
    ASSERT_FALSE(result.hung);
    EXPECT_EQ(result.exit_status, 0);
    const std::string banner = environment.at("LANG") == "C" ? ascii_banner() : utf8_banner();
    EXPECT_EQ(result.output, banner + USAGE_BYTES);
  }
}

// A failure the handler reports ends the run after its message: no key
// prompt, even with the terminal as standard input and output. A prompt
// would wait for a key that never comes.
TEST(Terminal, HandledFailureEndsWithoutAKeyPrompt) {
  TempDir dir;
  TerminalOptions options{dir.path(), UTF8_TERMINAL, {}};
  TerminalResult result = run_on_terminal({"game.dsk"}, options);
  ASSERT_FALSE(result.hung) << "the tool waited for a key";
  EXPECT_EQ(result.exit_status, 53);
  EXPECT_EQ(result.output, utf8_banner() + "Fichero no encontrado\r\n");
  EXPECT_FALSE(file_exists(dir / "game.dsk"));
  EXPECT_FALSE(file_exists(dir / "game.720"));
}

// The message stands on the progress row right behind the "%" of the last
// percentage drawn.
TEST(Terminal, FullDiskMessageFollowsThePercentage) {
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  TerminalOptions options{dir.path(), UTF8_TERMINAL, [] {
                            // Room for the blocks before the one that would
                            // go out during piece 18.
                            rlimit bytes{831 * 512, 831 * 512};
                            ::setrlimit(RLIMIT_FSIZE, &bytes);
                          }};
  TerminalResult result = run_on_terminal({"GAME.DSK"}, options);
  ASSERT_FALSE(result.hung);
  EXPECT_EQ(result.exit_status, 61);
  EXPECT_EQ(result.output,
            utf8_banner() + redraws_up_to(57) + "Espacio insuficiente en disco\r\n");
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.720"), disk_of(image).substr(0, 831 * 512)));
}

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What a command prints, and whether it succeeded.
bool run_command(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    if (output) output->append(buffer, got);
  return ::pclose(pipe) == 0;
}

// What the user sees: after the run the progress row holds only the final
// value, every earlier one drawn over.
TEST(Terminal, TmuxShowsOneProgressRow) {
  if (!run_command("command -v tmux >/dev/null 2>&1")) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  write_file(dir / "GAME.DSK", patterned_dsk_image());
  const std::string server = "vortalix-e2e-" + std::to_string(::getpid());
  const std::string tmux = "tmux -L " + server + " -f /dev/null";
  const std::string inside = "cd " + shell_quoted(dir.path()) +
                             " && LANG=C.UTF-8 LC_ALL=C.UTF-8 " + shell_quoted(tool_binary()) +
                             " GAME.DSK; tmux wait-for -S vortalix-done; sleep 60";
  ASSERT_TRUE(run_command(tmux + " new-session -d -s run -x 80 -y 24 " + shell_quoted(inside)));
  const bool finished = run_command("timeout 60 " + tmux + " wait-for vortalix-done");
  std::string screen;
  const bool captured = run_command(tmux + " capture-pane -p -t run", &screen);
  run_command(tmux + " kill-server");
  ASSERT_TRUE(finished);
  ASSERT_TRUE(captured);

  std::vector<std::string> rows;
  std::istringstream lines(screen);
  for (std::string row; std::getline(lines, row);) rows.push_back(row);
  ASSERT_GE(rows.size(), 8u);
  EXPECT_EQ(rows[1], "Vortalix v1.3");
  EXPECT_EQ(rows[4], "");
  EXPECT_EQ(rows[5], " 100 %");
  EXPECT_EQ(rows[6], "");
  EXPECT_EQ(rows[7], "Hecho =8-)");
  int progress_rows = 0;
  for (const std::string& row : rows) progress_rows += row.find('%') != std::string::npos;
  EXPECT_EQ(progress_rows, 1);
}

}  // namespace
}  // namespace vortalix::e2e
