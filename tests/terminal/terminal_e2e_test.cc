// The screen and the keyboard of real terminals. Byte-exact runs have a
// pseudo-terminal of 80 columns by 24 rows as standard input and output,
// the byte stream read unchanged from its master side. Runs as a person has
// them go through an interactive bash (dash and zsh too, where the shell
// matters) in a tmux pane: keys typed, signals sent, job control, and the
// terminal's settings (stty -g) at every prompt.
#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/file_checks.h"
#include "e2e/programs.h"
#include "e2e/tool_host.h"
#include "e2e/tool_runner.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

using vortalix::testing::BANNER_BYTES;
using vortalix::testing::DONE_BYTES;
using vortalix::testing::USAGE_BYTES;

// A guard against a tool that waits for a key forever, or a run that stops;
// a run that behaves never comes near it.
constexpr auto HANG_GUARD = std::chrono::seconds(60);

// ---------------------------------------------------------------------------
// Byte-exact runs on a pseudo-terminal.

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
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG", "LOCPATH"})
      ::unsetenv(name);
    for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (options.before_exec) options.before_exec();
    std::vector<std::string> command = tool_command();
    command.insert(command.end(), arguments.begin(), arguments.end());
    exec_command(command);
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

// The banner as a terminal shows it, with the terminal's "ó".
std::string banner_showing(const std::string& o_acute) {
  std::string banner = BANNER_BYTES;
  banner.replace(banner.find('\xA2'), 1, o_acute);
  return banner;
}
std::string utf8_banner() { return banner_showing("\xC3\xB3"); }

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

// Under Wine a pseudo-terminal is a console of the tool's own, which then
// waits for a key after its last line, and Wine writes its own cursor
// escape sequences to it: the screens of vortalix.exe are compared through
// tmux instead (windows_smoke.sh).
constexpr const char* WINE_ON_A_TERMINAL =
    "a pseudo-terminal is a console of its own, with Wine's own escape sequences";

TEST(Terminal, ConversionRedrawsTheProgressInPlace) {
  SKIP_UNDER_WINE(WINE_ON_A_TERMINAL);
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  TerminalResult result = run_on_terminal({"game.dsk"}, {dir.path(), UTF8_TERMINAL, {}});
  ASSERT_FALSE(result.hung);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, utf8_banner() + redraws_up_to(98) + FINAL_REDRAW + DONE_BYTES);
  EXPECT_TRUE(same_bytes(read_file(dir / "game.720"), disk_of(image)));
}

// A failure the handler reports ends the run after its message: no key
// prompt, even with the terminal as standard input and output. A prompt
// would wait for a key that never comes.
TEST(Terminal, HandledFailureEndsWithoutAKeyPrompt) {
  SKIP_UNDER_WINE(WINE_ON_A_TERMINAL);
  TempDir dir;
  TerminalOptions options{dir.path(), UTF8_TERMINAL, {}};
  TerminalResult result = run_on_terminal({"game.dsk"}, options);
  ASSERT_FALSE(result.hung) << "the tool waited for a key";
  EXPECT_EQ(result.exit_status, 53);
  // The English line on standard error, the same terminal, comes last.
  EXPECT_EQ(result.output,
            utf8_banner() + "Fichero no encontrado\r\n" +
                "vortalix: game.dsk: file not found (error 53: no such file or directory)\n");
  EXPECT_FALSE(file_exists(dir / "game.dsk"));
  EXPECT_FALSE(file_exists(dir / "game.720"));
}

// The message stands on the progress row right behind the "%" of the last
// percentage drawn.
TEST(Terminal, FullDiskMessageFollowsThePercentage) {
  SKIP_UNDER_WINE("a file-size limit kills Wine with SIGXFSZ");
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
            utf8_banner() + redraws_up_to(57) + "Espacio insuficiente en disco\r\n" +
                "vortalix: GAME.720: disk full (error 61: file too large); it holds the first "
                "425,472 bytes\n");
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.720"), disk_of(image).substr(0, 831 * 512)));
}

// Standard output that takes nothing for now (a full non-blocking pipe)
// is waited for: the text arrives whole once the reader reads.
TEST(TerminalConsole, AFullNonBlockingOutputIsWaitedForAndLosesNoText) {
  SKIP_UNDER_A_LAUNCHER("the system calls of the tool's own process");
  TempDir dir;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  const std::string filler(4096, 'x');
  std::size_t filled = 0;
  for (ssize_t put; (put = ::write(ends[1], filler.data(), filler.size())) > 0;)
    filled += static_cast<std::size_t>(put);
  ASSERT_EQ(errno, EAGAIN);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    exec_command(tool_command());
  }
  ::close(ends[1]);
  // The tool waits in poll, or (dropping the text) has already ended.
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + HANG_GUARD;
  for (;;) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::ifstream call("/proc/" + std::to_string(child) + "/syscall");
    long number = -1;
    call >> number;
#ifdef SYS_poll
    if (number == SYS_poll) break;
#endif
    if (number == SYS_ppoll) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the tool neither waited nor ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<std::size_t>(got));
  ::close(ends[0]);
  if (!ended) {
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_GE(output.size(), filled);
  EXPECT_EQ(output.substr(filled), BANNER_BYTES + USAGE_BYTES);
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

// Locales made for the tests with localedef, in a directory of their own
// (LOCPATH), once per test program. Empty when they cannot be made.
const std::string& generated_locales() {
  static TempDir directory;
  static const std::string path = [] {
    for (const char* charset : {"ISO-8859-1", "ISO-8859-15"}) {
      const std::string name = std::string("es_ES.") + charset;
      if (!run_command("localedef -i es_ES -f " + std::string(charset) + " " +
                       shell_quoted(directory / name) + " >/dev/null 2>&1"))
        return std::string();
    }
    return directory.path();
  }();
  return path;
}

// A fully static binary: its ELF program headers name no loader.
bool tool_is_fully_static() {
  std::ifstream binary(tool_binary(), std::ios::binary);
  Elf64_Ehdr header{};
  if (!binary.read(reinterpret_cast<char*>(&header), sizeof header) ||
      std::string_view(reinterpret_cast<const char*>(header.e_ident), SELFMAG) != ELFMAG ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return false;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr program{};
    binary.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
    if (!binary.read(reinterpret_cast<char*>(&program), sizeof program)) return false;
    if (program.p_type == PT_INTERP) return false;
  }
  return true;
}

// The character set of the locale decides how "ó" (code page 437 0xA2)
// reaches the terminal: UTF-8 by name even when that locale is not
// installed, another set through the C library, a plain "o" where the set
// has no such letter. A fully static binary goes by the locale's name alone,
// and has "ó" of the Latin sets in a table of its own.
TEST(Terminal, TheBannerInTheLocalesCharacterSet) {
  SKIP_UNDER_WINE(WINE_ON_A_TERMINAL);
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::string o_acute;
    bool generated_locale = false;
    std::optional<std::string> o_acute_of_a_static_binary = {};
  } const cases[] = {
      {"LANG=C", {{"LANG", "C"}}, "o"},
      {"no locale variables", {}, "o"},
      {"LANG=POSIX", {{"LANG", "POSIX"}}, "o"},
      {"a UTF-8 name that is not installed", {{"LANG", "xx_YY.UTF-8"}}, "\xC3\xB3"},
      {"a utf8 name that is not installed", {{"LANG", "es_ES.utf8"}}, "\xC3\xB3"},
      {"C.UTF-8", {{"LANG", "C.UTF-8"}}, "\xC3\xB3"},
      {"LC_ALL before LANG", {{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, "o"},
      {"LC_CTYPE before LANG", {{"LC_CTYPE", "xx_YY.utf8"}, {"LANG", "C"}}, "\xC3\xB3"},
      {"an ISO-8859-1 name that is not installed",
       {{"LANG", "xx_YY.ISO-8859-1"}},
       "o",
       false,
       "\xF3"},
      {"a KOI8-R name that is not installed", {{"LANG", "xx_YY.KOI8-R"}}, "o"},
      {"a generated ISO-8859-1 locale", {{"LANG", "es_ES.ISO-8859-1"}}, "\xF3", true},
      {"a generated ISO-8859-15 locale", {{"LC_ALL", "es_ES.ISO-8859-15"}}, "\xF3", true},
  };
  TempDir dir;
  const bool fully_static = tool_is_fully_static();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string o_acute =
        fully_static ? c.o_acute_of_a_static_binary.value_or(c.o_acute) : c.o_acute;
    std::map<std::string, std::string> environment = c.environment;
    environment["TERM"] = "xterm";
    if (c.generated_locale) {
      // See posix_console_test: a C library without conversion modules.
      if (std::getenv("VORTALIX_NO_CHARSET_CONVERSION") != nullptr) continue;
      if (generated_locales().empty()) {
        if (all_tests_required()) ADD_FAILURE() << "localedef could not make the test locales";
        continue;  // reported below
      }
      environment["LOCPATH"] = generated_locales();
    }
    TerminalResult result = run_on_terminal({}, {dir.path(), environment, {}});
    ASSERT_FALSE(result.hung);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, banner_showing(o_acute) + USAGE_BYTES);
  }
  if (generated_locales().empty())
    GTEST_SKIP() << "localedef (Debian's locales) cannot make es_ES.ISO-8859-1; "
                    "the generated locales were not tried";
}

