// The lines on standard error, in English, that say how a run ended for
// people who do not read Spanish and for logs; standard output is left as
// it is. Written at the end of the run, after every other text but the key
// prompt, in this order and only where they apply. After a conversion that
// completed (never beside a failure's line or a stop's), exit status 1:
//   a DSK image, a regular file, of another size than 737,281 bytes:
//                vortalix: NAME is K bytes long, not the 737,281 of a DSK image: ...
//   text of the tail that the name rules dropped:
//                vortalix: "extra" was not read: the tool takes one name, ...
// Otherwise:
//   a failure:   vortalix: NAME: REASON (error N: HOST CONDITION); it holds the first K bytes
//   a stop:      vortalix: RAW: stopped by SIGTERM; it holds the first K bytes
//                (vortalix: stopped by SIGTERM, no raw image opened)
//   one hint, after a failure where the user plainly can do better, the
//   first that applies: arguments joined into a name that names nothing
//   while the first names an entry; the same, where an entry's name has
//   runs of blanks for the tail's single ones (quote it); a tail that asks
//   for options; a name refused only for its length (run the tool in the
//   image's folder); a raw image that its folder or medium refuses
//   (vortalix-convert-all -o DIR). Or, after the usage line of a run in a
//   window of its own (a double click), what to drop where.
// WHY is the host's condition, or why the tool itself refused (the raw
// image would be the DSK image, another file's alias, a name too long, a
// pipe).
// NAME is the tail as typed for a failure of the name rules or of the DSK
// image, and the raw image's name (its directory part as typed, its file
// name as made, or as on the disk where it exists) for one of the output.
// The host's condition is there where a host error gave the failure; what
// the raw image holds, once it has been cut or sent bytes. A conversion of
// a DSK image of the right size, and the usage line but in a window of its
// own, write nothing there.
#pragma once

#include <cstddef>
#include <string_view>

namespace vortalix {

struct Run;
struct RunSummary;

// Each line for the run as it stands, empty when there is none; built in
// the caller's room (no memory of its own: a run short of memory ends here).
std::string_view size_line(const Run& run, char* room, std::size_t size);
std::string_view dropped_text_line(const Run& run, char* room, std::size_t size);
std::string_view error_line(const Run& run, int stop_signal, char* room, std::size_t size);
std::string_view hint_line(Run& run, char* room, std::size_t size);

void tell_on_standard_error(Run& run);

// A conversion that completed, but from a DSK image, a regular file, of
// another size than 737,281 bytes, or from a tail of which the name rules
// dropped text: its exit status is 1.
bool completed_with_a_warning(const RunSummary& summary);
// A name as the line shows it, every byte that a terminal could act on as
// a visible escape; in the caller's room, cut where it does not fit.
std::string_view shown_name(std::string_view name, char* room, std::size_t size);

// Where the file-name part of a name starts: after its last separator, or
// after a drive ("X:") on a host with drives.
std::size_t file_part_start(std::string_view name, bool drives);

}  // namespace vortalix
