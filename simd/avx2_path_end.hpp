// Closes the AVX2 path that simd/avx2_path_begin.hpp opened: back to the
// unit's own target. No include guard.
#pragma GCC pop_options
