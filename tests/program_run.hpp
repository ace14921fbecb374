// Runs a host program through the shell and keeps its exit status and
// output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace host_testing {

struct ProgramRun {
  int status = -1;
  std::string output;
};

// args as for a shell; stderr is kept with stdout unless only_stdout;
// shell commands in `before` run first, in the same shell (ulimit, trap).
inline ProgramRun run_executable(const std::string &program, const std::string &args,
                                 bool only_stdout = false, const std::string &before = "") {
  const std::string command = before + "'" + program + "' " + args +
                              (only_stdout ? " 2>/dev/null" : " 2>&1");
  ProgramRun run;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

}  // namespace host_testing
