// The kernel's vector update for the x86-64 baseline (and for every machine
// where no other path is built).
#include "simd/path_prelude.hpp"
#include "kernel/routines.hpp"

#define ZUNVEK_PATH generic
#define ZUNVEK_LANES 2
#include "simd/lanes.hpp"
#include "kernel/axpy_path.hpp"

#if !ZUNVEK_DISPATCH_AVX2 && defined(__ELF__)
// The only path's body is e_daxpy itself; its alias as for the indirect
// function (kernel/vectors.cpp), here because an alias is defined where its
// target is.
extern "C" __attribute__((visibility("default"))) decltype(e_daxpy) zunvek_standin_e_daxpy
    __attribute__((alias("e_daxpy")));
#endif
