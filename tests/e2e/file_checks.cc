/*
 * Turns a directory tree into a map from relative path to a one-string description. Two states of
 * a tree then compare as plain strings. Tests take a snapshot before a run and one after, and
 * same_tree reports the first difference, with detail from same_bytes.
 */
#include "e2e/file_checks.h"

#include <filesystem>

#include "e2e/files.h"

namespace vortalix::e2e {

namespace fs = std::filesystem;

::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // When one string is a prefix of the other, this ends at the shorter length: 3 for "abc" against
  // "abcd".
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size()
         << " were expected; the first difference is at offset " << at;
}

Snapshot snapshot(const std::string& root) {
  Snapshot entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      entries[name] = "link -> " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      entries[name] = "directory";
    } else if (fs::is_fifo(status)) {
      // Only named, since opening a fifo to read could block until a writer came.
      entries[name] = "fifo";
    } else {
      const auto mode = static_cast<unsigned>(status.permissions());
      entries[name] = "file " + std::to_string(mode) + " " + read_file(entry.path().string());
    }
  }
  return entries;
}

::testing::AssertionResult same_tree(const Snapshot& actual, const Snapshot& expected) {
  for (const auto& [name, content] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) return ::testing::AssertionFailure() << name << " is gone";
    if (found->second != content) {
      // Offsets count from the start of the description: mode 0644 prints as 420, so such a file's
      // own bytes begin at 9.
      const auto differs = same_bytes(found->second, content);
      return ::testing::AssertionFailure() << name << " changed: " << differs.message();
    }
  }
  // The first pass cannot see names that expected lacks.
  for (const auto& [name, content] : actual)
    if (expected.count(name) == 0) return ::testing::AssertionFailure() << name << " was added";
  return ::testing::AssertionSuccess();
}

std::vector<std::string> names_in(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& [name, content] : snapshot(root)) names.push_back(name);
  return names;
}

}  // namespace vortalix::e2e
