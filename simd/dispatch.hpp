// Instruction-set paths of the block routines. The hot code of the mapping
// and surface routines exists twice, compiled from one source: for the
// x86-64 baseline (namespace zunvek::generic) and for AVX2 (zunvek::avx2).
// Each exported routine is an indirect function: the dynamic linker asks
// the resolver once, when it binds the name, and from then on calls the
// chosen path directly; nothing of ours runs at load and nothing is stored.
//
// Both paths perform the same IEEE operations in the same order on every
// element (no fused multiply-add: the AVX2 path is not allowed FMA and the
// build forbids contraction), so a result does not depend on the path.
//
// The resolver asks the C library which features are active, so masking
// AVX2 through the C library's hardware-capability tunable selects the
// baseline path: the test of the paths relies on that.
//
// Elsewhere (no ELF indirect functions, another compiler, another CPU
// family) only the generic path is built and the exported routines forward
// to it.
#pragma once

#include <cstddef>  // defines the C library's identification macros

#if defined(__x86_64__) && defined(__ELF__) && defined(__GLIBC__) && \
    defined(__GNUC__) && !defined(__clang__) &&                      \
    __has_include(<sys/platform/x86.h>)
#define ZUNVEK_DISPATCH_AVX2 1
#include <sys/platform/x86.h>
#else
#define ZUNVEK_DISPATCH_AVX2 0
#endif

#if ZUNVEK_DISPATCH_AVX2

// Resolvers may run before the sanitizers' runtime is set up: nothing in
// them is instrumented.
#define ZUNVEK_RESOLVER \
  __attribute__((no_sanitize_address, no_sanitize_thread, no_sanitize_undefined, unused))

namespace zunvek::dispatch {

// AVX2 is usable: the CPU has it, the system saves its registers, and it
// has not been masked. Read from the C library's feature table (the same
// answer for every caller, so it needs no caching). Not noexcept: the C
// library does not declare its query as not throwing, and a noexcept
// wrapper would need unwinding data of its own.
ZUNVEK_RESOLVER inline bool avx2_active() {
  constexpr unsigned kBitsPerLeaf = 4 * 32;
  const cpuid_feature *leaf = __x86_get_cpuid_feature_leaf(x86_cpu_AVX2 / kBitsPerLeaf);
  const unsigned bit = x86_cpu_AVX2 % kBitsPerLeaf;
  return ((leaf->active_array[bit / 32] >> (bit % 32)) & 1u) != 0;
}

}  // namespace zunvek::dispatch

// Defines the exported routine `exported` as the indirect function that
// picks zunvek::avx2::family::path or zunvek::generic::family::path.
#define ZUNVEK_DISPATCHED_AS(family, path, exported)                          \
  extern "C" {                                                               \
  ZUNVEK_RESOLVER static decltype(&zunvek::generic::family::path)            \
      zunvek_resolve_##exported() {                                          \
    return zunvek::dispatch::avx2_active() ? &zunvek::avx2::family::path     \
                                           : &zunvek::generic::family::path; \
  }                                                                          \
  }                                                                          \
  extern "C" decltype(zunvek::generic::family::path) exported                \
      __attribute__((ifunc("zunvek_resolve_" #exported)))

// Declares a family's routines (the list macro `routines`) on every path.
#define ZUNVEK_DECLARE_PATHS(family, routines)                 \
  namespace zunvek::generic::family {                          \
  routines(ZUNVEK_PATH_ROUTINE)                                \
  }                                                            \
  namespace zunvek::avx2::family {                             \
  routines(ZUNVEK_PATH_ROUTINE)                                \
  }

#else

#define ZUNVEK_DISPATCHED_AS(family, path, exported) \
  extern "C" void exported ZUNVEK_PARAMS(path) noexcept { zunvek::generic::family::path ZUNVEK_ARGS(path); }

#define ZUNVEK_DECLARE_PATHS(family, routines) \
  namespace zunvek::generic::family {          \
  routines(ZUNVEK_PATH_ROUTINE)                \
  }

#endif

// A family writes the argument list of each dispatched routine once, in
// its routines.hpp: ZUNVEK_SIGNATURE_<name> is the parenthesised parameter
// list, a comma, and the same names parenthesised as arguments. The paths'
// declarations, their bodies' parameter lists and the forwarding routine
// where there is a single path are all derived from it. The public
// header's prototype stays the contract: the exported routine is declared
// with the path's type, and the compiler rejects a C function declared
// twice with different types.
#define ZUNVEK_PARAMS(name) ZUNVEK_FIRST_OF_(ZUNVEK_SIGNATURE_##name)
#define ZUNVEK_ARGS(name) ZUNVEK_SECOND_OF_(ZUNVEK_SIGNATURE_##name)
#define ZUNVEK_FIRST_OF_(signature) ZUNVEK_FIRST_(signature)
#define ZUNVEK_SECOND_OF_(signature) ZUNVEK_SECOND_(signature)
#define ZUNVEK_FIRST_(params, args) params
#define ZUNVEK_SECOND_(params, args) args

// One path's declaration of the routine `name`.
#define ZUNVEK_PATH_ROUTINE(name) void name ZUNVEK_PARAMS(name) noexcept;

// The exported routine `name`, with paths of the same name.
#define ZUNVEK_DISPATCHED(family, name) ZUNVEK_DISPATCHED_AS(family, name, name)
