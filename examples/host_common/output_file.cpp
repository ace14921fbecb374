#include "output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace host_common {
namespace {

std::string directory_of(const std::string &path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string &directory, const std::string &name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

// The permissions a newly created file gets: 0666 less the umask.
mode_t created_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string target, const std::vector<FileIdentity> &inputs)
    : target_(std::move(target)) {
  if (target_.empty() || target_.back() == '/') fail("the name is not a file name");
  struct stat st {};
  mode_t mode = created_mode();
  if (::stat(target_.c_str(), &st) == 0) {
    const FileIdentity id{st.st_dev, st.st_ino};
    for (const FileIdentity &input : inputs)
      if (input == id) fail("it is an input file");
    if (!S_ISREG(st.st_mode)) fail("it is not a regular file (" + file_kind(st.st_mode) + ")");
    mode = st.st_mode & 07777;
  }
  std::string pattern = joined(directory_of(target_), "." + name_of(target_) + ".XXXXXX");
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) fail(std::strerror(errno));
  temporary_ = pattern;
  if (::fchmod(fd_, mode) != 0) fail(std::strerror(errno));
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::fail(const std::string &reason) const {
  throw OutputError("cannot write '" + target_ + "': " + reason);
}

void OutputFile::write(std::string_view bytes) {
  if (fd_ < 0) fail("the file is already closed");
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void OutputFile::commit() {
  if (fd_ < 0) fail("the file is already closed");
  // Errors of delayed writes show at fsync or close, not before.
  if (::fsync(fd_) != 0) fail(std::strerror(errno));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(std::strerror(errno));
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(std::strerror(errno));
  committed_ = true;
}

void write_through(OutputFile &file, const std::function<void(const std::string &path)> &writer) {
  // A FIFO in a private directory beside the target, under the target's
  // own name (the writer may choose its format by the extension).
  std::string directory =
      joined(directory_of(file.target()), "." + name_of(file.target()) + ".pipe.XXXXXX");
  if (!::mkdtemp(directory.data()))
    throw OutputError("cannot write '" + file.target() + "': " + std::strerror(errno));
  const std::string pipe = joined(directory, name_of(file.target()));
  struct Cleanup {
    const std::string &pipe, &directory;
    ~Cleanup() {
      ::unlink(pipe.c_str());
      ::rmdir(directory.c_str());
    }
  } cleanup{pipe, directory};
  if (::mkfifo(pipe.c_str(), 0600) != 0)
    throw OutputError("cannot write '" + file.target() + "': " + std::strerror(errno));
  // The read end first (not waiting for a writer), then a write end held
  // open across the writer's own opens and closes: the reader meets the
  // end of the data only once this one is closed too.
  const int in = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) throw OutputError("cannot write '" + file.target() + "': " + std::strerror(errno));
  const int keep = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
  if (keep < 0) {
    const int error = errno;
    ::close(in);
    throw OutputError("cannot write '" + file.target() + "': " + std::strerror(error));
  }
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);

  std::string error;  // the first failure; the pipe is drained regardless
  std::thread copier([&] {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (error.empty()) error = "cannot write '" + file.target() + "': " + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      if (!error.empty()) continue;
      try {
        file.write(std::string_view(buffer, static_cast<std::size_t>(n)));
      } catch (const OutputError &e) {
        error = e.what();
      }
    }
  });
  struct Join {
    std::thread &copier;
    int keep, in;
    ~Join() {
      ::close(keep);
      copier.join();
      ::close(in);
    }
  };
  {
    Join join{copier, keep, in};
    writer(pipe);
  }
  if (!error.empty()) throw OutputError(error);
}

}  // namespace host_common
