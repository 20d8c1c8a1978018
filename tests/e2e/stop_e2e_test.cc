// SIGTERM at the moments a real host makes long: a standard output that
// takes nothing (a full pipe nobody reads), and the system calls of the
// opens and writes, which strace's fault injection hands the signal to as
// they are entered (the call is found by the file it names, -P, never by
// counting: a static build makes no loader's opens). The call then does its
// work, and the signal reaches the tool as it returns, as one that came
// while the call was under way would. A stop before the output open leaves
// an existing raw image exactly as it was and creates none; after it, the
// raw image holds every record read.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/file_checks.h"
#include "e2e/output_bytes.h"
#include "e2e/programs.h"
#include "e2e/tool_runner.h"
#include "e2e/traced_runs.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

using vortalix::testing::BANNER_BYTES;
using vortalix::testing::CONVERSION_BYTES;

// A guard against a run that never ends; a run that behaves ends within a
// second of the signal.
constexpr auto HANG_GUARD = std::chrono::seconds(60);

const std::string OLD_RAW_IMAGE = "an old raw image, to be kept\n";

// What a process is doing, from /proc: its state letter and the system
// call it is in.
struct ProcessNow {
  char state = '?';
  long call = -1;
};

ProcessNow process_now(pid_t pid) {
  ProcessNow now;
  const std::string base = "/proc/" + std::to_string(pid);
  std::ifstream stat(base + "/stat");
  std::string line;
  std::getline(stat, line);
  if (const std::size_t close = line.rfind(')');
      close != std::string::npos && close + 2 < line.size())
    now.state = line[close + 2];
  std::ifstream syscall(base + "/syscall");
  std::string first;
  if (!(syscall >> first) || first.find_first_not_of("0123456789") != std::string::npos)
    return now;  // "running", or gone
  now.call = std::stol(first);
  return now;
}

// Where the run is stopped: a system call on a file, the nth of its kind
// on that file.
struct SignalledCall {
  const char* file_name;  // as the tool is given it, in its directory
  const char* call;       // openat, newfstatat or write
  int nth;
};

struct StopCase {
  const char* name;
  SignalledCall call;
  bool raw_image_before;
  enum RawImageAfter { as_before, absent, holds_the_records_read } raw_image_after;
  std::string output;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopDuring : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopDuring, ASystemCallOfTheRun) {
  SKIP_UNDER_A_LAUNCHER("a trace of the tool's own process");
  if (!strace_installed())
    SKIP_FOR_A_MISSING_TOOL("strace is not installed: apt-get install strace");
  const StopCase& c = GetParam();
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  if (c.raw_image_before) write_file(dir / "GAME.720", OLD_RAW_IMAGE);

  const std::string injection =
      std::string("inject=") + c.call.call + ":signal=SIGTERM:when=" + std::to_string(c.call.nth);
  // The name as the tool is given it, and the absolute path: strace
  // resolves the first to the second only for a file that exists already.
  std::vector<std::string> command = {
      program_path("strace"), "-f", "-qq",    "-o", "/dev/null", "-P", c.call.file_name, "-P",
      dir / c.call.file_name, "-e", injection};
  const std::vector<std::string> tool = tool_command();
  command.insert(command.end(), tool.begin(), tool.end());
  command.push_back("GAME.DSK");
  ToolOptions options;
  options.working_directory = dir.path();
  options.before_exec = [] {
    // LeakSanitizer cannot work under ptrace.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
  };
  const ToolResult result = run_command(command, options);

  EXPECT_EQ(result.exit_status, 128 + SIGTERM) << result.errors;
  EXPECT_EQ(result.output, c.output);
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), image));
  switch (c.raw_image_after) {
    case StopCase::as_before: EXPECT_EQ(read_file(dir / "GAME.720"), OLD_RAW_IMAGE); break;
    case StopCase::absent: EXPECT_FALSE(file_exists(dir / "GAME.720")); break;
    case StopCase::holds_the_records_read: {
      // 24,999 bytes of the first record and 25,000 of each one after it.
      const std::string raw = read_file(dir / "GAME.720");
      EXPECT_EQ((raw.size() + 1) % 25000, 0u) << raw.size();
      EXPECT_TRUE(same_bytes(raw, disk_of(image).substr(0, raw.size())));
      break;
    }
  }
}

