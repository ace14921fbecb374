/*
 * Opens input files so that nothing but a regular file is accepted, and tells files apart by
 * device and inode. The InputFile constructor opens first and then asks fstat about the
 * descriptor, so the answer concerns the file actually held. The object owns the descriptor until
 * it is destroyed.
 */
#include "input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "input_error.hpp"

namespace host_common {

std::optional<FileIdentity> file_identity(const std::string &path) {
  struct stat st {};
  // Any failure of stat gives nullopt, a directory that may not be searched included.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::vector<std::string> input_names(const std::vector<std::string> &paths) {
  auto base = [](const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  };
  std::vector<std::string> out;
  for (const std::string &path : paths) {
    std::size_t same = 0;
    // A path counts itself, so 1 means a unique base name. "a/x.msh" and "b/x.msh" both stay
    // whole, while "c/y.msh" becomes "y.msh".
    for (const std::string &other : paths) same += base(other) == base(path) ? 1 : 0;
    out.push_back(same > 1 ? path : base(path));
  }
  return out;
}

std::string file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISREG(mode)) return "a regular file";
  return "not a file";
}

InputFile::InputFile(const std::string &path, const std::string &what) : path_(path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
  // writer; it is refused below once fstat shows what it is.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) throw InputError("cannot open " + what + " '" + path + "': " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    // Saved because close may change errno. The descriptor is closed by hand here and below, as a
    // constructor that throws gets no destructor call.
    const int error = errno;
    ::close(fd_);
    throw InputError("cannot open " + what + " '" + path + "': " + std::strerror(error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw InputError("'" + path + "' is not a regular file (" + file_kind(st.st_mode) + ")");
  }
  // Reads of a regular file never wait; clear the flag all the same so
  // that nothing downstream meets EAGAIN.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  size_ = static_cast<std::uint64_t>(st.st_size);
  identity_ = {st.st_dev, st.st_ino};
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string InputFile::prefix(std::size_t limit) const {
  std::string out(limit, '\0');
  std::size_t have = 0;
  while (have < limit) {
    // pread may return fewer bytes than asked, hence the loop; it also leaves the descriptor's own
    // position alone. A file shorter than the limit gives a shorter string.
    const ssize_t n = ::pread(fd_, out.data() + have, limit - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InputError("cannot read '" + path_ + "': " + std::strerror(errno));
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  out.resize(have);
  return out;
}

}  // namespace host_common
