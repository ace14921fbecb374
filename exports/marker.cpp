// The marker export: carries the module's name so a host or a packaging
// check can tell this library apart. Nothing in the library calls it.
#include "zunvek_elem.h"

extern "C" int QUORVEX_VORN2_INTERNAL_ZUNVekElemShared(void) noexcept {
  return 1;
}