// The DSK image's first open is the existence check, its second the record
// open (read and write); the raw image's first open is the output open. A
// raw image that is not there yet is looked for first (its name's first
// stat), and created only after the output open has looked at the stop.
// Its 100th block write falls in the third record, whose piece the raw image
// then holds too, as the two percentages drawn before the next read say.
const StopCase STOP_CASES[] = {
    {"TheExistenceCheck", {"GAME.DSK", "openat", 1}, true, StopCase::as_before, BANNER_BYTES},
    {"TheExistenceCheckWithNoRawImage",
     {"GAME.DSK", "openat", 1},
     false,
     StopCase::absent,
     BANNER_BYTES},
    {"TheRecordOpen", {"GAME.DSK", "openat", 2}, true, StopCase::as_before, BANNER_BYTES},
    {"TheOutputOpen", {"GAME.720", "openat", 1}, true, StopCase::as_before, BANNER_BYTES},
    {"TheOutputOpenWithNoRawImage",
     {"GAME.720", "newfstatat", 1},
     false,
     StopCase::absent,
     BANNER_BYTES},
    {"AWriteOfTheRawImage",
     {"GAME.720", "write", 100},
     true,
     StopCase::holds_the_records_read,
     BANNER_BYTES + progress_through(" 10 %")},
};

