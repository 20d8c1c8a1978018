// Where a Linux machine's speaker is looked for, and what it is sent:
// through devices that a test stands in for, since regular files cannot
// answer a speaker's requests.
#include "platform/posix/linux_speaker.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "failure/alert_tone.h"
#include "platform/posix/tone.h"
#include "support/temp_dir.h"

namespace vortalix {
namespace {

// A device that opens, and what it answers.
struct Device {
  bool console_tone = false;  // takes the console tone request: a virtual console
  unsigned long sounds = 0;   // the sound bits an input device reports
  // The query is still traced but returns -1, and the search has to pass over such a device just
  // like one without the tone bit.
  bool refuses_query = false;
};

// An input device reports its sounds as a mask in which bit n stands for sound code n. SND_TONE is
// 2, so this is 4; the bell (1) and the click (0) together make 3, which shares no bit with it.
constexpr unsigned long TONE = 1UL << SND_TONE;
constexpr unsigned long BELL_AND_CLICK = (1UL << SND_BELL) | (1UL << SND_CLICK);

// The machine's devices: every call is written to the trace, with the path
// of the descriptor it was made on.
class FakeDevices final : public SpeakerDevices {
 public:
  std::map<std::string, Device> devices;  // a path missing here does not open
  // Names by directory, handed out in the order given here. A directory missing from the map
  // cannot be listed, which is different from one with no entries.
  std::map<std::string, std::vector<std::string>> directories;
  std::vector<std::string> trace;
  // A set, so opens that agree on their flags leave one element, and a single deviating open shows
  // up as a second.
  std::set<int> flags;  // of every open

  // Built from the descriptors not yet closed, so an empty result means that every successful open
  // has had its close.
  std::set<std::string> open_paths() const {
    std::set<std::string> paths;
    for (const auto& [fd, path] : open_) paths.insert(path);
    return paths;
  }

  // Flags are noted before the path is looked up, so refused opens are checked too. Descriptors
  // only count up and are not reused, so a call on one already closed cannot land on a device
  // opened later.
  int open(const char* path, int open_flags) override {
    flags.insert(open_flags);
    if (!devices.contains(path)) {
      trace.push_back(std::string("open ") + path + ": refused");
      return -1;
    }
    trace.push_back(std::string("open ") + path);
    open_[next_fd_] = path;
    return next_fd_++;
  }

  // The call is traced before it is answered, so a refused probe appears in the expected calls as
  // well. A descriptor that is not open makes at() throw, which fails the test.
  int control(int fd, unsigned long request, unsigned long value) override {
    const std::string& path = open_.at(fd);
    if (request != KIOCSOUND) {
      trace.push_back("ioctl " + std::to_string(request) + " " + path);
      return -1;
    }
    trace.push_back("KIOCSOUND " + std::to_string(value) + " " + path);
    return devices.at(path).console_tone ? 0 : -1;
  }

  int query(int fd, unsigned long request, void* buffer) override {
    const std::string& path = open_.at(fd);
    // The request number encodes the buffer's size, so only a query for exactly one unsigned long
    // matches, and the copy below fits the buffer that was announced.
    if (request != EVIOCGBIT(EV_SND, sizeof(unsigned long))) {
      trace.push_back("ioctl " + std::to_string(request) + " " + path);
      return -1;
    }
    trace.push_back("EVIOCGBIT(EV_SND) " + path);
    const Device& device = devices.at(path);
    if (device.refuses_query) return -1;
    std::memcpy(buffer, &device.sounds, sizeof device.sounds);
    // A successful EVIOCGBIT returns the number of bytes copied, not 0, so a caller must take only
    // negative results as failure.
    return static_cast<int>(sizeof device.sounds);
  }

  // Takes exactly one input_event per call. Any other size is traced and refused, so a partial or
  // batched write shows up in the comparison.
  ssize_t write(int fd, const void* bytes, std::size_t count) override {
    const std::string& path = open_.at(fd);
    input_event event{};
    if (count != sizeof event) {
      trace.push_back("write of " + std::to_string(count) + " bytes " + path);
      return -1;
    }
    std::memcpy(&event, bytes, sizeof event);
    if (event.type == EV_SND && event.code == SND_TONE) {
      trace.push_back("SND_TONE " + std::to_string(event.value) + " " + path);
    } else {
      // An event other than a tone is accepted but leaves its own line, so a test that expects
      // only SND_TONE lines fails on it.
      trace.push_back("event " + std::to_string(event.type) + "," + std::to_string(event.code) +
                      " " + path);
    }
    return static_cast<ssize_t>(count);
  }

