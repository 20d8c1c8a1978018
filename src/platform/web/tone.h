// The alert tone through the page's Web Audio: the steps are handed over at
// once and the page schedules them itself, so the tone starts without the
// run waiting; silence cuts it off.
#pragma once

#include "platform/platform.h"

namespace vortalix {

class WebToneGenerator final : public ToneGenerator {
 public:
  void play(std::span<const ToneStep> steps) override;
  void silence() override;

 private:
  bool sounding_ = false;
};

}  // namespace vortalix
