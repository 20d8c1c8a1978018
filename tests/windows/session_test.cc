// Console control events: Ctrl-C and Ctrl-Break are ignored, closing the
// window, logging off and shutting down stop the run as a hang-up does.
// Wine cannot deliver these events to a program reliably, so the handler's
// work is tested here against a fake of the run's end.
#include "platform/windows/session.h"

#include <gtest/gtest.h>

#include "platform/windows/api.h"
#include "platform/windows/console.h"

namespace vortalix {
namespace {

class FakeRunEnd final : public RunEnd {
 public:
  void wait() override { ++waits; }
  int waits = 0;
};

TEST(WindowsSession, ControlEventsAndWhatTheyDo) {
  struct Case {
    unsigned long event;
    bool handled;
    int stop_signal;
    int waits;  // for the run to end before the process is ended
  } const cases[] = {
      {CTRL_C_EVENT, true, 0, 0},        {CTRL_BREAK_EVENT, true, 0, 0},
      {CTRL_CLOSE_EVENT, true, 1, 1},    {CTRL_LOGOFF_EVENT, true, 1, 1},
      {CTRL_SHUTDOWN_EVENT, true, 1, 1}, {99, false, 0, 0},  // not the tool's: the next handler's
  };
  for (const Case& c : cases) {
    StopRequest stop;
    FakeRunEnd end;
    EXPECT_EQ(handle_control_event(c.event, stop, end), c.handled) << c.event;
    EXPECT_EQ(stop.signal(), c.stop_signal) << c.event;
    EXPECT_EQ(end.waits, c.waits) << c.event;
  }
}

TEST(WindowsSession, TheStopIsAHangUp) {
  StopRequest stop;
  FakeRunEnd end;
  ASSERT_TRUE(handle_control_event(CTRL_CLOSE_EVENT, stop, end));
  EXPECT_EQ(stop.signal(), 1);  // SIGHUP's number: exit status 129
  // Ctrl-C after the close changes nothing.
  ASSERT_TRUE(handle_control_event(CTRL_C_EVENT, stop, end));
  EXPECT_EQ(stop.signal(), 1);
}

TEST(WindowsSession, StopSignalIsWhatTheEventsAsked) {
  StopRequest stop;
  WindowsSession session(stop);
  session.take_over();
  EXPECT_EQ(session.stop_signal(), 0);
  stop.request(HANG_UP_SIGNAL);
  EXPECT_EQ(session.stop_signal(), 1);
  session.put_back();
  session.put_back();
}

TEST(WindowsConsole, WhichKeysEndTheKeyWait) {
  struct Case {
    bool down;
    unsigned short key;
    bool counts;
  } const cases[] = {
      {true, 'A', true},          {true, VK_RETURN, true},   {true, VK_SPACE, true},
      {true, VK_ESCAPE, true},    {true, VK_F1, true},       {false, 'A', false},
      {true, VK_SHIFT, false},    {true, VK_LSHIFT, false},  {true, VK_CONTROL, false},
      {true, VK_RCONTROL, false}, {true, VK_MENU, false},    {true, VK_LWIN, false},
      {true, VK_CAPITAL, false},  {true, VK_NUMLOCK, false}, {true, VK_SCROLL, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(counts_as_key(c.down, c.key), c.counts) << c.key << " down " << c.down;
}

}  // namespace
}  // namespace vortalix