  // An unknown descriptor is traced instead of thrown on as in the other calls: the speaker closes
  // its device while being destroyed, and an exception leaving a destructor would end the whole
  // test program.
  int close(int fd) override {
    const auto found = open_.find(fd);
    if (found == open_.end()) {
      trace.push_back("close of a descriptor never opened");
      return -1;
    }
    // The path is read before the erase, which destroys it.
    trace.push_back("close " + found->second);
    open_.erase(found);
    return 0;
  }

  // A visitor that returns true ends the walk early, and the listing still counts as done. Only a
  // directory that is not in the map gives false.
  bool list(const char* directory, Visit visit, void* context) override {
    trace.push_back(std::string("list ") + directory);
    const auto found = directories.find(directory);
    if (found == directories.end()) return false;
    for (const std::string& name : found->second)
      if (visit(context, name.c_str())) break;
    return true;
  }

 private:
  std::map<int, std::string> open_;
  int next_fd_ = 5;
};

// Tried before the input directory is listed, so a machine that has this name needs no walk
// through its event devices.
const std::string PCSPKR = "/dev/input/by-path/platform-pcspkr-event-spkr";
// A directory of input devices as a machine has it, PC speaker at event3.
const std::vector<std::string> INPUT_ENTRIES = {".",      "..",     "by-path", "by-id",  "mice",
                                                "mouse0", "event0", "event1",  "event3", "event4"};

struct Case {
  const char* what;
  std::map<std::string, Device> devices;
  std::map<std::string, std::vector<std::string>> directories;
  // The calls of the search, one note (131 Hz, then quiet) and the end.
  std::vector<std::string> trace;
};

// Kept for as long as a generator plays from it.
const std::array<ToneStep, 2> ALERT = alert_tone_steps();

// The alert note: its sounding step, then quiet.
void sound_one_note(FakeDevices& devices) {
  // The speaker is destroyed on return, so its final quiet and its close are already in the trace
  // when the caller compares it.
  LinuxSpeaker speaker(devices);
  speaker.sound(ALERT[0]);
  speaker.quiet();
}

// The traces fix the search order: /dev/tty, /dev/tty0 and /dev/console, each probed with a silent
// KIOCSOUND 0, then the PC speaker's own name, then the event entries of /dev/input, asked for
// their sound bits. A device that fails its probe is closed before the next is opened, and the
// first that passes ends the search.
TEST(LinuxSpeaker, OpensTheFirstDeviceThatCanSoundAndClosesTheOthers) {
  // One note reaches the two kinds of device in different units. The console takes a divisor of
  // the PC timer's clock of about 1193182 Hz, so 131 Hz becomes 1193182 / 131 = 9108; an input
  // device takes the 131 itself. In the row with the speaker among the input devices, "mice" has
  // the tone bit yet is not opened, because its name is no event name, and event4 is not reached
  // because event3 already passed.
  const Case cases[] = {
      {"a virtual console as the controlling terminal",
       {{"/dev/tty", {.console_tone = true}}},
       {},
       {"open /dev/tty", "KIOCSOUND 0 /dev/tty",  // found
        "KIOCSOUND 9108 /dev/tty", "KIOCSOUND 0 /dev/tty", "KIOCSOUND 0 /dev/tty",
        "close /dev/tty"}},
      {"a terminal emulator's pseudo-terminal, with the console's tone at tty0",
       {{"/dev/tty", {}}, {"/dev/tty0", {.console_tone = true}}},
       {},
       {"open /dev/tty", "KIOCSOUND 0 /dev/tty", "close /dev/tty",  // refused
        "open /dev/tty0", "KIOCSOUND 0 /dev/tty0",                  // found
        "KIOCSOUND 9108 /dev/tty0", "KIOCSOUND 0 /dev/tty0", "KIOCSOUND 0 /dev/tty0",
        "close /dev/tty0"}},
      {"only the system console",
       {{"/dev/tty0", {}}, {"/dev/console", {.console_tone = true}}},
       {},
       {"open /dev/tty: refused", "open /dev/tty0", "KIOCSOUND 0 /dev/tty0", "close /dev/tty0",
        "open /dev/console", "KIOCSOUND 0 /dev/console", "KIOCSOUND 9108 /dev/console",
        "KIOCSOUND 0 /dev/console", "KIOCSOUND 0 /dev/console", "close /dev/console"}},
      {"no console tone: the PC speaker by its own name",
       {{"/dev/tty", {}}, {PCSPKR, {.sounds = TONE}}},
       {{"/dev/input", INPUT_ENTRIES}},
       {"open /dev/tty", "KIOCSOUND 0 /dev/tty", "close /dev/tty", "open /dev/tty0: refused",
        "open /dev/console: refused", "open " + PCSPKR, "EVIOCGBIT(EV_SND) " + PCSPKR,
        "SND_TONE 131 " + PCSPKR, "SND_TONE 0 " + PCSPKR, "SND_TONE 0 " + PCSPKR,
        "close " + PCSPKR}},
      {"the PC speaker among the input devices",
       {{"/dev/input/event0", {.sounds = BELL_AND_CLICK}},
        {"/dev/input/event1", {.refuses_query = true}},
        {"/dev/input/event3", {.sounds = TONE}},
        {"/dev/input/event4", {.sounds = TONE}},
        {"/dev/input/mice", {.sounds = TONE}}},
       {{"/dev/input", INPUT_ENTRIES}},
       {"open /dev/tty: refused", "open /dev/tty0: refused", "open /dev/console: refused",
        "open " + PCSPKR + ": refused", "list /dev/input",
        // A keyboard that only rings a bell, and one that does not say.
        "open /dev/input/event0", "EVIOCGBIT(EV_SND) /dev/input/event0", "close /dev/input/event0",
        "open /dev/input/event1", "EVIOCGBIT(EV_SND) /dev/input/event1", "close /dev/input/event1",
        "open /dev/input/event3", "EVIOCGBIT(EV_SND) /dev/input/event3",
        "SND_TONE 131 /dev/input/event3", "SND_TONE 0 /dev/input/event3",
        "SND_TONE 0 /dev/input/event3", "close /dev/input/event3"}},
      {"input devices, none of which can sound",
       {{"/dev/input/event0", {.sounds = BELL_AND_CLICK}},
        {"/dev/input/event1", {}},
        {"/dev/input/event3", {}},
        {"/dev/input/event4", {.refuses_query = true}}},
       {{"/dev/input", INPUT_ENTRIES}},
       {"open /dev/tty: refused", "open /dev/tty0: refused", "open /dev/console: refused",
        "open " + PCSPKR + ": refused", "list /dev/input", "open /dev/input/event0",
        "EVIOCGBIT(EV_SND) /dev/input/event0", "close /dev/input/event0", "open /dev/input/event1",
        "EVIOCGBIT(EV_SND) /dev/input/event1", "close /dev/input/event1", "open /dev/input/event3",
        "EVIOCGBIT(EV_SND) /dev/input/event3", "close /dev/input/event3", "open /dev/input/event4",
        "EVIOCGBIT(EV_SND) /dev/input/event4", "close /dev/input/event4"}},
      {"no speaker at all, and no input devices to list",
       {},
       {},
       {"open /dev/tty: refused", "open /dev/tty0: refused", "open /dev/console: refused",
        "open " + PCSPKR + ": refused", "list /dev/input"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDevices devices;
    // The fake has to be filled before the note, since the search runs at the first sound.
    devices.devices = c.devices;
    devices.directories = c.directories;
    sound_one_note(devices);
    EXPECT_EQ(devices.trace, c.trace);
    // The message is evaluated only when the check fails, so begin() is not dereferenced on an
    // empty set.
    EXPECT_TRUE(devices.open_paths().empty()) << "left open: " << *devices.open_paths().begin();
    // Write-only, never blocking, never taken as the controlling terminal,
    // and not handed to another program.
    EXPECT_EQ(devices.flags, std::set<int>{O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC});
  }
}

// Two sounds, but one search: the opens and the probe appear once, and the second sound goes
// straight to the descriptor kept from the first.
TEST(LinuxSpeaker, LooksOnceAndKeepsWhatItFound) {
  FakeDevices devices;
  devices.devices = {{"/dev/tty0", {.console_tone = true}}};
  {
    LinuxSpeaker speaker(devices);
    speaker.sound({262, 4554, 5});
    speaker.quiet();
    speaker.sound({523, 2281, 5});
    // Checked while the speaker still lives, because its end closes the device.
    EXPECT_EQ(devices.open_paths(), std::set<std::string>{"/dev/tty0"});
  }
  // The second sound has no quiet() after it, so the last KIOCSOUND 0 is the speaker's own on
  // destruction: a note still sounding is stopped before the close. The divisors follow the same
  // clock: 1193182 / 262 gives 4554, and 1193182 / 523 gives 2281.
  const std::vector<std::string> trace = {
      "open /dev/tty: refused",   "open /dev/tty0",        "KIOCSOUND 0 /dev/tty0",
      "KIOCSOUND 4554 /dev/tty0", "KIOCSOUND 0 /dev/tty0", "KIOCSOUND 2281 /dev/tty0",
      "KIOCSOUND 0 /dev/tty0",    "close /dev/tty0",
  };
  EXPECT_EQ(devices.trace, trace);
}

// With no sound before it, neither quiet() nor the destructor has a device to act on, so the trace
// stays empty and a run without an alert opens nothing.
TEST(LinuxSpeaker, LooksForNothingUntilItIsToSound) {
  FakeDevices devices;
  devices.devices = {{"/dev/tty", {.console_tone = true}}};
  {
    LinuxSpeaker speaker(devices);
    speaker.quiet();
  }
  EXPECT_TRUE(devices.trace.empty()) << devices.trace.front();
}

TEST(LinuxSpeaker, SoundsTheAlertNoteThroughTheToneGenerator) {
  FakeDevices devices;
  devices.devices = {{"/dev/tty", {.console_tone = true}}};
  {
    LinuxSpeaker speaker(devices);
    // Declared after the speaker and so destroyed before it: the generator holds on to the speaker
    // and must not outlive it.
    PosixToneGenerator tone(speaker);
    tone.play(ALERT);
    tone.silence();
  }
  const std::vector<std::string> trace = {
      "open /dev/tty",        "KIOCSOUND 0 /dev/tty", "KIOCSOUND 9108 /dev/tty",
      "KIOCSOUND 0 /dev/tty", "KIOCSOUND 0 /dev/tty", "close /dev/tty",
  };
  // These are the same calls as in the first row of the search table, where the speaker was driven
  // directly, so the generator adds none of its own.
  EXPECT_EQ(devices.trace, trace);
}

// The machine's own calls, on what a test can make.
class HostSpeakerDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each temporary stream creates an empty file and closes it at once; the size check further
    // down relies on the files starting empty.
    for (const char* name : {"event0", "event1", "event2"}) std::ofstream(directory_ + "/" + name);
  }
  vortalix::testing::TempDir temporary_;
  // Bound to the path inside temporary_, which must therefore be declared first.
  const std::string& directory_ = temporary_.path();
};

// The visitor's state, passed through the listing as a bare pointer. A stop_after above the number
// of entries, such as 100 for the five here, lets the listing run to its end.
struct Listing {
  std::size_t stop_after;  // names
  std::vector<std::string> names;
};

// The name is copied, since the pointer need not stay valid after the call. The count is compared
// after the name is added, so a stop_after of 2 stops on the second name, while 0 would never
// match.
bool take_name(void* context, const char* name) {
  auto& listing = *static_cast<Listing*>(context);
  listing.names.emplace_back(name);
  return listing.names.size() == listing.stop_after;
}

TEST_F(HostSpeakerDevices, ListADirectoryUntilTheVisitorHasEnough) {
  SpeakerDevices& devices = host_speaker_devices();
  Listing all{100, {}};
  ASSERT_TRUE(devices.list(directory_.c_str(), &take_name, &all));
  // A directory gives its entries in no fixed order, so they are sorted before the comparison. "."
  // and ".." are expected too: the listing does not filter them, and the visitor has to.
  std::sort(all.names.begin(), all.names.end());
  EXPECT_EQ(all.names, (std::vector<std::string>{".", "..", "event0", "event1", "event2"}));

  Listing two{2, {}};
  ASSERT_TRUE(devices.list(directory_.c_str(), &take_name, &two));
  // Only the number is checked, because which two names come first is up to the file system. The
  // early stop still counts as a successful listing.
  EXPECT_EQ(two.names.size(), 2u);

  Listing none{100, {}};
  EXPECT_FALSE(devices.list((directory_ + "/missing").c_str(), &take_name, &none));
  EXPECT_TRUE(none.names.empty());
}

// Opening and writing succeed even on a plain file, so neither proves that a speaker is there;
// only the refused requests tell the two apart.
TEST_F(HostSpeakerDevices, ARegularFileOpensButRefusesTheSpeakersRequests) {
  SpeakerDevices& devices = host_speaker_devices();
  const std::string path = directory_ + "/event0";
  const int fd = devices.open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(devices.control(fd, KIOCSOUND, 0UL), -1);
  unsigned long sounds[1] = {};
  EXPECT_EQ(devices.query(fd, EVIOCGBIT(EV_SND, sizeof sounds), sounds), -1);
  const input_event event{};
  EXPECT_EQ(devices.write(fd, &event, sizeof event), static_cast<ssize_t>(sizeof event));
  EXPECT_EQ(devices.close(fd), 0);
  // Read after the close: the file began empty, so its size shows that exactly one event was
  // written.
  EXPECT_EQ(std::filesystem::file_size(path), sizeof event);
  // Without O_CREAT a missing path is refused, not created.
  EXPECT_EQ(devices.open((directory_ + "/missing").c_str(), O_WRONLY), -1);
}

// The machine's own devices, each call passed on and the last sound sent to
// each open descriptor kept: 0 is quiet.
class MachineDevices final : public SpeakerDevices {
 public:
  std::map<int, unsigned long> sounding;  // by descriptor, while open

