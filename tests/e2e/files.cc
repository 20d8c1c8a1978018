/*
 * Moves whole files as raw bytes and handles links, mostly without reporting failure: a file that
 * cannot be opened reads as empty.
 */
#include "e2e/files.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace vortalix::e2e {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) {
  std::error_code ignored;
  // An error other than absence, such as a denied directory, counts as existing.
  return std::filesystem::symlink_status(path, ignored).type() !=
         std::filesystem::file_type::not_found;
}

std::string link_target(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::read_symlink(path, ignored).string();
}

Symlink::Symlink(const std::string& target, std::string path) : path_(std::move(path)) {
  // Throws if path_ is taken; the destructor then never runs, so the entry already there stays.
  std::filesystem::create_symlink(target, path_);
}

Symlink::~Symlink() {
  std::error_code ignored;
  // Removes the link itself, not its target.
  std::filesystem::remove(path_, ignored);
}

}  // namespace vortalix::e2e
