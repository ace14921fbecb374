// Progress lines on stderr while a level runs long, only on a terminal.
#pragma once

#include <chrono>
#include <string>

namespace elasticity {

class Progress {
 public:
  // enabled: stderr is a terminal (and this process prints).
  explicit Progress(bool enabled) : enabled_(enabled) {}
  // A new level; expected_seconds is a guess from the level before.
  void start_level(const std::string &what, double expected_seconds);
  // Before each phase (an empty name ends the last one): shown once the
  // level has run a second, or from the start when it is expected to.
  void phase(const std::string &name);
  double level_seconds() const;

 private:
  bool enabled_;
  bool shown_ = false;
  double expected_ = 0.0;
  std::string what_, last_;
  std::chrono::steady_clock::time_point level_start_{}, phase_start_{};
};

}  // namespace elasticity
