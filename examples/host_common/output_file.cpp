#include "output_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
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

// The temporaries of this process, removed by a signal that ends it: a
// fixed table the handler reads without locks or allocation.
struct Temporary {
  std::atomic<int> kind{0};  // 0 free, 1 a file, 2 a directory
  char path[PATH_MAX];
};
constexpr int kTemporaries = 8;
Temporary temporaries[kTemporaries];
std::mutex temporaries_lock;  // between threads that add and remove

extern "C" void remove_temporaries(int signal_number) {
  for (int kind : {1, 2})
    for (Temporary &t : temporaries)
      if (t.kind.load() == kind) (kind == 1 ? ::unlink(t.path) : ::rmdir(t.path));
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

int add_temporary(const std::string &path, int kind) {
  const std::lock_guard<std::mutex> hold(temporaries_lock);
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = remove_temporaries;
    sigemptyset(&action.sa_mask);
    // Not where the signal is ignored (a background job, nohup): it would
    // not end the process.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction before {};
      if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
      ::sigaction(s, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTemporaries; ++i)
    if (temporaries[i].kind.load() == 0) {
      std::memcpy(temporaries[i].path, path.c_str(), path.size() + 1);
      temporaries[i].kind.store(kind);
      return i;
    }
  return -1;
}

void drop_temporary(int slot) {
  if (slot < 0) return;
  const std::lock_guard<std::mutex> hold(temporaries_lock);
  temporaries[slot].kind.store(0);
}

// The file a path names through its symbolic links (followed up to 40
// deep); the path itself when it is none. A link whose target does not
// exist yet names that target.
std::string through_links(const std::string &path) {
  std::string at = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return at;
    const std::string link(buffer, static_cast<std::size_t>(n));
    at = link[0] == '/' ? link : joined(directory_of(at), link);
  }
  return at;
}

// Temporaries of earlier runs for the same name whose process is gone
// (ended by SIGKILL or a crash): ".<name>.<pid>." and more, <pid> no
// longer running.
void remove_stale_temporaries(const std::string &directory, const std::string &name) {
  DIR *dir = ::opendir(directory.c_str());
  if (!dir) return;
  const std::string prefix = "." + name + ".";
  while (const dirent *entry = ::readdir(dir)) {
    const std::string entry_name = entry->d_name;
    if (entry_name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::size_t digits = entry_name.find_first_not_of("0123456789", prefix.size());
    if (digits == prefix.size() || digits == std::string::npos || entry_name[digits] != '.') continue;
    const long pid = std::strtol(entry_name.c_str() + prefix.size(), nullptr, 10);
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string stale = joined(directory, entry_name);
    if (entry_name.find(".pipe.", digits) == digits) {
      // The pipe directory: its one pipe, then itself.
      if (DIR *inner = ::opendir(stale.c_str())) {
        while (const dirent *e = ::readdir(inner))
          if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            ::unlink(joined(stale, e->d_name).c_str());
        ::closedir(inner);
      }
      ::rmdir(stale.c_str());
    } else {
      ::unlink(stale.c_str());
    }
  }
  ::closedir(dir);
}

std::string temporary_prefix(const std::string &written) {
  return joined(directory_of(written),
                "." + name_of(written) + "." + std::to_string(static_cast<long>(::getpid())) + ".");
}

}  // namespace

OutputFile::OutputFile(std::string target, const std::vector<FileIdentity> &inputs)
    : target_(std::move(target)) {
  if (target_.empty() || target_.back() == '/') fail("the name is not a file name");
  written_ = through_links(target_);
  struct stat st {};
  mode_t mode = created_mode();
  if (::stat(written_.c_str(), &st) == 0) {
    const FileIdentity id{st.st_dev, st.st_ino};
    for (const FileIdentity &input : inputs)
      if (input == id) fail("it is an input file");
    if (!S_ISREG(st.st_mode)) fail("it is not a regular file (" + file_kind(st.st_mode) + ")");
    // Read-only for its owner, group and others alike (which root's
    // access() would not say), or not writable by this user.
    if ((st.st_mode & 0222) == 0 || (::access(written_.c_str(), W_OK) != 0 && errno == EACCES))
      fail("it is read-only");
    mode = st.st_mode & 07777;
  }
  remove_stale_temporaries(directory_of(written_), name_of(written_));
  std::string pattern = temporary_prefix(written_) + "XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) fail(std::strerror(errno));
  temporary_ = pattern;
  slot_ = add_temporary(temporary_, 1);
  if (::fchmod(fd_, mode) != 0) fail(std::strerror(errno));
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  drop_temporary(slot_);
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
  if (::rename(temporary_.c_str(), written_.c_str()) != 0) fail(std::strerror(errno));
  committed_ = true;
  drop_temporary(slot_);
  slot_ = -1;
}

void write_through(OutputFile &file, const std::function<void(const std::string &path)> &writer) {
  // A FIFO in a private directory beside the target, under the target's
  // own name (the writer may choose its format by the extension).
  std::string directory = temporary_prefix(file.written()) + "pipe.XXXXXX";
  if (!::mkdtemp(directory.data()))
    throw OutputError("cannot write '" + file.target() + "': " + std::strerror(errno));
  const std::string pipe = joined(directory, name_of(file.target()));
  struct Cleanup {
    const std::string &pipe, &directory;
    int pipe_slot, directory_slot;
    ~Cleanup() {
      ::unlink(pipe.c_str());
      ::rmdir(directory.c_str());
      drop_temporary(pipe_slot);
      drop_temporary(directory_slot);
    }
  } cleanup{pipe, directory, add_temporary(pipe, 1), -1};
  cleanup.directory_slot = add_temporary(directory, 2);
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