// ---------------------------------------------------------------------------
// Runs as a person has them: an interactive bash in a tmux pane.

// One prompt of the shell: the status of the command before it and the
// terminal's settings as the shell had them.
struct Prompt {
  int status = -1;
  std::string settings;
};

// The interactive shell in the pane. Only bash notes its prompts (see
// prompts()); dash starts no fresh line of its own before its job lines.
// zsh reads no start-up files (no new-user wizard) and marks no unended
// line.
enum class Shell { bash, dash, zsh };

const char* program_of(Shell kind) {
  switch (kind) {
    case Shell::bash: return "bash";
    case Shell::dash: return "dash";
    case Shell::zsh: return "zsh";
  }
  return "";
}

class ShellOnTmux {
 public:
  explicit ShellOnTmux(const TempDir& dir, Shell kind = Shell::bash)
      : dir_(dir),
        tmux_(shell_quoted(program_path("tmux")) + " -S " + shell_quoted(socket_path()) +
              " -f /dev/null") {
    // Each prompt first writes down the status before it and the settings.
    write_file(dir / "shellrc",
               "PS1='$ '\nHISTFILE=/dev/null\n"
               "PROMPT_COMMAND='s=$?; echo \"$s $(stty -g)\" >> " +
                   dir / "prompts" + "'\n");
    const std::string start =
        kind == Shell::bash ? " && exec bash --noprofile --rcfile shellrc -i"
        : kind == Shell::dash
            ? " && PS1='$ ' exec " + shell_quoted(program_path("dash")) + " -i"
            : " && PS1='$ ' exec " + shell_quoted(program_path("zsh")) + " -f +o promptsp -i";
    const std::string shell = "cd " + shell_quoted(dir.path()) + start;
    started_ =
        // SHELL: tmux starts the command through it, and a build user's login
        // shell may be nologin.
        run_command("env -i PATH=" + shell_quoted(path_with_found_programs()) +
                    " HOME=" + shell_quoted(dir.path()) + " SHELL=/bin/sh TERM=xterm " + tmux_ +
                    " new-session -d -s run -x 80 -y 24 " + shell_quoted(shell));
  }
  ~ShellOnTmux() {
    run_command(tmux_ + " kill-server >/dev/null 2>&1");
    std::error_code ignored;
    if (!socket_dir_.empty()) std::filesystem::remove_all(socket_dir_, ignored);
  }
  ShellOnTmux(const ShellOnTmux&) = delete;

  bool started() const { return started_; }

  void type(const std::string& text) {
    run_command(tmux_ + " send-keys -t run -l " + shell_quoted(text));
  }
  void press(const std::string& key) { run_command(tmux_ + " send-keys -t run " + key); }
  // The key, then the text 20 ms later, timed by the tmux server itself: the
  // two reach the terminal in writes of their own, as a key's bytes may
  // when a line or a multiplexer splits them, well within the 50 ms that
  // the rest of a key is waited for.
  void press_then_type(const std::string& key, const std::string& text) {
    run_command(tmux_ + " send-keys -t run " + key +
                " \\; run-shell -d 0.02 \\; send-keys -t run -l " + shell_quoted(text));
  }
  void enter(const std::string& command) {
    type(command);
    press("Enter");
  }

  std::string screen() {
    std::string rows;
    run_command(tmux_ + " capture-pane -p -t run", &rows);
    return rows;
  }

  // The terminal's settings now, read from outside.
  std::string settings_now(const char* form = "-g") {
    std::string tty;
    run_command(tmux_ + " display-message -p -t run '#{pane_tty}'", &tty);
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    std::string settings;
    run_command("stty " + std::string(form) + " < " + shell_quoted(tty), &settings);
    return settings;
  }

  std::vector<Prompt> prompts() {
    std::vector<Prompt> all;
    std::ifstream file(dir_ / "prompts");
    for (Prompt prompt; file >> prompt.status >> prompt.settings;) all.push_back(prompt);
    return all;
  }

  pid_t tool_process() { return descendant("vortalix"); }

