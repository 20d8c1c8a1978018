// Real files for the runs: their bytes, and links that are removed before
// the temporary directory that holds them.
#pragma once

#include <string>

namespace vortalix::e2e {

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// An entry of any kind, a dangling link included.
bool file_exists(const std::string& path);
// What a symbolic link points at; empty when path is none.
std::string link_target(const std::string& path);

// A symbolic link that goes before the directory holding it: the temporary
// directory's clean-up would otherwise follow it to its target.
class Symlink {
 public:
  Symlink(const std::string& target, std::string path);
  ~Symlink();
  Symlink(const Symlink&) = delete;
  Symlink& operator=(const Symlink&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vortalix::e2e
