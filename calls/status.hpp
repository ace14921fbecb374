// Status results shared by every routine that can fail.
#pragma once

#include "zunvek_elem.h"

namespace zunvek {

inline constexpr int kDone = ZUNVEK_DONE;
inline constexpr int kAbort = ZUNVEK_ABORT;

}  // namespace zunvek