  // A process of that command among the shell's descendants, 0 while none.
  pid_t descendant(const std::string& wanted) {
    std::string pane;
    run_command(tmux_ + " display-message -p -t run '#{pane_pid}'", &pane);
    const pid_t shell = static_cast<pid_t>(std::atol(pane.c_str()));
    std::map<pid_t, pid_t> parents;
    std::vector<pid_t> tools;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const std::size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      const std::string command = line.substr(line.find('(') + 1, close - line.find('(') - 1);
      std::istringstream rest(line.substr(close + 2));
      char state;
      pid_t parent;
      rest >> state >> parent;
      const auto pid = static_cast<pid_t>(std::stol(name));
      parents[pid] = parent;
      if (command == wanted && pid != shell) tools.push_back(pid);
    }
    for (pid_t tool : tools)
      for (pid_t up = parents[tool]; up > 1; up = parents[up])
        if (up == shell) return tool;
    return 0;
  }

  // Waits for a state the run reaches; false past the guard.
  template <typename Condition>
  bool wait_until(Condition reached) {
    const auto deadline = std::chrono::steady_clock::now() + HANG_GUARD;
    while (!reached()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  // The server's socket, in the test's own folder, which goes with the test:
  // a socket's path holds at most 107 bytes, so where that folder lies
  // deeper, in a short folder of its own in /tmp.
  std::string socket_path() {
    const std::string in_the_test = dir_ / "tmux";
    if (in_the_test.size() < 100) return in_the_test;
    std::string pattern = "/tmp/vortalix-tmux-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return in_the_test;
    socket_dir_ = pattern;
    return socket_dir_ + "/tmux";
  }

  const TempDir& dir_;
  std::string socket_dir_;
  std::string tmux_;
  bool started_ = false;
};

// How the tool is started from the shell.
enum class Launch {
  plain,
  slowed,    // each record read takes 0.2 s
  long_run,  // each record read takes 0.5 s: time to go behind and come back
  fallback,  // the second record read fails and the file-size limit refuses
             // the block the end of the run writes out: the fallback report
};

enum class Step {
  wait_running,     // the progress shows a percentage
  wait_key_prompt,  // the fallback report asks for a key
  wait_stopped,     // the shell's prompt is back while the run is stopped by
                    // SIGTSTP, or by the signal the action names
  wait_prompt,      // the shell's next prompt, after a command typed at one
  // The tool itself has stopped in its SIGTSTP handler (which puts the
  // default action on for the stop): a SIGTSTP that came while a slowed read
  // held the tool has reached it, and a SIGCONT cannot cancel it unseen.
  wait_tool_stopped,
  wait_progress,     // the run draws a percentage higher than any on the screen
  wait_gone,         // the tool's process has ended
  wait_run_end,      // the shell has noted its prompt after the run
  wait_output_held,  // the tool waits for the terminal to take its text
  wait_screen,       // the screen shows the text
  echo_is_off,       // the run's settings are on the terminal now
  key_settings_on,   // the key prompt's settings are on the terminal now
  settings_as_before,
  // The terminal has the settings of the shell's line editor, as noted
  // before the run while the shell waited at its prompt.
  line_editor_settings,
  start_pager,      // the other program in the tool's pipeline (waiting on the
                    // fifo "pager") goes on, once the tool has opened the DSK image
  type,             // text typed
  press,            // a key by its tmux name
  press_then_type,  // a key by its tmux name, then more text apart from it
  kill,             // a signal sent to the tool's process
  kill_job,         // a signal sent to the job of the tool (its process group), as
                    // `kill -STOP %1` would: the shell sees the job stop
  command,          // a command line typed at the shell's prompt
};

struct Action {
  Step step;
  std::string text = {};
  int signal = 0;
  std::string then_text = {};  // press_then_type: the text after the key
};

struct Case {
  const char* name;
  std::string dsk_image = "GAME.DSK";
  Launch launch = Launch::plain;
  bool background = false;        // started with "&" and waited for
  bool started_behind = false;    // started with "&", the shell's prompt back at once
  bool parallel = false;          // eight runs at once in the same job, P1.DSK to P8.DSK
  std::string setup = {};         // a command line before the run
  std::string pipe_from = {};     // a command before the tool in its pipeline
  std::string pipe_to = {};       // the rest of a pipeline after the tool
  const char* program = nullptr;  // one it needs besides tmux
  std::string then = {};          // commands after the tool, before the settings are noted
  std::vector<Action> actions = {};
  int exit_status = 0;  // as the shell reports it
  std::vector<std::string> screen_shows = {};
  std::vector<std::string> screen_lacks = {};  // above the last prompt
  // The row of the shell's prompt after the run.
  std::string last_row = "$";
  // The prompt comes on the progress row, behind the percentage: a crash
  // writes nothing more.
  bool prompt_on_the_progress_row = false;
  // A stopped run leaves its progress row as it drew it: the row ends with
  // the percentage, whatever comes after it starts a row of its own.
  bool progress_row_ends_the_line = false;
  bool raw_image_ends_at_a_record = false;
  // Rows that show a percentage; 0: one, or two for a run that was stopped.
  int most_progress_rows = 0;
  // Settings that another program put on during the run, which `stty -a`
  // shows once the run has ended; the subshell then gives the shell its own
  // back.
  std::vector<std::string> kept_shows = {};
};

bool needs_strace(const Case& c) { return c.launch != Launch::plain; }

// The run goes in a subshell, which writes down the terminal's settings the
// moment the tool has ended, before the interactive shell can put its own
// back (bash does after a job that was stopped or killed). A run under
// strace starts held there, and strace attaches from outside the shell's
// job: job control then sees the subshell and the tool alone.
std::string command_line(const Case& c, const std::string& before) {
  // Ctrl-\ reaches the subshell too; caught there, it stays the tool's.
  std::string line = "(trap : QUIT; ";
  if (c.launch == Launch::fallback) line += "ulimit -f 24; ";
  // A sanitizer build's leak check cannot run under a tracer.
  if (needs_strace(c)) line += "read -r _ < go; export ASAN_OPTIONS=detect_leaks=0; ";
  const std::string run = "LANG=C.UTF-8 " + shell_quoted(tool_binary()) + " ";
  if (!c.pipe_from.empty()) line += c.pipe_from + " | ";
  line += c.parallel ? "for i in 1 2 3 4 5 6 7 8; do " + run + "P$i.DSK & done; wait"
                     : run + c.dsk_image;
  if (!c.pipe_to.empty()) line += " | " + c.pipe_to;
  line += "; s=$?; " + c.then;
  if (!c.kept_shows.empty()) line += "stty -a > kept; stty " + before + "; ";
  line += "stty -g > after; exit $s)";
  if (c.started_behind) return line + " &";
  return c.background ? line + " & wait $!" : line;
}

const char* injection(Launch launch) {
  switch (launch) {
    case Launch::slowed: return "inject=read:delay_enter=200000";
    case Launch::long_run: return "inject=read:delay_enter=500000";
    default: return "inject=read:error=EIO:when=2";
  }
}

// strace on the held subshell, then the subshell let go. Its record reads
// are slowed or refused as the case says.
class Strace {
 public:
  Strace(ShellOnTmux& shell, const TempDir& dir, Launch launch, const char* subshell = "bash") {
    pid_t held = 0;
    if (!shell.wait_until([&] { return (held = shell.descendant(subshell)) != 0; })) return;
    const std::string image = dir / "GAME.DSK";
    const std::string log = dir / "strace.log";
    const std::string pid = std::to_string(held);
    const std::string strace = program_path("strace");
    process_ = ::fork();
    if (process_ == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::execl(strace.c_str(), "strace", "-f", "-o", "/dev/null", "-P", image.c_str(), "-e",
              injection(launch), "-p", pid.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (process_ < 0) return;
    if (!shell.wait_until([&] { return read_file(log).find("attached") != std::string::npos; }))
      return;
    const int go = ::open((dir / "go").c_str(), O_WRONLY);
    attached_ = go >= 0 && ::write(go, "\n", 1) == 1;
    if (go >= 0) ::close(go);
  }
  ~Strace() {
    if (process_ <= 0) return;
    ::kill(process_, SIGTERM);
    while (::waitpid(process_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  Strace(const Strace&) = delete;
  bool attached() const { return attached_; }

 private:
  pid_t process_ = -1;
  bool attached_ = false;
};

Action wait_running() { return {Step::wait_running}; }
Action type(std::string text) { return {Step::type, std::move(text)}; }
Action press(std::string key) { return {Step::press, std::move(key)}; }
Action send(int signal) { return {Step::kill, {}, signal}; }
Action send_to_job(int signal) { return {Step::kill_job, {}, signal}; }

const std::vector<Case> CASES = {
    {.name = "NormalEnd", .screen_shows = {" 100 %", "Hecho =8-)"}},
    // Hidden keys, Enter included, are thrown away at the end of the run:
    // neither the next program nor the shell reads them.
    {.name = "KeysTypedDuringTheRunShowNothingAndAreThrownAway",
     .launch = Launch::slowed,
     .then = "if read -r -t 0; then read -r typed; echo \"typed ahead: $typed\"; fi; ",
     .actions = {wait_running(),
                 {Step::echo_is_off},
                 type("abc"),
                 press("C-c"),
                 type("def"),
                 press("Enter")},
     .screen_shows = {" 100 %", "Hecho =8-)"},
     .screen_lacks = {"^C", "abc"}},
    {.name = "Failure",
     .dsk_image = "MISSING.DSK",
     .exit_status = 53,
     .screen_shows = {"Fichero no encontrado"}},
    {.name = "FallbackReportTakesTheWholeOfAnArrowKey",
     .launch = Launch::fallback,
     .actions = {{Step::wait_key_prompt}, press("Up")},
     .exit_status = 57,
     .screen_shows = {"Disk full in line No line number", "Hit any key to return to system"},
     .screen_lacks = {"[A"}},
    // ESC in one read, "[A" in the next: the rest of the key is taken with
    // it, and nothing of it reaches the shell.
    {.name = "FallbackReportTakesAnArrowKeyWhoseBytesComeApart",
     .launch = Launch::fallback,
     .actions = {{Step::wait_key_prompt}, {Step::press_then_type, "Escape", 0, "[A"}},
     .exit_status = 57,
     .screen_shows = {"Disk full in line No line number", "Hit any key to return to system"},
     .screen_lacks = {"[A"}},
    {.name = "FallbackReportTakesCtrlCAsAKey",
     .launch = Launch::fallback,
     .actions = {{Step::wait_key_prompt}, press("C-c")},
     .exit_status = 57,
     .screen_lacks = {"^C"}},
    {.name = "FallbackReportTakesCtrlBackslashAsAKey",
     .launch = Launch::fallback,
     .actions = {{Step::wait_key_prompt}, press("'C-\\'")},
     .exit_status = 57,
     .screen_lacks = {"^\\", "Quit"}},
    {.name = "FallbackReportTakesCtrlZAsAKey",
     .launch = Launch::fallback,
     .actions = {{Step::wait_key_prompt}, press("C-z")},
     .exit_status = 57,
     .screen_lacks = {"Stopped"}},
    // The run ends for its failure already: the stop ends the wait, the
    // status stays the failure's.
    {.name = "SigtermAtTheKeyPromptEndsTheWait",
     .launch = Launch::fallback,
     .actions = {{Step::wait_key_prompt}, send(SIGTERM)},
     .exit_status = 57,
     .screen_lacks = {"Terminated"}},
    {.name = "SigtermWritesOutTheHalfFullBlock",
     .launch = Launch::slowed,
     .actions = {wait_running(), send(SIGTERM)},
     .exit_status = 128 + SIGTERM,
     .screen_shows = {"vortalix: GAME.720: stopped by SIGTERM; it holds the first "},
     .screen_lacks = {"Hecho", "Error", "Terminated"},
     .progress_row_ends_the_line = true,
     .raw_image_ends_at_a_record = true},
    {.name = "Sighup",
     .launch = Launch::slowed,
     .actions = {wait_running(), send(SIGHUP)},
     .exit_status = 128 + SIGHUP,
     .screen_shows = {"vortalix: GAME.720: stopped by SIGHUP; it holds the first "},
     .screen_lacks = {"Hecho", "Error", "Hangup"},
     .progress_row_ends_the_line = true,
     .raw_image_ends_at_a_record = true},
    {.name = "Sigquit",
     .launch = Launch::slowed,
     .actions = {wait_running(), send(SIGQUIT)},
     .exit_status = 128 + SIGQUIT,
     .screen_shows = {"vortalix: GAME.720: stopped by SIGQUIT; it holds the first "},
     .screen_lacks = {"Hecho", "Error", "Quit"},
     .progress_row_ends_the_line = true,
     .raw_image_ends_at_a_record = true},
    // Ctrl-S holds the terminal's output, and the run waits to draw its
    // percentage; SIGTERM ends the wait and the run. Its line end is not
    // written, since the terminal does not take it then.
    {.name = "SigtermWhileCtrlSHoldsTheOutput",
     .launch = Launch::slowed,
     .actions = {wait_running(),
                 press("C-s"),
                 {Step::wait_output_held},
                 send(SIGTERM),
                 {Step::wait_run_end},
                 press("C-q")},
     .exit_status = 128 + SIGTERM,
     .screen_lacks = {"Hecho", "Error", "Terminated"},
     .prompt_on_the_progress_row = true,
     .raw_image_ends_at_a_record = true},
    {.name = "CtrlBackslashDuringTheRun",
     .launch = Launch::slowed,
     .actions = {wait_running(), press("'C-\\'")},
     .exit_status = 128 + SIGQUIT,
     .screen_shows = {"vortalix: GAME.720: stopped by SIGQUIT; it holds the first "},
     .screen_lacks = {"Hecho", "^\\", "Quit"},
     .progress_row_ends_the_line = true,
     .raw_image_ends_at_a_record = true},
    {.name = "Sigsegv",
     .launch = Launch::slowed,
     .actions = {wait_running(), {Step::echo_is_off}, send(SIGSEGV)},
     .exit_status = 128 + SIGSEGV,
     .prompt_on_the_progress_row = true},
    {.name = "Sigbus",
     .launch = Launch::slowed,
     .actions = {wait_running(), {Step::echo_is_off}, send(SIGBUS)},
     .exit_status = 128 + SIGBUS,
     .prompt_on_the_progress_row = true},
    {.name = "Sigabrt",
     .launch = Launch::slowed,
     .actions = {wait_running(), {Step::echo_is_off}, send(SIGABRT)},
     .exit_status = 128 + SIGABRT,
     .prompt_on_the_progress_row = true},
    {.name = "CtrlZThenFg",
     .launch = Launch::slowed,
     .actions = {wait_running(),
                 press("C-z"),
                 {Step::wait_stopped},
                 {Step::command, "fg"},
                 wait_running(),
                 {Step::echo_is_off}},
     .screen_shows = {"Stopped", "Hecho =8-)"},
     .screen_lacks = {"^Z"}},
    // SIGTSTP from outside (at the prompt Ctrl-Z is a key), then fg: the
    // prompt's own settings come back, and one key still ends it.
    {.name = "SigtstpAtTheKeyPromptThenFg",
     .launch = Launch::fallback,
     .actions = {{Step::wait_key_prompt},
                 send_to_job(SIGTSTP),
                 {Step::wait_stopped},
                 {Step::command, "fg"},
                 {Step::key_settings_on},
                 press("x")},
     .exit_status = 57,
     .screen_shows = {"Stopped", "Hit any key to return to system"}},
    // Stopped from outside, then sent to the background: the shell's line
    // editor keeps its settings while it waits, the run never touches them.
    {.name = "SigstopThenBgLeavesTheShellsSettingsAlone",
     .launch = Launch::slowed,
     .actions = {wait_running(),
                 {Step::echo_is_off},
                 send_to_job(SIGSTOP),
                 {Step::wait_stopped, {}, SIGSTOP},
                 {Step::command, "bg"},
                 {Step::wait_prompt},
                 {Step::wait_progress},
                 {Step::line_editor_settings},
                 {Step::command, "wait %1"}},
     .screen_shows = {"Stopped", "Hecho =8-)"},
     // Behind, the run draws over whatever row the shell's cursor is on.
     .most_progress_rows = 3},
    // A pager in the pipeline, started while the tool runs: standard output
    // is not the terminal, which the tool then leaves alone; after q the
    // shell has its settings as before.
    {.name = "APagerInThePipelineKeepsItsOwnSettings",
     .launch = Launch::slowed,
     .pipe_to = "(read -r _ < pager; exec less)",
     .program = "less",
     .actions = {{Step::start_pager}, {Step::wait_gone}, {Step::wait_screen, "(END)"}, press("q")}},
    // Another program in the tool's job changes the terminal's settings
    // while the tool runs (standard output is the terminal here): the end
    // of the run leaves them as it made them.
    {.name = "SettingsAnotherProgramChangedAreLeftAsItMadeThem",
     .launch = Launch::slowed,
     .pipe_from = "{ read -r _ < pager; stty -icanon; }",
     .actions = {{Step::start_pager}},
     .screen_shows = {" 100 %", "Hecho =8-)"},
     .kept_shows = {" -icanon "}},
    // The same for a change of the control characters alone (a pager sets
    // VMIN and VTIME, and may move VINTR).
    {.name = "ControlCharactersAnotherProgramChangedAreLeftAsItMadeThem",
     .launch = Launch::slowed,
     .pipe_from = "{ read -r _ < pager; stty intr ^X min 5 time 3; }",
     .actions = {{Step::start_pager}},
     .screen_shows = {" 100 %", "Hecho =8-)"},
     .kept_shows = {"intr = ^X;", "min = 5; time = 3;"}},
    // Brought to the front again with fg after bg, which sends no SIGCONT
    // to a job that runs: the run takes the terminal at its next redraw,
    // and the keys typed then show nothing and reach no one.
    {.name = "CtrlZBgThenFgHidesTheKeysTyped",
     .launch = Launch::long_run,
     .then = "if read -r -t 0; then read -r typed; echo \"typed ahead: $typed\"; fi; ",
     .actions = {wait_running(),
                 press("C-z"),
                 {Step::wait_tool_stopped},
                 {Step::wait_stopped},
                 {Step::command, "bg"},
                 {Step::wait_prompt},
                 {Step::wait_progress},
                 {Step::command, "fg"},
                 {Step::echo_is_off},
                 type("hidden"),
                 press("Enter")},
     .screen_shows = {"Stopped", "Hecho =8-)"},
     .screen_lacks = {"hidden"},
     .most_progress_rows = 3},
    // Started behind with "&", then brought to the front: the same.
    {.name = "StartedBehindThenFgHidesTheKeysTyped",
     .launch = Launch::long_run,
     .started_behind = true,
     .then = "if read -r -t 0; then read -r typed; echo \"typed ahead: $typed\"; fi; ",
     .actions = {{Step::wait_prompt},
                 wait_running(),
                 {Step::command, "fg"},
                 {Step::echo_is_off},
                 type("hidden"),
                 press("Enter")},
     .screen_shows = {"Hecho =8-)"},
     .screen_lacks = {"hidden"},
     .most_progress_rows = 3},
    {.name = "BackgroundRunIsNeverStopped",
     .launch = Launch::slowed,
     .background = true,
     .setup = "stty tostop",
     .actions = {wait_running(), {Step::settings_as_before}},
     .screen_shows = {" 100 %", "Hecho =8-)"},
     .screen_lacks = {"Stopped"}},
    {.name = "BackgroundFallbackReportAsksForNoKey",
     .launch = Launch::fallback,
     .background = true,
     .setup = "stty tostop",
     .exit_status = 57,
     .screen_shows = {"Disk full in line No line number"},
     .screen_lacks = {"Hit any key", "Stopped"}},
    {.name = "ParallelRunsInOneJobGiveTheTerminalsOwnSettingsBack",
     .parallel = true,
     .setup = "for i in 1 2 3 4 5 6 7 8; do cp GAME.DSK P$i.DSK; done"},
    {.name = "TheTerminalNamedAsTheDskImageIsTheKeyboard",
     .dsk_image = "\"$(tty)\"",
     .exit_status = 54,
     .screen_shows = {"Error de archivo"}},
    {.name = "ALinkToTheTerminalNamedAsTheDskImageIsTheKeyboard",
     .dsk_image = "KEYS.DSK",
     .setup = "ln -s \"$(tty)\" KEYS.DSK",
     .exit_status = 54,
     .screen_shows = {"Error de archivo"}},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The highest percentage on the screen; -1 when none is.
int highest_percentage(const std::string& screen) {
  int highest = -1;
  for (std::size_t at = screen.find(" %"); at != std::string::npos;
       at = screen.find(" %", at + 1)) {
    std::size_t start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(screen[start - 1]))) --start;
    if (start < at) highest = std::max(highest, std::stoi(screen.substr(start, at - start)));
  }
  return highest;
}

// The process sleeps in poll or write: during a run, only a console write
// does, for its output to take more.
bool waits_to_write(pid_t process) {
  if (process == 0) return false;
  const std::string base = "/proc/" + std::to_string(process);
  std::ifstream stat(base + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'S')
    return false;
  std::ifstream call(base + "/syscall");
  long number = -1;
  call >> number;
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll || number == SYS_write;
}

// The process is stopped, and catches SIGTSTP no more: its handler has put
// the default action on to stop.
bool stopped_in_its_handler(pid_t process) {
  if (process == 0) return false;
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  bool stopped = false;
  unsigned long long caught = 1ULL << (SIGTSTP - 1);
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("State:")) stopped = line.find_first_of("Tt", 6) != std::string::npos;
    if (line.starts_with("SigCgt:")) caught = std::stoull(line.substr(7), nullptr, 16);
  }
  return stopped && (caught & (1ULL << (SIGTSTP - 1))) == 0;
}

// The process has the file open.
bool has_open(pid_t process, const std::string& path) {
  if (process == 0) return false;
  std::error_code error;
  const std::string fds = "/proc/" + std::to_string(process) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable) == path) return true;
  }
  return false;
}

