// Progress lines on stderr while a level runs long, only on a terminal.
#pragma once

#include <chrono>
#include <string>
#include <utility>

namespace host_common {

class Progress {
 public:
  // program: the name the lines begin with; enabled: stderr is a terminal
  // (and this process prints).
  Progress(std::string program, bool enabled) : program_(std::move(program)), enabled_(enabled) {}
  // A new level; expected_seconds is a guess from the level before.
  void start_level(const std::string &what, double expected_seconds);
  // Before each phase (an empty name ends the last one): shown once the
  // level has run a second, or from the start when it is expected to.
  void phase(const std::string &name);
  double level_seconds() const;

 private:
  std::string program_;
  bool enabled_;
  bool shown_ = false;
  double expected_ = 0.0;
  std::string what_, last_;
  std::chrono::steady_clock::time_point level_start_{}, phase_start_{};
};

}  // namespace host_common
