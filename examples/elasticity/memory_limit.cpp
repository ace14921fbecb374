/*
 * Finds the smallest of several memory limits and keeps a message text naming its origin.
 * memory_limit passes the machine's memory, the address-space limit and the control groups' files
 * to take, which keeps a running minimum for this process and another for what processes share. A
 * value of 0 means "no limit known" throughout, so a file that is missing or says "max" drops out
 * without special handling.
 */
#include "memory_limit.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace elasticity {
namespace {

// On a tie the source met first stays. With shared false only bytes can fall, so a limit that
// holds for one process never lowers shared_bytes.
void take(MemoryLimit &limit, double bytes, const std::string &source, bool shared = true) {
  if (bytes <= 0.0) return;
  if (limit.bytes == 0.0 || bytes < limit.bytes) {
    limit.bytes = bytes;
    limit.source = source;
  }
  if (shared && (limit.shared_bytes == 0.0 || bytes < limit.shared_bytes)) {
    limit.shared_bytes = bytes;
    limit.shared_source = source;
  }
}

// A limit file's number; none for "max" (no limit), a missing file or
// anything else.
double limit_in(const std::string &file) {
  std::ifstream in(file);
  std::string text;
  // Digits only: "max" or a negative number gives 0, which take ignores.
  if (!(in >> text) || text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return 0.0;
  return std::stod(text);
}

// The limits of a group and of every group above it.
void group_limits(MemoryLimit &limit, const std::string &mount, std::string group,
                  const char *file, const std::string &source) {
  // For "/a/b" this reads the file under /a/b, then /a, then the mount itself, since a parent's
  // limit also binds its children.
  for (;;) {
    take(limit, limit_in(mount + group + "/" + file), source);
    if (group.empty() || group == "/") break;
    const std::size_t slash = group.find_last_of('/');
    group = slash == std::string::npos ? std::string() : group.substr(0, slash);
  }
}

}  // namespace

MemoryLimit memory_limit(const std::string &cgroup_root, const std::string &proc_cgroup) {
  MemoryLimit limit;
  const double pages = static_cast<double>(sysconf(_SC_PHYS_PAGES));
  const double page = static_cast<double>(sysconf(_SC_PAGE_SIZE));
  if (pages > 0 && page > 0) take(limit, pages * page, "this machine's");
  struct rlimit as {};
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
    take(limit, static_cast<double>(as.rlim_cur), "the address-space limit (ulimit -v)", false);
  // "0::/path" for version 2, "N:memory:/path" (among others) for 1.
  std::istringstream lines(proc_cgroup);
  for (std::string line; std::getline(lines, line);) {
    // In "0::/user" the colons are at 1 and 2, so controllers is empty and group is "/user".
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string group = line.substr(second + 1);
    if (controllers.empty()) {
      for (const char *mount : {"", "/unified"})
        group_limits(limit, cgroup_root + mount, group, "memory.max", "the control group's memory.max");
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      group_limits(limit, cgroup_root + "/memory", group, "memory.limit_in_bytes",
                   "the control group's memory limit");
    }
  }
  return limit;
}

MemoryLimit memory_limit() {
  std::ifstream in("/proc/self/cgroup");
  std::stringstream text;
  text << in.rdbuf();
  return memory_limit("/sys/fs/cgroup", text.str());
}

}  // namespace elasticity
