// Checks on what runs leave in real files and directories.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vortalix::e2e {

// Large byte strings compared without printing them: the sizes and the
// first offset where they differ.
::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected);

// What a directory tree holds: every entry by its path below the root, with
// its kind and content (a link's target, a file's bytes, a file's mode), to
// tell that a run created, cut or changed nothing.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const std::string& root);

// The paths below root of every entry in the tree, in byte order.
std::vector<std::string> names_in(const std::string& root);

}  // namespace vortalix::e2e
