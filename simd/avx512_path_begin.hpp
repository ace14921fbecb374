// Opens the AVX-512 path of a path's translation unit (F, DQ and VL, and
// without FMA: the path must not fuse, so it is not allowed to): switches
// the target, names the path and includes the lanes for it, eight doubles
// per register. Used as simd/avx2_path_begin.hpp is, closed by
// simd/avx2_path_end.hpp. No include guard: it opens a path each time.
#if !ZUNVEK_DISPATCH_AVX512
#error "simd/avx512_path_begin.hpp is only for builds with an AVX-512 path"
#endif

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl")
#define ZUNVEK_PATH avx512
#define ZUNVEK_LANES 8
#include "simd/lanes.hpp"