class TerminalLife : public ::testing::TestWithParam<Case> {};

std::string last_prompt_row(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream lines(screen);
  for (std::string row; std::getline(lines, row);) rows.push_back(row);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  if (rows.empty()) return {};
  std::string last = rows.back();
  while (!last.empty() && last.back() == ' ') last.pop_back();
  return last;
}

TEST_P(TerminalLife, SettingsAsBeforeAndTheScreenAsItShould) {
  SKIP_UNDER_A_LAUNCHER("signals and job control of the tool's own process");
  const Case& c = GetParam();
  VORTALIX_REQUIRE_PROGRAM("tmux");
  if (needs_strace(c)) VORTALIX_REQUIRE_PROGRAM("strace");
  if (c.program != nullptr) VORTALIX_REQUIRE_PROGRAM(c.program);
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  ShellOnTmux shell(dir);
  ASSERT_TRUE(shell.started());
  std::size_t baseline = 0;  // the prompt whose settings hold throughout
  ASSERT_TRUE(shell.wait_until([&] { return shell.prompts().size() == 1; }));
  if (!c.setup.empty()) {
    shell.enter(c.setup);
    ASSERT_TRUE(shell.wait_until([&] { return shell.prompts().size() == 2; }));
    baseline = 1;
  }
  const std::string before = shell.prompts()[baseline].settings;
  ASSERT_EQ(::mkfifo((dir / "go").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "pager").c_str(), 0600), 0);
  // The line editor's settings, once it has put them on at the prompt.
  std::string line_editor;
  const bool needs_line_editor =
      std::any_of(c.actions.begin(), c.actions.end(),
                  [](const Action& a) { return a.step == Step::line_editor_settings; });
  if (needs_line_editor) {
    ASSERT_TRUE(shell.wait_until([&] {
      line_editor = shell.settings_now();
      return line_editor != before + "\n";
    })) << "the line editor never put its settings on";
  }
  shell.enter(command_line(c, before));
  std::optional<Strace> strace;
  if (needs_strace(c)) {
    strace.emplace(shell, dir, c.launch);
    ASSERT_TRUE(strace->attached()) << shell.screen();
  }

  std::size_t prompts_expected = baseline + 2;
  // A wait for the run to reach a state ends early when the run ended.
  const auto reaches = [&](auto state) {
    shell.wait_until([&] { return state() || shell.prompts().size() >= prompts_expected; });
    return state();
  };
  for (const Action& action : c.actions) {
    switch (action.step) {
      case Step::wait_running:
        ASSERT_TRUE(reaches([&] {
          return shell.tool_process() != 0 && shell.screen().find(" %") != std::string::npos;
        })) << shell.screen();
        break;
      case Step::wait_key_prompt:
        ASSERT_TRUE(reaches([&] {
          return shell.screen().find("Hit any key to return to system") != std::string::npos;
        })) << shell.screen();
        break;
      case Step::wait_stopped:
        ASSERT_TRUE(shell.wait_until([&] { return shell.prompts().size() == prompts_expected; }))
            << shell.screen();
        EXPECT_EQ(shell.prompts().back().status, 128 + (action.signal ? action.signal : SIGTSTP));
        ++prompts_expected;
        break;
      case Step::wait_tool_stopped:
        // The shell's prompt may come first (it sees its subshell stop).
        ASSERT_TRUE(shell.wait_until([&] { return stopped_in_its_handler(shell.tool_process()); }))
            << shell.screen();
        break;
      case Step::wait_prompt:
        ASSERT_TRUE(shell.wait_until([&] { return shell.prompts().size() == prompts_expected; }))
            << shell.screen();
        ++prompts_expected;
        break;
      case Step::wait_progress: {
        const int drawn = highest_percentage(shell.screen());
        ASSERT_TRUE(shell.wait_until([&] { return highest_percentage(shell.screen()) > drawn; }))
            << shell.screen();
        break;
      }
      case Step::wait_run_end:
        ASSERT_TRUE(shell.wait_until([&] { return shell.prompts().size() >= prompts_expected; }))
            << "the run did not end";
        break;
      case Step::wait_output_held:
        ASSERT_TRUE(reaches([&] { return waits_to_write(shell.tool_process()); }))
            << shell.screen();
        break;
      case Step::wait_gone:
        ASSERT_TRUE(shell.wait_until([&] { return shell.tool_process() == 0; }));
        break;
      case Step::wait_screen:
        ASSERT_TRUE(shell.wait_until([&] {
          return shell.screen().find(action.text) != std::string::npos;
        })) << shell.screen();
        break;
      case Step::key_settings_on:
        ASSERT_TRUE(reaches([&] {
          const std::string now = shell.settings_now("-a");
          return now.find("-icanon") != std::string::npos &&
                 now.find("-isig") != std::string::npos && now.find("-echo ") != std::string::npos;
        })) << shell.settings_now("-a");
        break;
      case Step::line_editor_settings:
        EXPECT_EQ(shell.settings_now(), line_editor) << "the shell's settings were changed";
        break;
      case Step::start_pager: {
        ASSERT_TRUE(reaches([&] { return has_open(shell.tool_process(), dir / "GAME.DSK"); }))
            << shell.screen();
        const int pager = ::open((dir / "pager").c_str(), O_WRONLY);
        ASSERT_GE(pager, 0);
        EXPECT_EQ(::write(pager, "\n", 1), 1);
        ::close(pager);
        break;
      }
      case Step::echo_is_off:
        ASSERT_TRUE(reaches([&] {
          const std::string now = shell.settings_now("-a");
          return now.find("-echo ") != std::string::npos &&
                 now.find("-echoctl") != std::string::npos;
        })) << shell.settings_now("-a")
            << shell.screen();
        break;
      case Step::settings_as_before: EXPECT_EQ(shell.settings_now(), before + "\n"); break;
      case Step::type: shell.type(action.text); break;
      case Step::press: shell.press(action.text); break;
      case Step::press_then_type: shell.press_then_type(action.text, action.then_text); break;
      case Step::kill: {
        const pid_t tool = shell.tool_process();
        ASSERT_NE(tool, 0);
        ASSERT_EQ(::kill(tool, action.signal), 0);
        break;
      }
      case Step::kill_job: {
        const pid_t tool = shell.tool_process();
        ASSERT_NE(tool, 0);
        const pid_t job = ::getpgid(tool);
        ASSERT_GT(job, 0);
        ASSERT_EQ(::kill(-job, action.signal), 0);
        break;
      }
      case Step::command: shell.enter(action.text); break;
    }
  }

  ASSERT_TRUE(shell.wait_until([&] { return shell.prompts().size() >= prompts_expected; }))
      << "the run did not end:\n"
      << shell.screen();
  const std::vector<Prompt> prompts = shell.prompts();
  EXPECT_EQ(prompts.size(), prompts_expected);
  EXPECT_EQ(prompts.back().status, c.exit_status);
  EXPECT_EQ(read_file(dir / "after"), before + "\n") << "the settings as the run left them";
  for (std::size_t i = baseline; i < prompts.size(); ++i)
    EXPECT_EQ(prompts[i].settings, before) << "the settings at prompt " << i;

  // The shell's prompt is on the screen too: the prompts are noted before it
  // is written (and while Ctrl-S holds the output, it waits for Ctrl-Q).
  shell.wait_until([&] { return last_prompt_row(shell.screen()).ends_with("$"); });
  const std::string screen = shell.screen();
  const std::string last_row = last_prompt_row(screen);
  const std::string above = screen.substr(0, screen.rfind(last_row));
  for (const std::string& text : c.screen_shows)
    EXPECT_NE(screen.find(text), std::string::npos) << text << " is not on\n" << screen;
  for (const std::string& text : c.screen_lacks)
    EXPECT_EQ(above.find(text), std::string::npos) << text << " is on\n" << screen;
  if (c.prompt_on_the_progress_row) {
    EXPECT_TRUE(last_row.ends_with(" %$")) << screen;
  } else {
    EXPECT_EQ(last_row, c.last_row) << screen;
  }
  if (c.progress_row_ends_the_line) {
    bool found = false;
    std::istringstream lines(screen);
    for (std::string row; std::getline(lines, row);) {
      while (!row.empty() && row.back() == ' ') row.pop_back();
      found = found || (row.ends_with(" %") && row.size() <= 6);
    }
    EXPECT_TRUE(found) << "no row ends with the percentage:\n" << screen;
  }
  // Each percentage is drawn over the last: one progress row at most, or
  // one more once the shell has written its lines while the run was stopped
  // (parallel runs share the screen).
  int progress_rows = 0;
  std::istringstream rows(screen);
  for (std::string row; std::getline(rows, row);)
    progress_rows += row.find(" %") != std::string::npos;
  const bool stopped = std::any_of(c.actions.begin(), c.actions.end(),
                                   [](const Action& a) { return a.step == Step::wait_stopped; });
  if (!c.parallel) {
    const int most = c.most_progress_rows != 0 ? c.most_progress_rows : stopped ? 2 : 1;
    EXPECT_LE(progress_rows, most) << screen;
  }

  for (const std::string& kept : c.kept_shows)
    EXPECT_NE(read_file(dir / "kept").find(kept), std::string::npos) << read_file(dir / "kept");

  if (c.raw_image_ends_at_a_record) {
    // Every record read before the signal, the half-full block included:
    // 24,999 bytes of the first record and 25,000 of each one after it.
    const std::string raw = read_file(dir / "GAME.720");
    EXPECT_GT(raw.size(), 0u);
    EXPECT_EQ((raw.size() + 1) % 25000, 0u) << raw.size();
    EXPECT_TRUE(same_bytes(raw, disk_of(image).substr(0, raw.size())));
  }
}

