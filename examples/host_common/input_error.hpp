// Bad input: a usage error or a file that cannot be read or measured. The
// message is for the user, as it stands; every host exits with status 2.
#pragma once

#include <stdexcept>

namespace host_common {

struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace host_common
