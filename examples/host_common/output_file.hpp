// Output files of the hosts: written beside their target under a temporary
// name and renamed onto it only once every byte is written and the file is
// closed, so that the target is never left half-written and every failure
// (a full disk, a file size limit, a directory that cannot be written) is
// reported. A target that is one of the inputs, under whatever name, that
// exists but is not a regular file, or that is read-only is refused before
// anything is written. A target that is a symbolic link is written through:
// the file it names is replaced, the link kept.
//
// The temporaries are ".<name>.<pid>.XXXXXX" (a file) and
// ".<name>.<pid>.pipe.XXXXXX" (a directory holding a pipe) beside the
// file written, <pid> the writing process's. SIGINT, SIGTERM and SIGHUP
// remove them before the process ends; after SIGKILL they stay, and the
// next output to the same name removes those whose process is gone.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "input_file.hpp"

namespace host_common {

// An output that cannot be written; the message names the file and the
// reason, for the user as it stands.
struct OutputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  // Creates the temporary file in the directory of the file written.
  // Throws OutputError.
  OutputFile(std::string target, const std::vector<FileIdentity> &inputs = {});
  // Removes the temporary file unless committed.
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Throws OutputError "cannot write '<target>': <reason>".
  void write(std::string_view bytes);
  // Flushes to the disk, closes and renames onto the target; throws
  // OutputError.
  void commit();

  const std::string &target() const { return target_; }
  // The file replaced: the target through its symbolic links.
  const std::string &written() const { return written_; }

 private:
  [[noreturn]] void fail(const std::string &reason) const;

  std::string target_;  // as given, for messages
  std::string written_; // the target, through its symbolic links
  std::string temporary_;
  int slot_ = -1;       // of the temporary among those removed on a signal
  int fd_ = -1;
  bool committed_ = false;
};

// For a writer that takes a file name only: `writer` is given the name of
// a pipe that ends like the target's name (extension included), and every
// byte written there goes through `file`. Throws OutputError for a write
// that failed, after `writer` returned.
void write_through(OutputFile &file, const std::function<void(const std::string &path)> &writer);

// Whether a file name ends in `tail` (an extension, say).
inline bool ends_with(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace host_common