// dash writes its line about the stopped job where the cursor is: Ctrl-Z
// moves the run to a fresh line first, so the progress row keeps its
// percentage and the job's line stands on a row of its own.
TEST(TerminalUnderDash, CtrlZLeavesTheProgressRowBeforeTheRunStops) {
  SKIP_UNDER_A_LAUNCHER("signals and job control of the tool's own process");
  VORTALIX_REQUIRE_PROGRAM("tmux");
  VORTALIX_REQUIRE_PROGRAM("dash");
  VORTALIX_REQUIRE_PROGRAM("strace");
  TempDir dir;
  write_file(dir / "GAME.DSK", patterned_dsk_image());
  ASSERT_EQ(::mkfifo((dir / "go").c_str(), 0600), 0);
  ShellOnTmux shell(dir, Shell::dash);
  ASSERT_TRUE(shell.started());
  ASSERT_TRUE(shell.wait_until([&] { return last_prompt_row(shell.screen()) == "$"; }));
  // The tool is the job itself: dash tells of the stop once the tool has
  // stopped, after its handler.
  shell.enter("(read -r _ < go; export ASAN_OPTIONS=detect_leaks=0 LANG=C.UTF-8; exec " +
              shell_quoted(tool_binary()) + " GAME.DSK)");
  Strace strace(shell, dir, Launch::slowed, "dash");
  ASSERT_TRUE(strace.attached()) << shell.screen();
  ASSERT_TRUE(shell.wait_until([&] {
    return shell.tool_process() != 0 && highest_percentage(shell.screen()) > 0;
  })) << shell.screen();
  shell.press("C-z");
  ASSERT_TRUE(shell.wait_until([&] {
    return stopped_in_its_handler(shell.tool_process()) &&
           shell.screen().find("Stopped") != std::string::npos &&
           last_prompt_row(shell.screen()) == "$";
  })) << shell.screen();
  const std::string stopped = shell.screen();
  bool progress_row_ends_with_the_percentage = false;
  std::istringstream rows(stopped);
  for (std::string row; std::getline(rows, row);) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    if (row.find("Stopped") != std::string::npos) {
      EXPECT_EQ(row.find(" %"), std::string::npos) << stopped;
    }
    progress_row_ends_with_the_percentage =
        progress_row_ends_with_the_percentage || (row.ends_with(" %") && row.size() <= 6);
  }
  EXPECT_TRUE(progress_row_ends_with_the_percentage) << stopped;
  shell.enter("fg");
  EXPECT_TRUE(shell.wait_until([&] {
    return shell.screen().find("Hecho =8-)") != std::string::npos;
  })) << shell.screen();
}

