// The mapping routines for CPUs with AVX2.
#include "simd/path_prelude.hpp"
#include "calls/kernel.hpp"
#include "mapping/routines.hpp"

#if ZUNVEK_DISPATCH_AVX2
#include "simd/avx2_path_begin.hpp"
#include "mapping/bodies.hpp"
#include "simd/avx2_path_end.hpp"
#endif
