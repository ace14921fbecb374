// Input files as the hosts read them: regular files only, opened without
// waiting (a FIFO, a device or a directory is refused, never read), and
// known by device and inode so that an output cannot overwrite one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host_common {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity &o) const { return device == o.device && inode == o.inode; }
};

// The identity of whatever `path` names now (links followed); none if it
// does not exist.
std::optional<FileIdentity> file_identity(const std::string &path);

// Names of input files for reports: each file's base name, or the path as
// given where two files share a base name (their results must not be
// merged into one case).
std::vector<std::string> input_names(const std::vector<std::string> &paths);

// What a file that is not regular is, for messages: "a directory", ...
std::string file_kind(mode_t mode);

// An open regular file. Throws InputError "cannot open <what> '<path>':
// <reason>" or "'<path>' is not a regular file (<kind>)".
class InputFile {
 public:
  InputFile(const std::string &path, const std::string &what);
  ~InputFile();
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;

  int fd() const { return fd_; }
  const std::string &path() const { return path_; }
  std::uint64_t size() const { return size_; }
  FileIdentity identity() const { return identity_; }

  // At most `limit` bytes from the start of the file.
  std::string prefix(std::size_t limit) const;

 private:
  int fd_ = -1;
  std::string path_;
  std::uint64_t size_ = 0;
  FileIdentity identity_;
};

}  // namespace host_common
