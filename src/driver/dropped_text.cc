/*
 * Grows one run while positions follow each other, closing it at a gap and after the last.
 */
#include "driver/dropped_text.h"

namespace vortalix {

std::vector<std::string> dropped_text(std::string_view typed,
                                      std::span<const std::size_t> positions) {
  std::vector<std::string> runs;
  std::string run;
  const auto close_run = [&] {
    const std::size_t first = run.find_first_not_of(' ');
    // An empty run fails this too, so no positions give no runs.
    if (first != std::string::npos)
      runs.push_back(run.substr(first, run.find_last_not_of(' ') + 1 - first));
    run.clear();
  };
  std::size_t next = 0;
  for (const std::size_t at : positions) {
    if (at >= typed.size()) continue;
    // With positions 3, 4, 7, next is 5 at the 7, so 7 starts a new run.
    if (!run.empty() && at != next) close_run();
    run += typed[at];
    next = at + 1;
  }
  close_run();
  return runs;
}

}  // namespace vortalix
