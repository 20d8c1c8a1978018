// What of the typed tail the name rules dropped, as the user typed it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vortalix {

// The dropped bytes (their positions in the typed tail, in order) as runs
// of bytes that stand next to each other there, each without the blanks at
// its ends; a run of blanks alone is none, so an empty last argument (the
// blank that joined it) drops nothing. "game.dsk extra" gives "extra".
std::vector<std::string> dropped_text(std::string_view typed,
                                      std::span<const std::size_t> positions);

}  // namespace vortalix
