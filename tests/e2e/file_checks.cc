#include "e2e/file_checks.h"

#include <filesystem>

#include "e2e/tool_runner.h"

namespace vortalix::e2e {

namespace fs = std::filesystem;

::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected; the first difference is at offset "
                                       << at;
}

Snapshot snapshot(const std::string& root) {
  Snapshot entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      entries[name] = "link -> " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      entries[name] = "directory";
    } else {
      const auto mode = static_cast<unsigned>(status.permissions());
      entries[name] = "file " + std::to_string(mode) + " " + read_file(entry.path().string());
    }
  }
  return entries;
}

std::vector<std::string> names_in(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& [name, content] : snapshot(root)) names.push_back(name);
  return names;
}

}  // namespace vortalix::e2e