INSTANTIATE_TEST_SUITE_P(Stop, StopDuring, ::testing::ValuesIn(STOP_CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A stop signal that the parent had set to be ignored (nohup's hang-up, a
// `trap '' TERM`) stays ignored for the whole run: sent as the record open
// returns, it ends nothing, and the conversion goes on to its end.
TEST(Stop, ASignalTheParentIgnoredStaysIgnored) {
  SKIP_UNDER_A_LAUNCHER("a trace of the tool's own process");
  if (!strace_installed())
    SKIP_FOR_A_MISSING_TOOL("strace is not installed: apt-get install strace");
  struct Case {
    const char* name;
    int signal;
    bool under_nohup;
  } const cases[] = {
      {"nohup, SIGHUP", SIGHUP, true},
      {"SIGTERM ignored", SIGTERM, false},
      {"SIGQUIT ignored", SIGQUIT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string image = patterned_dsk_image();
    write_file(dir / "GAME.DSK", image);
    std::vector<std::string> command;
    if (c.under_nohup) command.push_back("nohup");
    const std::string injection =
        std::string("inject=openat:signal=") + ::sigabbrev_np(c.signal) + ":when=2";
    // The name as the tool opens it, and the absolute path (see above).
    for (const std::string& word :
         {program_path("strace"), std::string("-f"), std::string("-qq"), std::string("-o"),
          std::string("/dev/null"), std::string("-P"), std::string("GAME.DSK"), std::string("-P"),
          dir / "GAME.DSK", std::string("-e"), injection})
      command.push_back(word);
    const std::vector<std::string> tool = tool_command();
    command.insert(command.end(), tool.begin(), tool.end());
    command.push_back("GAME.DSK");
    ToolOptions options;
    options.working_directory = dir.path();
    options.before_exec = [&c] {
      const char* asan = std::getenv("ASAN_OPTIONS");
      ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
      if (!c.under_nohup) ::signal(c.signal, SIG_IGN);
    };
    const ToolResult result = run_command(command, options);
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.output, CONVERSION_BYTES);
    EXPECT_TRUE(same_bytes(read_file(dir / "GAME.720"), disk_of(image)));
  }
}

// Standard error in the file or pipe of standard output (`> log 2>&1`,
// `2>&1 | less`): the line of the stop, after percentages that end
// mid-line, starts on a row of its own. Standard error elsewhere: standard
// output's bytes are the same as ever, and the line is alone.
TEST(Stop, WithStandardErrorInStandardOutputsFileTheLineStartsARowOfItsOwn) {
  SKIP_UNDER_A_LAUNCHER("a trace of the tool's own process");
  if (!strace_installed())
    SKIP_FOR_A_MISSING_TOOL("strace is not installed: apt-get install strace");
  enum class Errors { apart, into_the_pipe, into_the_file };
  // As standard error alone has it; the count is the same in every run.
  std::string line;
  for (Errors errors : {Errors::apart, Errors::into_the_pipe, Errors::into_the_file}) {
    SCOPED_TRACE(errors == Errors::into_the_pipe   ? "2>&1 into the pipe"
                 : errors == Errors::into_the_file ? "> log 2>&1"
                                                   : "standard error apart");
    TempDir dir;
    write_file(dir / "GAME.DSK", patterned_dsk_image());
    write_file(dir / "GAME.720", OLD_RAW_IMAGE);
    std::vector<std::string> command = {program_path("strace"),
                                        "-f",
                                        "-qq",
                                        "-o",
                                        "/dev/null",
                                        "-P",
                                        dir / "GAME.720",
                                        "-e",
                                        "inject=write:signal=SIGTERM:when=100"};
    const std::vector<std::string> tool = tool_command();
    command.insert(command.end(), tool.begin(), tool.end());
    command.push_back("GAME.DSK");
    const std::string log = dir / "log";
    ToolOptions options;
    options.working_directory = dir.path();
    options.before_exec = [errors, log] {
      const char* asan = std::getenv("ASAN_OPTIONS");
      ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
      if (errors == Errors::into_the_file) {
        const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0) ::_exit(126);
        ::dup2(file, STDOUT_FILENO);
        ::close(file);
      }
      if (errors != Errors::apart) ::dup2(STDOUT_FILENO, STDERR_FILENO);
    };
    const ToolResult result = run_command(command, options);
    ASSERT_EQ(result.exit_status, 128 + SIGTERM) << result.errors;
    const std::string output = BANNER_BYTES + progress_through(" 10 %");
    switch (errors) {
      case Errors::into_the_pipe: EXPECT_EQ(result.output, output + "\r\n" + line); break;
      case Errors::into_the_file:
        EXPECT_EQ(read_file(log), output + "\r\n" + line);
        EXPECT_EQ(result.output, "");
        break;
      case Errors::apart:
        EXPECT_EQ(result.output, output);
        line = result.errors;
        EXPECT_TRUE(
            line.starts_with("vortalix: GAME.720: stopped by SIGTERM; it holds the first ") &&
            line.ends_with(" bytes\n"))
            << line;
        break;
    }
  }
}

// Standard output a pipe that is full already and that nobody reads: the
// tool's first write waits, and SIGTERM ends the wait and the run. The stop
// comes before any open, so the raw image is left as it was, or not made.
TEST(Stop, WhileStandardOutputIsAFullPipeTheRunEnds) {
  SKIP_UNDER_A_LAUNCHER("the system calls of the tool's own process");
  for (bool raw_image_before : {true, false}) {
    SCOPED_TRACE(raw_image_before ? "an old raw image" : "no raw image");
    TempDir dir;
    const std::string image = patterned_dsk_image();
    write_file(dir / "GAME.DSK", image);
    if (raw_image_before) write_file(dir / "GAME.720", OLD_RAW_IMAGE);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // Filled without blocking, then handed on as an ordinary blocking pipe.
    ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, 'x');
    while (::write(ends[1], filler.data(), filler.size()) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(::fcntl(ends[1], F_SETFL, 0), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(ends[1], STDOUT_FILENO);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      std::vector<std::string> command = tool_command();
      command.push_back("GAME.DSK");
      exec_command(command);
    }
    ::close(ends[1]);
    // The tool waits on its standard output: in poll, or in write itself.
    const auto deadline = std::chrono::steady_clock::now() + HANG_GUARD;
    for (;;) {
      const ProcessNow now = process_now(child);
      bool waits = now.call == SYS_write || now.call == SYS_ppoll;
#ifdef SYS_poll
      waits = waits || now.call == SYS_poll;
#endif
      if (waits && now.state == 'S') break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the tool never waited";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(child, &status, WNOHANG) == child) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    ::close(ends[0]);
    ASSERT_TRUE(ended) << "SIGTERM did not end a run whose output was full";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), image));
    if (raw_image_before) {
      EXPECT_EQ(read_file(dir / "GAME.720"), OLD_RAW_IMAGE);
    } else {
      EXPECT_FALSE(file_exists(dir / "GAME.720"));
    }
  }
}

}  // namespace
}  // namespace vortalix::e2e