  int open(const char* path, int flags) override {
    const int fd = host_speaker_devices().open(path, flags);
    // A device just opened counts as quiet until a sound is accepted on it.
    if (fd >= 0) sounding[fd] = 0;
    return fd;
  }
  int control(int fd, unsigned long request, unsigned long value) override {
    const int result = host_speaker_devices().control(fd, request, value);
    // Only a request the device accepted changes the record; a refused probe leaves it as it was.
    if (request == KIOCSOUND && result == 0) sounding[fd] = value;
    return result;
  }
  int query(int fd, unsigned long request, void* buffer) override {
    return host_speaker_devices().query(fd, request, buffer);
  }
  ssize_t write(int fd, const void* bytes, std::size_t count) override {
    const ssize_t written = host_speaker_devices().write(fd, bytes, count);
    input_event event{};
    // The bytes are read as an event only if one whole event was asked for and written, so a
    // failed or short write does not count as a sound.
    if (count == sizeof event && written == static_cast<ssize_t>(count)) {
      std::memcpy(&event, bytes, sizeof event);
      if (event.type == EV_SND && event.code == SND_TONE)
        sounding[fd] = static_cast<unsigned long>(event.value);
    }
    return written;
  }
  int close(int fd) override {
    // Forgotten at the close, so quiet() judges open descriptors only and an empty map means that
    // nothing was left open.
    sounding.erase(fd);
    return host_speaker_devices().close(fd);
  }
  bool list(const char* directory, Visit visit, void* context) override {
    return host_speaker_devices().list(directory, visit, context);
  }

