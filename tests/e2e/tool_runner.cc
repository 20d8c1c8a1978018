/*
 * Runs a program as a child process, feeds its standard input, collects both output streams and
 * reports how it ended. The run_tool functions put the launcher's words and the tool's path before
 * the arguments and pass the whole to run_command. That forks: the child goes on to exec_command,
 * while the parent reads through drain and only then waits for the exit. The choice of launcher
 * and tool is read from the environment at each call.
 */
#include "e2e/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vortalix::e2e {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::vector<std::string> launcher_words() {
  std::vector<std::string> words;
  std::istringstream blanks(environment("VORTALIX_LAUNCHER"));
  for (std::string word; blanks >> word;) words.push_back(word);
  return words;
}

// Standard output and standard error read to their ends while standard
// input is fed, so that no pipe fills up and stalls the child.
void drain(int out_fd, int err_fd, int in_fd, const std::string& input, ToolResult& result) {
  std::size_t input_sent = 0;
  // With nothing to send, the pipe is closed at once, so that a child reading standard input meets
  // its end instead of waiting.
  if (input.empty() && in_fd >= 0) {
    ::close(in_fd);
    in_fd = -1;
  }
  // Only the two outputs keep the loop going; input still unsent when both have ended is dropped.
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    nfds_t count = 0;
    if (out_fd >= 0) fds[count++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[count++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[count++] = {in_fd, POLLOUT, 0};
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      // A hang-up sets revents without POLLIN, so the read below still runs, gets 0 and closes the
      // stream.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        const ssize_t sent = ::write(in_fd, input.data() + input_sent, input.size() - input_sent);
        if (sent > 0) input_sent += static_cast<std::size_t>(sent);
        if (sent <= 0 || input_sent == input.size()) {
          ::close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buffer[65536];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (fds[i].fd == out_fd ? result.output : result.errors)
            .append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);
}

}  // namespace

std::string tool_binary() {
  const std::string chosen = environment("VORTALIX_TOOL");
  return chosen.empty() ? std::string(VORTALIX_BINARY) : chosen;
}

std::string source_dir() { return VORTALIX_SOURCE_DIR; }

std::vector<std::string> tool_command() {
  std::vector<std::string> command = launcher_words();
  command.push_back(tool_binary());
  return command;
}

std::optional<std::string> launcher_in_the_way() {
  // Counts words, not characters: a variable holding only blanks is no launcher.
  if (launcher_words().empty()) return std::nullopt;
  return "the tool runs under VORTALIX_LAUNCHER=\"" + environment("VORTALIX_LAUNCHER") + "\"";
}

bool all_tests_required() { return environment("VORTALIX_REQUIRE_ALL_TESTS") == "1"; }

void exec_command(const std::vector<std::string>& command) {
  std::vector<std::string> copies = command;
  std::vector<char*> argv;
  // These pointers lead into copies, which must stay unchanged until the exec.
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (!copies.empty()) ::execvp(argv[0], argv.data());
  ::_exit(127);
}

ToolResult run_command(const std::vector<std::string>& command, const ToolOptions& options) {
  int out[2], err[2], in[2];
  // dup2 clears close-on-exec on the three standard descriptors alone. Without the flag the
  // program would inherit the write end of its own standard input and never see that input end.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0)
      ::_exit(126);
    // Comes after the redirections and the chdir, so the hook can redirect again and relative
    // paths start in the working directory.
    if (options.before_exec) options.before_exec();
    exec_command(command);
  }
  ::close(out[1]);
  ::close(err[1]);
  ::close(in[0]);
  std::thread beside;
  if (options.while_running) beside = std::thread(options.while_running, child);
  ToolResult result;
  // Must precede waitpid: a child blocked on a full pipe would never exit.
  drain(out[0], err[0], in[1], options.standard_input, result);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (beside.joinable()) beside.join();
  // A program killed by SIGTERM gives signal 15 and leaves exit_status at -1; one that exits with
  // 143 itself gives exit_status 143 and signal 0.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

ToolResult run_tool(const std::vector<std::string>& arguments, const ToolOptions& options) {
  std::vector<std::string> command = tool_command();
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_command(command, options);
}

ToolResult run_tool_in(const std::string& directory, const std::vector<std::string>& arguments) {
  ToolOptions options;
  options.working_directory = directory;
  return run_tool(arguments, options);
}

}  // namespace vortalix::e2e
