#include "platform/web/session.h"

#include <cstdlib>

#include "platform/web/page.h"

namespace vortalix {

// The page offers the raw image only after a status it stands for (0 or 1);
// it is handed over after any end, and the page decides.
void WebSession::end(int exit_status) {
  files_.hand_over_made_files(page::hand_over_file);
  std::exit(exit_status);
}

}  // namespace vortalix
