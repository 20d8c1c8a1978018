#include "convert/reserved_device.h"

#include <array>
#include <utility>

namespace vortalix {

namespace {
constexpr std::array<std::pair<std::string_view, DeviceWord>, 9> DEVICE_WORDS{{
    {"KYBD", DeviceWord::kybd}, {"SCRN", DeviceWord::scrn},
    {"CONS", DeviceWord::cons}, {"LPT1", DeviceWord::lpt1},
    {"LPT2", DeviceWord::lpt2}, {"LPT3", DeviceWord::lpt3},
    {"COM1", DeviceWord::com1}, {"COM2", DeviceWord::com2},
    {"PIPE", DeviceWord::pipe},
}};

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 0x20) : c; }
}  // namespace

std::optional<DeviceWord> reserved_device(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return std::nullopt;
  for (const auto& [word, device] : DEVICE_WORDS) {
    bool same = true;
    for (std::size_t i = 0; i < 4; ++i) same = same && upper_ascii(name[i]) == word[i];
    if (same) return device;
  }
  return std::nullopt;
}

}  // namespace vortalix
