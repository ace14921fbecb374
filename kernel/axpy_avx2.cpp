// The kernel's vector update for CPUs with AVX2.
#include "simd/path_prelude.hpp"
#include "kernel/routines.hpp"

#if ZUNVEK_DISPATCH_AVX2
#include "simd/avx2_path_begin.hpp"
#include "kernel/axpy_path.hpp"
#include "simd/avx2_path_end.hpp"
#endif
