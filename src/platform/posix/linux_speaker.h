// The speaker of a Linux machine: the console tone of a virtual console, or
// the PC speaker's input device (evdev), or none. Every call that reaches
// the devices goes through SpeakerDevices, so that a test can stand in for
// them and see which device is opened, which are closed, and what each is
// sent.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform/posix/tone.h"

namespace vortalix {

// The system calls the speaker makes, one for one.
class SpeakerDevices {
 public:
  virtual ~SpeakerDevices() = default;
  // As open(2): a descriptor, or -1.
  virtual int open(const char* path, int flags) = 0;
  // An ioctl(2) whose argument is a number; -1 when the device refuses it.
  virtual int control(int fd, unsigned long request, unsigned long value) = 0;
  // An ioctl(2) that fills the buffer; -1 when the device refuses it.
  virtual int query(int fd, unsigned long request, void* buffer) = 0;
  virtual ssize_t write(int fd, const void* bytes, std::size_t count) = 0;
  virtual int close(int fd) = 0;

  // Hands the name of each entry of the directory to visit, in the order
  // the directory gives them, until visit returns true. False when the
  // directory cannot be read.
  using Visit = bool (*)(void* context, const char* name);
  virtual bool list(const char* directory, Visit visit, void* context) = 0;
};

// The calls of the machine itself.
SpeakerDevices& host_speaker_devices();

// Looks for the speaker at the first sound, never before: a run that sounds
// no tone opens no device. Never fails, never prints, takes nothing from the
// heap.
class LinuxSpeaker final : public Speaker {
 public:
  explicit LinuxSpeaker(SpeakerDevices& devices = host_speaker_devices());
  // Quiet, and the device closed.
  ~LinuxSpeaker() override;
  LinuxSpeaker(const LinuxSpeaker&) = delete;
  LinuxSpeaker& operator=(const LinuxSpeaker&) = delete;

  void sound(const ToneStep& step) override;
  void quiet() override;

 private:
  enum class Kind { not_looked_for, silent, console, event };
  void look_for_speaker();
  void send(const ToneStep& step);

  SpeakerDevices& devices_;
  Kind kind_ = Kind::not_looked_for;
  int fd_ = -1;
};

}  // namespace vortalix