  // True for an empty map as well, which is how a machine without a usable speaker passes.
  bool quiet() const {
    return std::all_of(sounding.begin(), sounding.end(),
                       [](const auto& device) { return device.second == 0; });
  }
};

// Whatever this machine offers, silence included: after each stop every
// device the speaker holds is quiet, and no later step of the note sounds
// once the generator is gone.
TEST(LinuxSpeaker, TheMachinesOwnSpeakerIsQuietAfterEachStop) {
  MachineDevices devices;
  {
    LinuxSpeaker speaker(devices);
    {
      PosixToneGenerator tone(speaker);
      tone.play(ALERT);
      EXPECT_LE(devices.sounding.size(), 1u) << "the speaker holds one device at most";
      tone.silence();
      EXPECT_TRUE(devices.quiet());
      // Played again after a stop, to show that silence() leaves the generator usable and that the
      // second stop works like the first.
      tone.play(ALERT);
      tone.silence();
      EXPECT_TRUE(devices.quiet());
    }
    // The generator is gone but the speaker is not, so this quiet cannot be credited to the
    // speaker's own destructor.
    EXPECT_TRUE(devices.quiet());
  }
  EXPECT_TRUE(devices.sounding.empty()) << "the speaker's device is left open";
}

}  // namespace
}  // namespace vortalix
