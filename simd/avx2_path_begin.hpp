// Opens the AVX2 path of a path's translation unit (and without FMA: the
// path must not fuse, so it is not allowed to): switches the target, names
// the path and includes the lanes for it. The unit includes this after
// simd/path_prelude.hpp and its family's shared headers, then the family's
// path bodies, then simd/avx2_path_end.hpp. No include guard: it opens a
// path each time.
#if !ZUNVEK_DISPATCH_AVX2
#error "simd/avx2_path_begin.hpp is only for builds with an AVX2 path"
#endif

#pragma GCC push_options
#pragma GCC target("avx2")
#define ZUNVEK_PATH avx2
#define ZUNVEK_LANES 4
#include "simd/lanes.hpp"
