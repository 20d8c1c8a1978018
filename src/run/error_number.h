// Error numbers: what a failing step raises.
#pragma once

#include <cstdint>

namespace vortalix {

using ErrorNumber = std::uint16_t;

namespace error {
inline constexpr ErrorNumber none = 0;
inline constexpr ErrorNumber out_of_memory = 7;
inline constexpr ErrorNumber out_of_string_space = 14;
inline constexpr ErrorNumber device_timeout = 24;
inline constexpr ErrorNumber device_fault = 25;
inline constexpr ErrorNumber out_of_paper = 27;
inline constexpr ErrorNumber bad_file_name_or_number = 52;
inline constexpr ErrorNumber file_not_found = 53;
inline constexpr ErrorNumber bad_file_mode = 54;
inline constexpr ErrorNumber file_already_open = 55;
inline constexpr ErrorNumber device_io_error = 57;
inline constexpr ErrorNumber disk_full = 61;
inline constexpr ErrorNumber bad_record_number = 63;
inline constexpr ErrorNumber bad_file_name = 64;
inline constexpr ErrorNumber too_many_files = 67;
inline constexpr ErrorNumber device_unavailable = 68;
inline constexpr ErrorNumber permission_denied = 70;
inline constexpr ErrorNumber disk_not_ready = 71;
inline constexpr ErrorNumber disk_media_error = 72;
inline constexpr ErrorNumber path_file_access_error = 75;
inline constexpr ErrorNumber path_not_found = 76;

// Faults of the tool's own bookkeeping carry a nonzero high byte; they never
// reach the failure handler.
inline constexpr ErrorNumber out_of_stack_space = 0x0101;
inline constexpr ErrorNumber string_space_corrupt = 0x0102;
inline constexpr ErrorNumber far_heap_corrupt = 0x0103;
inline constexpr ErrorNumber file_table_corrupt = 0x0104;

// Not a failure of the run: a signal asked it to end. It ends without a
// message.
inline constexpr ErrorNumber stop_requested = 0x0200;
}  // namespace error

// Numbers from 1 to 255 are the ones that steps raise and the handler takes.
constexpr bool is_step_failure(ErrorNumber number) { return number >= 1 && number <= 255; }

}  // namespace vortalix
