/*
 * Hands the run's console bytes and standard-error lines straight to the page, holding nothing
 * back.
 */
#include "platform/web/console.h"

#include "platform/web/page.h"

namespace vortalix {

void WebConsole::write(std::string_view cp437) { page::write_console(cp437); }

void WebConsole::write_error_line(std::string_view line) { page::write_error_line(line); }

}  // namespace vortalix
