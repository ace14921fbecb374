// Whether the element library is bound to the stand-in kernel's own vector
// update and zeroing, so that the Jacobian may be formed in registers: the
// same products and sums in the same order as the calls, the same bits,
// nothing observable but the time.
//
// The stand-in kernel exports, besides e_daxpy and e_dzero, one alias of
// each (the alias of e_daxpy is an indirect function with e_daxpy's
// resolver, so it resolves to the same body). This library refers to the
// aliases weakly and compares, on every call, what the dynamic linker bound
// to them with what it bound to e_daxpy and e_dzero (the addresses in this
// library's global offset table). A host routine of either name, defined in
// the executable or preloaded, or a replacement kernel without the aliases
// (the weak references are then null), makes them differ, and every update
// stays a call. Taking the routines' addresses inside the kernel would not
// do: those references are interposed too, and would answer "ours" for a
// host's routine.
//
// Nothing is stored: both addresses sit in relocation-read-only slots. On
// targets without ELF weak references and indirect functions (Windows)
// there is no equally safe test, and the answer is always no.
#pragma once

#include "zunvek_kernel.h"

#if defined(__ELF__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define ZUNVEK_OWN_KERNEL_TEST 1
// Typed as the routines they alias.
extern "C" {
decltype(e_daxpy) zunvek_standin_e_daxpy __attribute__((weak));
decltype(e_dzero) zunvek_standin_e_dzero __attribute__((weak));
}
#else
#define ZUNVEK_OWN_KERNEL_TEST 0
#endif

namespace zunvek::kernel {

#if ZUNVEK_OWN_KERNEL_TEST
// An address the compiler cannot reason about: two distinct functions'
// addresses may otherwise be folded to unequal.
template <typename F>
inline F *opaque(F *f) noexcept {
  __asm__("" : "+r"(f));
  return f;
}
#endif

inline bool vector_routines_are_own() noexcept {
#if ZUNVEK_OWN_KERNEL_TEST
  auto *own_axpy = opaque(&zunvek_standin_e_daxpy);
  auto *own_zero = opaque(&zunvek_standin_e_dzero);
  return own_axpy != nullptr && own_zero != nullptr && opaque(&e_daxpy) == own_axpy &&
         opaque(&e_dzero) == own_zero;
#else
  return false;
#endif
}

}  // namespace zunvek::kernel
