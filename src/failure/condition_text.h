// The English condition text of each error number, as the fallback report
// prints it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/platform.h"
#include "run/error_number.h"

namespace vortalix {

// "Unprintable error" for a step's number without a text of its own.
std::string_view condition_text(ErrorNumber number);

// The same text as a reason in running text, for the line on standard
// error: every word in lower case but one that is all capitals ("File not
// found" is "file not found", "Device I/O error" "device I/O error").
// Written into the caller's room, without memory of its own; the length.
std::size_t reason_text(ErrorNumber number, std::span<char> into);

// The host's condition in a few English words, the same on every locale
// ("read-only file system"); empty for none. A host that has words of its
// own for a condition (Windows' folders) reports a condition of its own.
std::string_view host_condition_text(HostCondition condition);

}  // namespace vortalix
