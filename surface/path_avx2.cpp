// The surface routines for CPUs with AVX2.
#include "simd/path_prelude.hpp"
#include "calls/kernel.hpp"
#include "surface/routines.hpp"

#if ZUNVEK_DISPATCH_AVX2
#include "simd/avx2_path_begin.hpp"
#include "surface/bodies.hpp"
#include "simd/avx2_path_end.hpp"
#endif
