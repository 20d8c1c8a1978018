/*
 * Matches the first four characters of a name against a table of device words; whatever follows
 * the colon is ignored.
 */
#include "convert/reserved_device.h"

#include <array>
#include <utility>

#include "platform/ascii.h"

namespace vortalix {

namespace {
constexpr std::array<std::pair<std::string_view, DeviceWord>, 9> DEVICE_WORDS{{
    {"KYBD", DeviceWord::kybd},
    {"SCRN", DeviceWord::scrn},
    {"CONS", DeviceWord::cons},
    {"LPT1", DeviceWord::lpt1},
    {"LPT2", DeviceWord::lpt2},
    {"LPT3", DeviceWord::lpt3},
    {"COM1", DeviceWord::com1},
    {"COM2", DeviceWord::com2},
    {"PIPE", DeviceWord::pipe},
}};
}  // namespace

std::optional<DeviceWord> reserved_device(std::string_view name) {
  // The size test comes first so that name[4] exists: "LPT1:X" goes on to the table, "LPT1" and
  // "LPT1.TXT" do not.
  if (name.size() < 5 || name[4] != ':') return std::nullopt;
  for (const auto& [word, device] : DEVICE_WORDS)
    if (equal_ignoring_ascii_case(name.substr(0, 4), word)) return device;
  return std::nullopt;
}

}  // namespace vortalix
