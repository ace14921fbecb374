// The kernel's vector update for CPUs with AVX-512 (F, DQ, VL).
#include "simd/path_prelude.hpp"
#include "kernel/routines.hpp"

#if ZUNVEK_DISPATCH_AVX512
#include "simd/avx512_path_begin.hpp"
#include "kernel/axpy_path.hpp"
#include "simd/avx512_path_end.hpp"
#endif
