/*
 * Times a level and its phases with the steady clock; phase closes the line of the phase before it
 * and opens its own, so start_level comes first to clear the last name.
 */
#include "progress.hpp"

#include <cstdio>

namespace host_common {

void Progress::start_level(const std::string &what, double expected_seconds) {
  what_ = what;
  expected_ = expected_seconds;
  shown_ = false;
  last_.clear();
  level_start_ = phase_start_ = std::chrono::steady_clock::now();
}

double Progress::level_seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - level_start_).count();
}

void Progress::phase(const std::string &name) {
  const auto now = std::chrono::steady_clock::now();
  if (enabled_ && (expected_ > 1.0 || level_seconds() > 1.0)) {
    if (!last_.empty())
      std::fprintf(stderr, "%s: %s: %s done in %.1f s\n", program_.c_str(), what_.c_str(),
                   last_.c_str(), std::chrono::duration<double>(now - phase_start_).count());
    if (!name.empty())
      std::fprintf(stderr, "%s: %s: %s ...\n", program_.c_str(), what_.c_str(), name.c_str());
    shown_ = true;
  }
  // Kept even when nothing was printed, so a quiet phase still gets its full time once lines
  // appear.
  last_ = name;
  phase_start_ = now;
}

}  // namespace host_common