// Keys typed unseen during a run, Enter included, then Ctrl-Z: the stop
// throws them away before it gives the terminal back, so that none reaches
// the shell as a blind command, whichever shell it is. The settings that
// commands get afterwards are those they got before the run.
class TerminalStopUnder : public ::testing::TestWithParam<Shell> {};

TEST_P(TerminalStopUnder, CtrlZThrowsAwayTheKeysTypedDuringTheRun) {
  SKIP_UNDER_A_LAUNCHER("signals and job control of the tool's own process");
  const char* program = program_of(GetParam());
  VORTALIX_REQUIRE_PROGRAM("tmux");
  VORTALIX_REQUIRE_PROGRAM("strace");
  VORTALIX_REQUIRE_PROGRAM(program);
  TempDir dir;
  write_file(dir / "GAME.DSK", patterned_dsk_image());
  ASSERT_EQ(::mkfifo((dir / "go").c_str(), 0600), 0);
  ShellOnTmux shell(dir, GetParam());
  ASSERT_TRUE(shell.started());
  // A command's file, whole once it is there.
  const auto noted = [&](const std::string& name) {
    shell.enter("stty -a > noting; mv noting " + name);
    return shell.wait_until([&] { return file_exists(dir / name); });
  };
  ASSERT_TRUE(shell.wait_until([&] { return last_prompt_row(shell.screen()) == "$"; }))
      << shell.screen();
  ASSERT_TRUE(noted("before")) << shell.screen();
  shell.enter("(read -r _ < go; export ASAN_OPTIONS=detect_leaks=0 LANG=C.UTF-8; exec " +
              shell_quoted(tool_binary()) + " GAME.DSK)");
  Strace strace(shell, dir, Launch::slowed, program);
  ASSERT_TRUE(strace.attached()) << shell.screen();
  ASSERT_TRUE(shell.wait_until([&] {
    return shell.tool_process() != 0 && highest_percentage(shell.screen()) > 0 &&
           shell.settings_now("-a").find("-echo ") != std::string::npos;
  })) << shell.screen();
  shell.type("touch TYPEDX");
  shell.press("Enter");
  shell.press("C-z");
  ASSERT_TRUE(shell.wait_until([&] {
    return stopped_in_its_handler(shell.tool_process()) &&
           last_prompt_row(shell.screen()).starts_with("$");
  })) << shell.screen();
  // The shell reads its input in order: what it had been left, it has run
  // by the time the command typed now has.
  ASSERT_TRUE(noted("after")) << shell.screen();
  EXPECT_FALSE(file_exists(dir / "TYPEDX")) << shell.screen();
  EXPECT_EQ(shell.screen().find("TYPEDX"), std::string::npos) << shell.screen();
  EXPECT_EQ(read_file(dir / "after"), read_file(dir / "before"));
  shell.enter("fg");
  EXPECT_TRUE(shell.wait_until([&] {
    return shell.screen().find("Hecho =8-)") != std::string::npos;
  })) << shell.screen();
}

