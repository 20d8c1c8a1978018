#include "platform/windows/tone.h"

#include <array>

#include "platform/windows/api.h"
// After windows.h, which it needs.
#include <mmsystem.h>

namespace vortalix {

namespace {

constexpr std::uint8_t SILENT = 128;
constexpr std::uint8_t HIGH = 128 + 48;
constexpr std::uint8_t LOW = 128 - 48;

// Two seconds of sound: far more than any note the tool plays. Static, so
// that a note never allocates.
std::array<std::uint8_t, 2 * TONE_SAMPLE_RATE> samples_played;
WAVEHDR header_played;

HWAVEOUT device_of(void* device) { return static_cast<HWAVEOUT>(device); }

}  // namespace

std::size_t render_tone(std::span<const ToneStep> steps, std::span<std::uint8_t> samples) {
  std::uint64_t ticks_so_far = 0;
  std::size_t filled = 0;
  for (const ToneStep& step : steps) {
    ticks_so_far += step.ticks;
    // Step ends counted from the first step, so that rounding never adds up.
    const std::uint64_t end_sample =
        ticks_so_far * TONE_CLOCK_PERIODS_PER_TICK * TONE_SAMPLE_RATE / TONE_CLOCK_HZ;
    const std::size_t end =
        end_sample < samples.size() ? static_cast<std::size_t>(end_sample) : samples.size();
    for (std::size_t i = 0; filled < end; ++i, ++filled) {
      if (step.frequency_hz == 0) {
        samples[filled] = SILENT;
        continue;
      }
      // Half periods since the step began: even is the high half.
      const std::uint64_t half_periods = i * 2ull * step.frequency_hz / TONE_SAMPLE_RATE;
      samples[filled] = half_periods % 2 == 0 ? HIGH : LOW;
    }
  }
  return filled;
}

WindowsToneGenerator::~WindowsToneGenerator() {
  silence();
  // Quiet by now, whatever the close says: the tone is a courtesy.
  if (device_ != nullptr) static_cast<void>(::waveOutClose(device_of(device_)));
}

bool WindowsToneGenerator::open_device() {
  if (device_tried_) return device_ != nullptr;
  device_tried_ = true;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = TONE_SAMPLE_RATE;
  format.wBitsPerSample = 8;
  format.nBlockAlign = 1;
  format.nAvgBytesPerSec = TONE_SAMPLE_RATE;
  HWAVEOUT device = nullptr;
  if (::waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
    return false;  // no sound device: the tone is silent
  device_ = device;
  return true;
}

void WindowsToneGenerator::play(std::span<const ToneStep> steps) {
  silence();
  if (!open_device()) return;
  const std::size_t count = render_tone(steps, samples_played);
  if (count == 0) return;
  header_played = WAVEHDR{};
  header_played.lpData = reinterpret_cast<LPSTR>(samples_played.data());
  header_played.dwBufferLength = static_cast<DWORD>(count);
  if (::waveOutPrepareHeader(device_of(device_), &header_played, sizeof header_played) !=
      MMSYSERR_NOERROR)
    return;
  queued_ = true;
  if (::waveOutWrite(device_of(device_), &header_played, sizeof header_played) != MMSYSERR_NOERROR)
    silence();
}

void WindowsToneGenerator::silence() {
  if (!queued_) return;
  // Marks the buffer done at once, so that it can be unprepared.
  // A device that refuses either is one the run can do no more with: the
  // tone is a courtesy, and the buffer is static.
  static_cast<void>(::waveOutReset(device_of(device_)));
  static_cast<void>(
      ::waveOutUnprepareHeader(device_of(device_), &header_played, sizeof header_played));
  queued_ = false;
}

}  // namespace vortalix
