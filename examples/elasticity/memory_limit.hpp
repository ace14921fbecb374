// The memory a run may use: the machine's, the process's address-space
// limit (ulimit -v) and its control group's limit, whichever is smallest.
#pragma once

#include <string>

namespace elasticity {

struct MemoryLimit {
  double bytes = 0.0;   // 0: unknown
  std::string source;   // for messages, e.g. "the address-space limit (ulimit -v)"
  // The same without the address-space limit, which holds for each
  // process alone: what all the processes of this machine (and group)
  // share.
  double shared_bytes = 0.0;
  std::string shared_source;
};

// cgroup_root: where the control groups are mounted (/sys/fs/cgroup);
// proc_cgroup: the text of /proc/self/cgroup. The groups' limits
// (memory.max of version 2, memory.limit_in_bytes of version 1) count
// from the process's group up to the root.
MemoryLimit memory_limit(const std::string &cgroup_root, const std::string &proc_cgroup);
// The same for this process.
MemoryLimit memory_limit();

}  // namespace elasticity
