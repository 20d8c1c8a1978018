// The alert tone's samples: the note's schedule as a square wave.
#include "platform/windows/tone.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/windows/api.h"
// After windows.h, which it needs.
#include <mmsystem.h>

namespace vortalix {
namespace {

// A sound device of the test's own in place of winmm's, for every test of
// this program: the tool's calls go through the import table, whose entries
// are defined below, so the linker takes no others. Its rules are
// wave-out's: a buffer is written prepared, sounds until a reset, and cannot
// be unprepared while it sounds.
struct FakeWaveOut {
  int open_devices = 0;
  std::set<WAVEHDR*> sounding;
};
FakeWaveOut wave_out;
const HWAVEOUT FAKE_DEVICE = reinterpret_cast<HWAVEOUT>(std::uintptr_t{0x5a5a});

MMRESULT WINAPI fake_open(LPHWAVEOUT device, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD) {
  ++wave_out.open_devices;
  *device = FAKE_DEVICE;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fake_close(HWAVEOUT device) {
  if (device != FAKE_DEVICE) return MMSYSERR_INVALHANDLE;
  if (!wave_out.sounding.empty()) return WAVERR_STILLPLAYING;
  --wave_out.open_devices;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fake_prepare(HWAVEOUT, LPWAVEHDR header, UINT) {
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fake_unprepare(HWAVEOUT, LPWAVEHDR header, UINT) {
  if (wave_out.sounding.contains(header)) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fake_write(HWAVEOUT, LPWAVEHDR header, UINT) {
  if ((header->dwFlags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
  header->dwFlags = (header->dwFlags | WHDR_INQUEUE) & ~static_cast<DWORD>(WHDR_DONE);
  wave_out.sounding.insert(header);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fake_reset(HWAVEOUT) {
  for (WAVEHDR* header : wave_out.sounding)
    header->dwFlags = (header->dwFlags | WHDR_DONE) & ~static_cast<DWORD>(WHDR_INQUEUE);
  wave_out.sounding.clear();
  return MMSYSERR_NOERROR;
}

}  // namespace
}  // namespace vortalix

extern "C" {
void* __imp_waveOutOpen = reinterpret_cast<void*>(&vortalix::fake_open);
void* __imp_waveOutClose = reinterpret_cast<void*>(&vortalix::fake_close);
void* __imp_waveOutPrepareHeader = reinterpret_cast<void*>(&vortalix::fake_prepare);
void* __imp_waveOutUnprepareHeader = reinterpret_cast<void*>(&vortalix::fake_unprepare);
void* __imp_waveOutWrite = reinterpret_cast<void*>(&vortalix::fake_write);
void* __imp_waveOutReset = reinterpret_cast<void*>(&vortalix::fake_reset);
}

namespace vortalix {
namespace {

constexpr std::uint8_t HIGH = 176;
constexpr std::uint8_t LOW = 80;
constexpr std::uint8_t SILENT = 128;

// The note the failure handler plays: 131 Hz for 31 ticks, 4 ticks silent.
constexpr std::array<ToneStep, 2> NOTE{{{131, 9108, 31}, {0, 0, 4}}};

TEST(WindowsTone, TheNoteLastsItsTicksAtTheSampleRate) {
  std::array<std::uint8_t, 2 * TONE_SAMPLE_RATE> samples{};
  // 35 ticks of 2048 / 1,193,180 s at 8,000 samples a second: 480.6.
  ASSERT_EQ(render_tone(NOTE, samples), 480u);
  // 31 ticks end at sample 425.7: samples 0 to 424 sound, 425 on are silent.
  for (std::size_t i = 425; i < 480; ++i) EXPECT_EQ(samples[i], SILENT) << i;
  EXPECT_NE(samples[424], SILENT);
}

TEST(WindowsTone, TheSoundIsASquareWaveOfTheStepsFrequency) {
  std::array<std::uint8_t, 2 * TONE_SAMPLE_RATE> samples{};
  ASSERT_EQ(render_tone(NOTE, samples), 480u);
  // Half a period of 131 Hz is 30.5 samples: the level changes at samples
  // 31, 62, 92, 123.
  struct Span {
    std::size_t first, last;
    std::uint8_t level;
  } const spans[] = {
      {0, 30, HIGH}, {31, 61, LOW}, {62, 91, HIGH}, {92, 122, LOW}, {123, 152, HIGH}};
  for (const Span& span : spans)
    for (std::size_t i = span.first; i <= span.last; ++i)
      EXPECT_EQ(samples[i], span.level) << "sample " << i;
}

TEST(WindowsTone, AShortBufferHoldsTheStartOfTheNote) {
  std::array<std::uint8_t, 40> samples{};
  ASSERT_EQ(render_tone(NOTE, samples), 40u);
  EXPECT_EQ(samples[30], HIGH);
  EXPECT_EQ(samples[31], LOW);
}

TEST(WindowsTone, NoStepsNoSamples) {
  std::array<std::uint8_t, 16> samples{};
  EXPECT_EQ(render_tone({}, samples), 0u);
}

// Play and silence in any order: a note sounds after each play, and after
// each silence nothing sounds or is queued, and its buffer can be used
// again (unprepared); at the end the device is closed.
TEST(WindowsTone, PlayAndSilenceInAnyOrder) {
  {
    WindowsToneGenerator tone;
    tone.silence();
    EXPECT_TRUE(wave_out.sounding.empty());
    tone.play(NOTE);
    ASSERT_EQ(wave_out.sounding.size(), 1u);
    WAVEHDR* const header = *wave_out.sounding.begin();
    tone.play(NOTE);
    EXPECT_EQ(wave_out.sounding.size(), 1u);
    tone.silence();
    EXPECT_TRUE(wave_out.sounding.empty());
    EXPECT_EQ(header->dwFlags & (WHDR_PREPARED | WHDR_INQUEUE), 0u);
    tone.silence();
    EXPECT_TRUE(wave_out.sounding.empty());
    EXPECT_EQ(wave_out.open_devices, 1);
    tone.play(NOTE);
    EXPECT_EQ(wave_out.sounding.size(), 1u);
  }
  EXPECT_TRUE(wave_out.sounding.empty());
  EXPECT_EQ(wave_out.open_devices, 0);
}

}  // namespace
}  // namespace vortalix
