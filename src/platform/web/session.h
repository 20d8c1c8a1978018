// A run in the page: there is no break key and no signal (closing the page
// ends every run), and the end of the run hands the files that it made to
// the page, then exits the module's instance, which is never run again.
#pragma once

#include "platform/platform.h"
#include "platform/web/file_system.h"

namespace vortalix {

class WebSession final : public Session {
 public:
  explicit WebSession(WebFileSystem& files) : files_(files) {}
  void take_over() override {}
  void put_back() override {}
  [[nodiscard]] int stop_signal() override { return 0; }
  [[noreturn]] void end(int exit_status) override;

 private:
  WebFileSystem& files_;
};

}  // namespace vortalix
