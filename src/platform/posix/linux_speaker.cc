#include "platform/posix/linux_speaker.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace vortalix {
namespace {

// Never blocks, and never makes a terminal the tool's controlling terminal.
constexpr int OPEN_FLAGS = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Where the tone is looked for, in this order: the console tone of a
// virtual console, then the PC speaker's input device by its own name, then
// among all the input devices.
constexpr const char* CONSOLE_PATHS[] = {"/dev/tty", "/dev/tty0", "/dev/console"};
constexpr const char* PC_SPEAKER_PATH = "/dev/input/by-path/platform-pcspkr-event-spkr";
constexpr const char* INPUT_DIRECTORY = "/dev/input";
constexpr const char* INPUT_DEVICE_PREFIX = "event";

class HostSpeakerDevices final : public SpeakerDevices {
 public:
  int open(const char* path, int flags) override { return ::open(path, flags); }
  int control(int fd, unsigned long request, unsigned long value) override {
    return ::ioctl(fd, request, value);
  }
  int query(int fd, unsigned long request, void* buffer) override {
    return ::ioctl(fd, request, buffer);
  }
  ssize_t write(int fd, const void* bytes, std::size_t count) override {
    return ::write(fd, bytes, count);
  }
  int close(int fd) override { return ::close(fd); }
  bool list(const char* directory, Visit visit, void* context) override {
    DIR* entries = ::opendir(directory);
    if (entries == nullptr) return false;
    while (const dirent* entry = ::readdir(entries))
      if (visit(context, entry->d_name)) break;
    // Only read from: its close loses nothing.
    static_cast<void>(::closedir(entries));
    return true;
  }
};

// A descriptor that the speaker does not keep. Nothing was written to it
// that its close could lose.
void let_go(SpeakerDevices& devices, int fd) { static_cast<void>(devices.close(fd)); }

// A virtual console takes the tone request; any other terminal refuses it.
int open_console_speaker(SpeakerDevices& devices, const char* path) {
  const int fd = devices.open(path, OPEN_FLAGS);
  if (fd < 0) return -1;
  if (devices.control(fd, KIOCSOUND, 0UL) == 0) return fd;
  let_go(devices, fd);
  return -1;
}

// An input device that can sound a tone: the PC speaker. Keyboards that
// only click or ring a bell cannot.
int open_event_speaker(SpeakerDevices& devices, const char* path) {
  const int fd = devices.open(path, OPEN_FLAGS);
  if (fd < 0) return -1;
  unsigned long sounds[1] = {};
  if (devices.query(fd, EVIOCGBIT(EV_SND, sizeof sounds), sounds) >= 0 &&
      ((sounds[0] >> SND_TONE) & 1UL) != 0)
    return fd;
  let_go(devices, fd);
  return -1;
}

struct InputSearch {
  SpeakerDevices& devices;
  int fd = -1;
};

bool try_input_device(void* context, const char* name) {
  auto& search = *static_cast<InputSearch*>(context);
  if (std::strncmp(name, INPUT_DEVICE_PREFIX, std::strlen(INPUT_DEVICE_PREFIX)) != 0) return false;
  char path[300];
  // A directory entry's name is at most 255 bytes: the path is never cut.
  static_cast<void>(std::snprintf(path, sizeof path, "%s/%s", INPUT_DIRECTORY, name));
  search.fd = open_event_speaker(search.devices, path);
  return search.fd >= 0;
}

int find_event_speaker(SpeakerDevices& devices) {
  if (int fd = open_event_speaker(devices, PC_SPEAKER_PATH); fd >= 0) return fd;
  InputSearch search{devices};
  if (!devices.list(INPUT_DIRECTORY, &try_input_device, &search)) return -1;
  return search.fd;
}

}  // namespace

SpeakerDevices& host_speaker_devices() {
  static HostSpeakerDevices devices;
  return devices;
}

LinuxSpeaker::LinuxSpeaker(SpeakerDevices& devices) : devices_(devices) {}

LinuxSpeaker::~LinuxSpeaker() {
  if (fd_ < 0) return;
  send(ToneStep{});
  let_go(devices_, fd_);
}

void LinuxSpeaker::look_for_speaker() {
  kind_ = Kind::silent;
  for (const char* path : CONSOLE_PATHS) {
    fd_ = open_console_speaker(devices_, path);
    if (fd_ >= 0) {
      kind_ = Kind::console;
      return;
    }
  }
  fd_ = find_event_speaker(devices_);
  if (fd_ >= 0) kind_ = Kind::event;
}

void LinuxSpeaker::sound(const ToneStep& step) {
  if (kind_ == Kind::not_looked_for) look_for_speaker();
  send(step);
}

// Before the first sound there is nothing to quiet.
void LinuxSpeaker::quiet() { send(ToneStep{}); }

// A speaker that does not take a request stays as it was: the tone is a
// courtesy, and nothing of the run depends on it.
void LinuxSpeaker::send(const ToneStep& step) {
  if (kind_ == Kind::console) {
    static_cast<void>(devices_.control(fd_, KIOCSOUND, static_cast<unsigned long>(step.divisor)));
  } else if (kind_ == Kind::event) {
    input_event event{};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = static_cast<int>(step.frequency_hz);
    static_cast<void>(devices_.write(fd_, &event, sizeof event));
  }
}

}  // namespace vortalix
