// Checks on what runs leave in real files and directories.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vortalix::e2e {

// Byte strings compared without printing them: the sizes and the first
// offset where they differ.
::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected);

// What a directory tree holds: every entry by its path below the root, with
// its kind and content (a link's target, a file's mode and bytes), to tell
// that a run created, cut or changed nothing.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const std::string& root);

// Two snapshots of one tree compared: the first entry that differs.
::testing::AssertionResult same_tree(const Snapshot& actual, const Snapshot& expected);

// The paths below root of every entry in the tree, in byte order.
std::vector<std::string> names_in(const std::string& root);

}  // namespace vortalix::e2e
