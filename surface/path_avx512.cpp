// The surface routines for CPUs with AVX-512 (F, DQ, VL).
#include "simd/path_prelude.hpp"
#include "calls/kernel.hpp"
#include "surface/routines.hpp"

#if ZUNVEK_DISPATCH_AVX512
#include "simd/avx512_path_begin.hpp"
#include "surface/bodies.hpp"
#include "simd/avx512_path_end.hpp"
#endif
