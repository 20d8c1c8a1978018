// The one line on standard error, in English, that says how a run ended for
// people who do not read Spanish and for logs; standard output is left as
// it is. Written at the end of the run, after every other text but the key
// prompt, and only:
//   after a failure:           vortalix: NAME: REASON (error N)
//   after a stop signal:       vortalix: RAW: stopped by SIGTERM; it holds the first K bytes
//                              (vortalix: stopped by SIGTERM, no raw image opened)
//   after a conversion that went through an alias:
//                              vortalix: NAME read as ALIAS; wrote RAW
// NAME is the tail as typed for a failure of the name rules or of the DSK
// image, and the raw image's name (its directory part as typed, its file
// name as made, or as on the disk where it exists) for one of the output.
// A conversion of DOS names and the usage line write nothing there.
#pragma once

#include <string_view>

namespace vortalix {

struct Run;

// The line for the run as it stands, empty when there is none; built in the
// caller's room (no memory of its own: a run short of memory ends here).
std::string_view error_line(const Run& run, int stop_signal, char* room, std::size_t size);

// Writes the line, if the run has one.
void tell_on_standard_error(Run& run);

// Where the file-name part of a name starts: after its last separator, or
// after a drive ("X:") on a host with drives.
std::size_t file_part_start(std::string_view name, bool drives);

}  // namespace vortalix