INSTANTIATE_TEST_SUITE_P(Shells, TerminalStopUnder,
                         ::testing::Values(Shell::bash, Shell::dash, Shell::zsh),
                         [](const auto& instance) {
                           return std::string(program_of(instance.param));
                         });

// A run whose output goes to a file leaves the terminal alone: keys typed
// before it started are still there for the next program that reads them.
TEST(TerminalOutputRedirected, KeysTypedBeforeTheRunAreLeftForTheNextReader) {
  SKIP_UNDER_A_LAUNCHER("the terminal of the tool's own process");
  VORTALIX_REQUIRE_PROGRAM("tmux");
  TempDir dir;
  write_file(dir / "GAME.DSK", patterned_dsk_image());
  ASSERT_EQ(::mkfifo((dir / "go").c_str(), 0600), 0);
  ShellOnTmux shell(dir);
  ASSERT_TRUE(shell.started());
  ASSERT_TRUE(shell.wait_until([&] { return shell.prompts().size() == 1; }));
  const std::string commands_get = shell.prompts()[0].settings + "\n";
  shell.enter("(read -r _ < go; LANG=C.UTF-8 " + shell_quoted(tool_binary()) +
              " GAME.DSK > log; if read -r -t 0; then read -r typed; "
              "echo \"typed ahead: $typed\"; fi)");
  // The subshell waits, and the terminal has the settings commands get.
  ASSERT_TRUE(shell.wait_until([&] {
    return shell.descendant("bash") != 0 && shell.settings_now() == commands_get;
  })) << shell.screen();
  shell.enter("kept");
  ASSERT_TRUE(shell.wait_until([&] { return last_prompt_row(shell.screen()) == "kept"; }))
      << shell.screen();
  const int go = ::open((dir / "go").c_str(), O_WRONLY);
  ASSERT_GE(go, 0);
  EXPECT_EQ(::write(go, "\n", 1), 1);
  ::close(go);
  ASSERT_TRUE(shell.wait_until([&] { return shell.prompts().size() == 2; })) << shell.screen();
  EXPECT_EQ(shell.prompts().back().status, 0);
  EXPECT_NE(shell.screen().find("typed ahead: kept"), std::string::npos) << shell.screen();
  EXPECT_EQ(read_file(dir / "log"), vortalix::testing::CONVERSION_BYTES);
}

