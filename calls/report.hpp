// Report-then-obey: the one way an element routine reports an invalid
// argument. The error routine gets the address of the caller's own value
// (so it may correct it in place), the message and its length, and errctx
// unchanged; an answer of 1 means abort, anything else means go on.
#pragma once

#include "calls/messages.hpp"
#include "zunvek_kernel.h"

namespace zunvek {

// True when the error routine asked the caller to abort.
inline bool report_aborts(int *value, const Message &message,
                          void *errctx) noexcept {
  return ehrprog(value, message.text, errctx, message.length) == 1;
}

// An invalid option: report it and return the status the routine passes up
// (1 on abort, 0 to go on with nothing computed).
inline int reject_option(int *iopt, const Message &message,
                         void *errctx) noexcept {
  return report_aborts(iopt, message, errctx) ? 1 : 0;
}

// A ranged value (point number, face/edge number): valid when lo <= v <= hi.
// Out of range, it is reported; on "go on" it is re-read. Returns false when
// the caller must stop with status 1: the error routine aborted, or the
// re-read value is still outside the range (no table is ever read with it).
inline bool check_range(int *value, int lo, int hi, const Message &message,
                        void *errctx) noexcept {
  if (*value >= lo && *value <= hi) return true;
  if (report_aborts(value, message, errctx)) return false;
  return *value >= lo && *value <= hi;
}

}  // namespace zunvek
