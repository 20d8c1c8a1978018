// Runs of the built vortalix binary in temporary directories.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vortalix::e2e {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct ToolResult {
  int exit_status = -1;  // -1 when the tool did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  std::string output;    // standard output, byte for byte
  std::string errors;    // standard error
};

struct ToolOptions {
  std::string working_directory;
  // Runs in the child just before exec: limits, signals, user changes.
  std::function<void()> before_exec;
  std::string standard_input;  // fed through a pipe
};

// argv[0] is the binary; arguments follow as given.
ToolResult run_tool(const std::vector<std::string>& arguments, const ToolOptions& options);
ToolResult run_tool_in(const std::string& directory, const std::vector<std::string>& arguments);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// A DSK image whose disk byte i is (i * 7 + 3) mod 251, behind a leading 0x56.
std::string patterned_dsk_image(std::size_t size = 737281);
// The disk of a DSK image: bytes 1 to 737,280, zero-filled when short.
std::string disk_of(const std::string& dsk_image);

std::string tool_binary();
std::string source_dir();

}  // namespace vortalix::e2e