// Stopped with Ctrl-Z and brought back, a run whose output goes to a file
// writes nothing of its own into it: the fresh line is for the terminal.
TEST(TerminalOutputRedirected, CtrlZThenFgWritesNothingMoreToTheOutput) {
  SKIP_UNDER_A_LAUNCHER("signals and job control of the tool's own process");
  VORTALIX_REQUIRE_PROGRAM("tmux");
  VORTALIX_REQUIRE_PROGRAM("strace");
  TempDir dir;
  write_file(dir / "GAME.DSK", patterned_dsk_image());
  ASSERT_EQ(::mkfifo((dir / "go").c_str(), 0600), 0);
  ShellOnTmux shell(dir);
  ASSERT_TRUE(shell.started());
  ASSERT_TRUE(shell.wait_until([&] { return shell.prompts().size() == 1; }));
  shell.enter("(read -r _ < go; export ASAN_OPTIONS=detect_leaks=0 LANG=C.UTF-8; exec " +
              shell_quoted(tool_binary()) + " GAME.DSK > log)");
  Strace strace(shell, dir, Launch::slowed);
  ASSERT_TRUE(strace.attached()) << shell.screen();
  ASSERT_TRUE(shell.wait_until([&] {
    return shell.tool_process() != 0 && read_file(dir / "log").find(" %") != std::string::npos;
  })) << shell.screen();
  shell.press("C-z");
  ASSERT_TRUE(shell.wait_until([&] { return shell.prompts().size() == 2; })) << shell.screen();
  EXPECT_EQ(shell.prompts().back().status, 128 + SIGTSTP);
  shell.enter("fg");
  ASSERT_TRUE(shell.wait_until([&] { return shell.prompts().size() == 3; })) << shell.screen();
  EXPECT_EQ(shell.prompts().back().status, 0);
  EXPECT_EQ(read_file(dir / "log"), vortalix::testing::CONVERSION_BYTES);
}

// Another program in the tool's job turns echo back on during the run: the
// run, in front all along, leaves the terminal as that program made it at
// its next redraws too.
TEST(TerminalSettings, EchoAnotherProgramPutBackDuringTheRunStaysOn) {
  SKIP_UNDER_A_LAUNCHER("the terminal of the tool's own process");
  VORTALIX_REQUIRE_PROGRAM("tmux");
  VORTALIX_REQUIRE_PROGRAM("strace");
  TempDir dir;
  write_file(dir / "GAME.DSK", patterned_dsk_image());
  ASSERT_EQ(::mkfifo((dir / "go").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "pager").c_str(), 0600), 0);
  ShellOnTmux shell(dir);
  ASSERT_TRUE(shell.started());
  ASSERT_TRUE(shell.wait_until([&] { return shell.prompts().size() == 1; }));
  shell.enter(
      "(read -r _ < go; export ASAN_OPTIONS=detect_leaks=0 LANG=C.UTF-8; "
      "{ read -r _ < pager; stty echo; } | " +
      shell_quoted(tool_binary()) + " GAME.DSK)");
  Strace strace(shell, dir, Launch::slowed);
  ASSERT_TRUE(strace.attached()) << shell.screen();
  const auto echo_on = [&] { return shell.settings_now("-a").find(" echo ") != std::string::npos; };
  ASSERT_TRUE(shell.wait_until([&] {
    return shell.tool_process() != 0 && highest_percentage(shell.screen()) > 0 && !echo_on();
  })) << shell.screen();
  const int pager = ::open((dir / "pager").c_str(), O_WRONLY);
  ASSERT_GE(pager, 0);
  EXPECT_EQ(::write(pager, "\n", 1), 1);
  ::close(pager);
  ASSERT_TRUE(shell.wait_until(echo_on)) << shell.settings_now("-a");
  const int drawn = highest_percentage(shell.screen());
  ASSERT_TRUE(shell.wait_until([&] { return highest_percentage(shell.screen()) > drawn + 3; }))
      << shell.screen();
  EXPECT_TRUE(echo_on()) << shell.settings_now("-a");
  ASSERT_TRUE(shell.wait_until([&] { return shell.prompts().size() == 2; })) << shell.screen();
  EXPECT_EQ(shell.prompts().back().status, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalLife, ::testing::ValuesIn(CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace vortalix::e2e
