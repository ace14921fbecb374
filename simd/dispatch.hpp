// Instruction-set paths of the block routines. The hot code of the mapping
// and surface routines (and the kernel's vector update) exists three
// times, compiled from one source: for the x86-64 baseline (namespace
// zunvek::generic), for AVX2 (zunvek::avx2) and for AVX-512 (zunvek::avx512,
// eight doubles per register).
// Each exported routine is an indirect function: the dynamic linker asks
// the resolver once, when it binds the name, and from then on calls the
// chosen path directly; nothing of ours runs at load and nothing is stored.
//
// All paths perform the same IEEE operations in the same order on every
// element (no fused multiply-add: the vector paths are not allowed FMA and
// the build forbids contraction), so a result does not depend on the path.
//
// The resolver asks the C library which features are active, so masking
// AVX-512F through the C library's hardware-capability tunable selects the
// AVX2 path and masking AVX2 the baseline: the test of the paths relies on
// that.
//
// Elsewhere (no ELF indirect functions, another compiler, another CPU
// family) only the generic path is built, and its bodies are the exported
// routines.
//
// A family lists its dispatched routines in its routines.hpp; each path
// declares them from the public header's prototypes (ZUNVEK_PATH_ROUTINE),
// so that header is the one parameter list, and each body writes its
// parameters out.
#pragma once

#include <cstddef>  // defines the C library's identification macros

#if defined(__x86_64__) && defined(__ELF__) && defined(__GLIBC__) && \
    defined(__GNUC__) && !defined(__clang__) &&                      \
    __has_include(<sys/platform/x86.h>)
#define ZUNVEK_DISPATCH_AVX2 1
#define ZUNVEK_DISPATCH_AVX512 1
#include <sys/platform/x86.h>
#else
#define ZUNVEK_DISPATCH_AVX2 0
#define ZUNVEK_DISPATCH_AVX512 0
#endif

#if ZUNVEK_DISPATCH_AVX2

// Resolvers may run before the sanitizers' runtime is set up: nothing in
// them is instrumented.
#define ZUNVEK_RESOLVER \
  __attribute__((no_sanitize_address, no_sanitize_thread, no_sanitize_undefined, unused))

namespace zunvek::dispatch {

// Whether a feature is usable: the CPU has it, the system saves its
// registers, and it has not been masked. Read from the C library's
// feature table (the same answer for every caller, so it needs no
// caching). Not noexcept: the C library does not declare its query as not
// throwing, and a noexcept wrapper would need unwinding data of its own.
ZUNVEK_RESOLVER inline bool active(unsigned feature) {
  constexpr unsigned kBitsPerLeaf = 4 * 32;
  const cpuid_feature *leaf = __x86_get_cpuid_feature_leaf(feature / kBitsPerLeaf);
  const unsigned bit = feature % kBitsPerLeaf;
  return ((leaf->active_array[bit / 32] >> (bit % 32)) & 1u) != 0;
}

ZUNVEK_RESOLVER inline bool avx2_active() { return active(x86_cpu_AVX2); }

// The 512-bit path: AVX-512 F (the registers and arithmetic), DQ (the
// logic of doubles and the masks as vectors) and VL, on top of AVX2, so
// that masking AVX2 selects the baseline whatever else the CPU has.
ZUNVEK_RESOLVER inline bool avx512_active() {
  return avx2_active() && active(x86_cpu_AVX512F) && active(x86_cpu_AVX512DQ) &&
         active(x86_cpu_AVX512VL);
}

}  // namespace zunvek::dispatch

// Defines the exported routine `name` as the indirect function that picks
// zunvek::avx512::family::name, zunvek::avx2::family::name or
// zunvek::generic::family::name, the widest usable.
#define ZUNVEK_DISPATCHED(family, name)                                          \
  extern "C" {                                                                  \
  ZUNVEK_RESOLVER static decltype(&::name) zunvek_resolve_##name() {            \
    return zunvek::dispatch::avx512_active() ? &zunvek::avx512::family::name    \
           : zunvek::dispatch::avx2_active() ? &zunvek::avx2::family::name      \
                                             : &zunvek::generic::family::name;  \
  }                                                                             \
  }                                                                             \
  extern "C" decltype(::name) name __attribute__((ifunc("zunvek_resolve_" #name)))

// One path's routine `name`, declared from the public prototype: a body
// whose parameters differ from it is another function, and the one the
// resolver names stays undefined.
#define ZUNVEK_PATH_ROUTINE(name) decltype(::name) name;

// Declares a family's routines (the list macro `routines`) on every path.
#define ZUNVEK_DECLARE_PATHS(family, routines) \
  namespace zunvek::generic::family {          \
  routines(ZUNVEK_PATH_ROUTINE)                \
  }                                            \
  namespace zunvek::avx2::family {             \
  routines(ZUNVEK_PATH_ROUTINE)                \
  }                                            \
  namespace zunvek::avx512::family {           \
  routines(ZUNVEK_PATH_ROUTINE)                \
  }

#else

// The only path's body is the exported routine itself: a function of C
// language linkage declared in a namespace is the one of that name at
// global scope, so nothing forwards. Exported as the public header's
// declaration is (the attribute does not carry over to a declaration in a
// namespace everywhere).
#define ZUNVEK_DISPATCHED(family, name) static_assert(true, "the generic path's " #name)

#if defined(_WIN32)
#define ZUNVEK_PATH_EXPORT __declspec(dllexport)
#else
#define ZUNVEK_PATH_EXPORT __attribute__((visibility("default")))
#endif
#define ZUNVEK_PATH_ROUTINE(name) extern "C" ZUNVEK_PATH_EXPORT decltype(::name) name;

#define ZUNVEK_DECLARE_PATHS(family, routines) \
  namespace zunvek::generic::family {          \
  routines(ZUNVEK_PATH_ROUTINE)                \
  }

#endif
