/*
 * Plays a list of tone steps on a thread of its own while the caller goes on. play() ends the
 * previous thread, then starts run() with a copy of the steps; run() finds a speaker on first use,
 * sounds each step and waits out its time on wake_, where silence() can cut it short through
 * stop_. speaker_ has no lock: the join in silence() is what hands it back to the caller.
 */
#include "platform/posix_tone.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <ratio>
#include <string>
#include <utility>
#include <vector>

namespace vortalix {
namespace {

// One tick of the tone timer: 2048 periods of the 1,193,180 Hz clock.
using ToneTicks = std::chrono::duration<std::int64_t, std::ratio<2048, 1193180>>;

// O_NOCTTY keeps a console opened here from becoming the controlling terminal, and O_NONBLOCK
// keeps the open and the writes from waiting.
constexpr int OPEN_FLAGS = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The source is left with -1, so the descriptor is closed once.
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The console's own tone, set by a divisor of the 1,193,180 Hz clock.
class ConsoleSpeaker final : public Speaker {
 public:
  explicit ConsoleSpeaker(Descriptor fd) : fd_(std::move(fd)) {}
  // The body runs before fd_ is destroyed, so the descriptor is still open for this last request.
  ~ConsoleSpeaker() override { quiet(); }
  void sound(const ToneStep& step) override {
    ::ioctl(fd_.get(), KIOCSOUND, static_cast<unsigned long>(step.divisor));
  }
  void quiet() override { ::ioctl(fd_.get(), KIOCSOUND, 0UL); }

 private:
  Descriptor fd_;
};

// The PC speaker as an input device, set by a frequency in Hz.
class EventSpeaker final : public Speaker {
 public:
  explicit EventSpeaker(Descriptor fd) : fd_(std::move(fd)) {}
  ~EventSpeaker() override { quiet(); }
  void sound(const ToneStep& step) override {
    send(static_cast<int>(step.frequency_hz));
  }
  void quiet() override { send(0); }

 private:
  void send(int hz) {
    input_event event{};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = hz;
    [[maybe_unused]] const auto written = ::write(fd_.get(), &event, sizeof event);
  }

  Descriptor fd_;
};

class SilentSpeaker final : public Speaker {
 public:
  void sound(const ToneStep&) override {}
  void quiet() override {}
};

// A virtual console takes the tone request; any other terminal refuses it.
std::unique_ptr<Speaker> open_console(const char* name) {
  Descriptor fd(::open(name, OPEN_FLAGS));
  if (!fd.valid() || ::ioctl(fd.get(), KIOCSOUND, 0UL) != 0) return nullptr;
  return std::make_unique<ConsoleSpeaker>(std::move(fd));
}

bool reports_tone(int fd) {
  unsigned long bits[1] = {};
  if (::ioctl(fd, EVIOCGBIT(EV_SND, sizeof bits), bits) < 0) return false;
  // One bit for each sound code; SND_TONE is 2, so a mask of 6 gives (6 >> 2) & 1 = 1.
  return (bits[0] >> SND_TONE) & 1UL;
}

std::unique_ptr<Speaker> open_event_device(const std::string& name) {
  Descriptor fd(::open(name.c_str(), OPEN_FLAGS));
  if (!fd.valid() || !reports_tone(fd.get())) return nullptr;
  return std::make_unique<EventSpeaker>(std::move(fd));
}

std::unique_ptr<Speaker> find_event_speaker() {
  if (auto speaker =
          open_event_device("/dev/input/by-path/platform-pcspkr-event-spkr")) {
    return speaker;
  }
  DIR* dir = ::opendir("/dev/input");
  if (dir == nullptr) return nullptr;
  std::unique_ptr<Speaker> speaker;
  while (!speaker) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name.starts_with("event")) speaker = open_event_device("/dev/input/" + name);
  }
  ::closedir(dir);
  return speaker;
}

}  // namespace

std::unique_ptr<Speaker> open_host_speaker() {
  for (const char* console : {"/dev/tty", "/dev/tty0", "/dev/console"}) {
    if (auto speaker = open_console(console)) return speaker;
  }
  if (auto speaker = find_event_speaker()) return speaker;
  return std::make_unique<SilentSpeaker>();
}

PosixToneGenerator::PosixToneGenerator() = default;

PosixToneGenerator::PosixToneGenerator(std::unique_ptr<Speaker> speaker)
    : speaker_(std::move(speaker)) {}

// A std::thread destroyed while joinable ends the program, so it is joined here.
PosixToneGenerator::~PosixToneGenerator() { silence(); }

void PosixToneGenerator::play(std::span<const ToneStep> steps) {
  silence();
  if (steps.empty()) return;
  try {
    std::vector<ToneStep> copy(steps.begin(), steps.end());
    stop_ = false;  // no thread runs now
    worker_ = std::thread(&PosixToneGenerator::run, this, std::move(copy));
  } catch (const std::exception&) {
    // Without a thread there is no tone; the run goes on without it.
  }
}

void PosixToneGenerator::silence() {
  // A tone that ran to its end still leaves the thread joinable, so it goes through the join below
  // as well.
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, or run() could test stop_, miss the wake-up and sleep out its step.
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
  if (speaker_) speaker_->quiet();
}

void PosixToneGenerator::run(std::vector<ToneStep> steps) {
  // Done on this thread, so play() does not wait for the search; later tones reuse the speaker.
  if (!speaker_) {
    try {
      speaker_ = open_host_speaker();
    } catch (const std::exception&) {
      return;
    }
  }
  Speaker& speaker = *speaker_;
  std::unique_lock lock(mutex_);
  // Deadlines are counted from the start, so that steps do not drift.
  const auto start = std::chrono::steady_clock::now();
  ToneTicks elapsed{0};
  bool sounding = false;
  for (const ToneStep& step : steps) {
    if (stop_) return;  // silence() quiets the speaker
    if (step.frequency_hz != 0) {
      speaker.sound(step);
      sounding = true;
    } else if (sounding) {
      speaker.quiet();
      sounding = false;
    }
    // Two steps of 100 ticks end 171.6 ms and 343.3 ms after the start, however late the first one
    // woke; ceil keeps a wait from ending before its step is over.
    elapsed += ToneTicks(step.ticks);
    const auto deadline =
        start + std::chrono::ceil<std::chrono::steady_clock::duration>(elapsed);
    // The wait gives up the lock, which is when silence() can set stop_.
    if (wake_.wait_until(lock, deadline, [this] { return stop_; })) return;
  }
  if (sounding) speaker.quiet();
}

}  // namespace vortalix
