// The kernel's vector update for CPUs with AVX2 (and without FMA: the path
// must not fuse, so it is not allowed to).
#include "frame/path_prelude.hpp"
#include "kernel/paths.hpp"

#if ZUNVEK_DISPATCH_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
#define ZUNVEK_PATH avx2
#define ZUNVEK_LANES 4
#include "frame/lanes.hpp"
#include "kernel/axpy_path.hpp"
#pragma GCC pop_options
#endif
