// Work whose faults must not take the host down (a third-party reader
// meeting a file it cannot take), run in a child process of its own: a
// crash ends the child, and the host reports it.
#pragma once

#include <functional>
#include <string>

namespace host_common {

struct ContainedResult {
  bool completed = false;  // the work returned and its result arrived whole
  std::string output;      // what it returned
  std::string fault;       // otherwise, e.g. "crashed (Segmentation fault)"
};

// Runs `work` in a forked child, which passes its result back through a
// pipe and ends with _exit (nothing of the parent's runs twice). The work
// must not throw.
ContainedResult run_contained(const std::function<std::string()> &work);

}  // namespace host_common
