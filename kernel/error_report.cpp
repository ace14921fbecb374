// ehrprog: the kernel's error routine. errctx selects the handling per call
// (see zunvek_kernel.h); nothing is kept between calls.
#include "zunvek_kernel.h"

#include <cstdio>

extern "C" int ehrprog(int *value, const char *text, void *errctx,
                       int length) noexcept {
  if (errctx != nullptr) {
    auto *handler = static_cast<zunvek_error_handler *>(errctx);
    if (handler->handle == nullptr) return 1;
    return handler->handle(handler, value, text, length);
  }
  // The text carries no terminator: print exactly `length` characters.
  const int shown = (text != nullptr && length > 0) ? length : 0;
  if (value != nullptr) {
    std::fprintf(stderr, "ZUNVEKMathKernel: %.*s (value %d)\n", shown,
                 shown ? text : "", *value);
  } else {
    std::fprintf(stderr, "ZUNVEKMathKernel: %.*s\n", shown, shown ? text : "");
  }
  return 1;
}
