#include "platform/posix/tone.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vortalix {
namespace {

constexpr int OPEN_FLAGS = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// A virtual console takes the tone request; any other terminal refuses it.
int open_console_speaker(const char* path) {
  const int fd = ::open(path, OPEN_FLAGS);
  if (fd >= 0 && ::ioctl(fd, KIOCSOUND, 0UL) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// An input device that can sound a tone: the PC speaker.
int open_event_speaker(const char* path) {
  const int fd = ::open(path, OPEN_FLAGS);
  if (fd < 0) return -1;
  unsigned long bits[1] = {};
  if (::ioctl(fd, EVIOCGBIT(EV_SND, sizeof bits), bits) >= 0 && ((bits[0] >> SND_TONE) & 1UL))
    return fd;
  ::close(fd);
  return -1;
}

int find_event_speaker() {
  if (int fd = open_event_speaker(PC_SPEAKER_EVENT_PATH.data()); fd >= 0) return fd;
  DIR* dir = ::opendir(INPUT_DEVICE_DIRECTORY.data());
  if (dir == nullptr) return -1;
  int fd = -1;
  while (fd < 0) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
    char path[300];
    std::snprintf(path, sizeof path, "%s/%s", INPUT_DEVICE_DIRECTORY.data(), entry->d_name);
    fd = open_event_speaker(path);
  }
  ::closedir(dir);
  return fd;
}

}  // namespace

HostSpeaker::HostSpeaker() {
  for (std::string_view path : CONSOLE_SPEAKER_PATHS) {
    fd_ = open_console_speaker(path.data());
    if (fd_ >= 0) {
      kind_ = Kind::console;
      return;
    }
  }
  fd_ = find_event_speaker();
  if (fd_ >= 0) kind_ = Kind::event;
}

HostSpeaker::~HostSpeaker() {
  quiet();
  if (fd_ >= 0) ::close(fd_);
}

void HostSpeaker::sound(const ToneStep& step) {
  if (kind_ == Kind::console) {
    static_cast<void>(::ioctl(fd_, KIOCSOUND, static_cast<unsigned long>(step.divisor)));
  } else if (kind_ == Kind::event) {
    input_event event{};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = static_cast<int>(step.frequency_hz);
    // A speaker that does not take it stays as it was: the tone is a courtesy.
    [[maybe_unused]] const ssize_t ignored = ::write(fd_, &event, sizeof event);
  }
}

void HostSpeaker::quiet() { sound(ToneStep{}); }

PosixToneGenerator::PosixToneGenerator() = default;

PosixToneGenerator::PosixToneGenerator(std::unique_ptr<Speaker> speaker)
    : injected_(std::move(speaker)) {}

PosixToneGenerator::~PosixToneGenerator() { silence(); }

Speaker& PosixToneGenerator::speaker() {
  if (injected_) return *injected_;
  if (!host_) host_.emplace();
  return *host_;
}

void PosixToneGenerator::play(std::span<const ToneStep> steps) {
  silence();
  if (steps.empty()) return;
  Speaker& out = speaker();
  // The first step sounds before the caller goes on, however soon the tone
  // is silenced again.
  if (steps.front().frequency_hz != 0) out.sound(steps.front());
  steps_ = steps;
  stop_ = false;  // no thread runs now

  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return out.quiet();
  static_cast<void>(::pthread_attr_setstacksize(&attributes, TIMER_STACK_SIZE));
  running_ = ::pthread_create(&thread_, &attributes, &timer_thread, this) == 0;
  static_cast<void>(::pthread_attr_destroy(&attributes));
  if (!running_) out.quiet();
}

void PosixToneGenerator::silence() {
  if (!running_) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  static_cast<void>(::pthread_join(thread_, nullptr));
  running_ = false;
  speaker().quiet();
}

void* PosixToneGenerator::timer_thread(void* generator) {
  static_cast<PosixToneGenerator*>(generator)->time_steps();
  return nullptr;
}

void PosixToneGenerator::time_steps() {
  Speaker& out = speaker();
  std::unique_lock lock(mutex_);
  // Deadlines are counted from the start, so that steps do not drift.
  const auto start = std::chrono::steady_clock::now();
  ToneTicks elapsed{0};
  bool sounding = steps_.front().frequency_hz != 0;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const ToneStep& step = steps_[i];
    if (i > 0) {
      if (step.frequency_hz != 0) {
        out.sound(step);
        sounding = true;
      } else if (sounding) {
        out.quiet();
        sounding = false;
      }
    }
    elapsed += ToneTicks(step.ticks);
    const auto deadline = start + std::chrono::ceil<std::chrono::steady_clock::duration>(elapsed);
    if (wake_.wait_until(lock, deadline, [this] { return stop_; })) return;
  }
  if (sounding) out.quiet();
}

}  // namespace vortalix
