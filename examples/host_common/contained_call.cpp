/*
 * Forks a child that writes the work's returned bytes into a pipe, which the parent drains before
 * it waits for the exit status that decides between a result and a fault text.
 */
#include "contained_call.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host_common {

ContainedResult run_contained(const std::function<std::string()> &work) {
  ContainedResult result;
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) {
    result.fault = std::string("could not start (") + std::strerror(errno) + ")";
    return result;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    result.fault = std::string("could not start (") + std::strerror(errno) + ")";
    ::close(channel[0]);
    ::close(channel[1]);
    return result;
  }
  if (child == 0) {
    ::close(channel[0]);
    const std::string bytes = work();
    // A write may take only part of the bytes, so done advances by what was accepted; an empty
    // result skips the loop and still counts as completed.
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(channel[1], bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(1);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  // All of it before waiting: a result larger than the pipe holds would
  // otherwise keep the child from ending.
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file, which comes only once no process holds the write end; the parent has
    // therefore closed its own copy first.
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    result.fault = std::string("crashed (") + strsignal(WTERMSIG(status)) + ")";
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.fault = "failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  } else {
    result.completed = true;
  }
  // Bytes from a child that then failed may be a fragment, so they are dropped.
  if (!result.completed) result.output.clear();
  return result;
}

}  // namespace host_common
